#pragma once
// The colour view's background work: a tile picture of a take through a look, rendered from a throwaway
// one-clip project; the tick that redraws the wheel picture and scans the looks; and the import of a
// .cube file the user picked. None of it touches the editor; the view uses the results on its own thread
// when the same project is still open.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/inspector/colour/looks.h"
#include "core/params/effect.h"
#include "core/result.h"

namespace corvelin {
class EngineService;
struct MediaItem;
namespace project_folder {
class ProjectFolder;
}
namespace render {
class RenderAssets;
}
}  // namespace corvelin

namespace corvelin::app::inspector::colour {

// The size of a tile of the media: 240 wide, high as the media's aspect gives (at least 1), or 240 × 135
// without a positive width and height.
std::pair<std::int64_t, std::int64_t> tile_size(const MediaItem& media);

// Renders the media through `effects` at a third of its length into a PNG at `output`, written under the
// extension "partial" first and then renamed, so a half-written picture never carries the real name. A
// rate with a part below 1 stands in as 30 frames a second. The error text of the step that failed.
Result<void, std::string> render_tile(const MediaItem& media, const std::vector<Effect>& effects,
                                      std::int64_t numerator, std::int64_t denominator,
                                      const project_folder::ProjectFolder& folder,
                                      std::shared_ptr<const render::RenderAssets> analysis,
                                      const std::filesystem::path& output);

struct ColourTick {
  std::optional<std::filesystem::path> picture_folder;
  std::optional<std::filesystem::path> wheel;  // "wheel.png" in it; none when it couldn't be written
  LookScan scan;
};

// Empties the picture folder (when given) and draws the 192-pixel wheel into it, then scans the project's
// looks and those of the shared library the environment locates.
ColourTick colour_tick(const std::optional<std::filesystem::path>& picture_folder,
                       const project_folder::ProjectFolder& folder,
                       const std::map<std::string, std::string>& environment);

// Imports a .cube file into the open project as the user; the path the project stores it under.
Result<std::string, std::string> colour_import(const std::filesystem::path& file, EngineService& service);

}  // namespace corvelin::app::inspector::colour
