#pragma once
// The looks a take can be shown through: the .cube files of the project's "lut" folder and of the shared
// library's Looks folder, the tiles of a look row, the key that names each tile picture (so a picture is
// rendered again only when what it shows changes), and which picture of a panel to render next.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/colour_rows.h"
#include "core/params/effect.h"

namespace corvelin {
struct MediaItem;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::inspector {
struct Panel;
}

namespace corvelin::app::inspector::colour {

struct LookFile {
  std::string path;            // as the project stores it
  std::string name;            // stem of the path
  std::uint64_t modified = 0;  // whole seconds since 1970; 0 when unreadable
  bool shared = false;         // in the shared library's Looks folder

  friend bool operator==(const LookFile&, const LookFile&) = default;
};

struct LookScan {
  std::vector<LookFile> files;   // the project's, then the shared ones, each in path order
  std::uint64_t unreadable = 0;  // .cube files found that failed to parse

  friend bool operator==(const LookScan&, const LookScan&) = default;
};

// A look as a tile shows it: its stored path and the file's modified time.
struct LookRef {
  std::string path;
  std::uint64_t modified = 0;
};

// The .cube files (extension in any case) below the project's assets "lut" folder, then below the shared
// looks folder. Names starting with "." are skipped, links to folders are not followed and folders that
// can't be listed are left out; each file is parsed through the shared LUT cache.
LookScan scan_looks(const project_folder::ProjectFolder& folder,
                    const std::optional<std::filesystem::path>& shared_looks);

// The file name without its extension: "looks/Warm.Film.cube" gives "Warm.Film"; ".cube" stays.
std::string stem(std::string_view path);

// The tile of a media item shown through the look (one full-strength "lut" effect), or as it is without.
LookTile look_tile(const MediaItem& media, std::string key, std::string label, const std::optional<LookRef>& look);

// The SHA-256 (64 lower-case hexadecimal digits) of the media's path, its duration, the enabled effects'
// types and parameters and the look file's modified time.
std::string tile_key(const MediaItem& media, const std::vector<Effect>& effects, std::uint64_t modified);

// The first picture of the panel, in card and row order, whose key `done` does not accept: take rows
// offer theirs, look rows their tiles' in order.
std::optional<TileAsk> next_tile(const Panel& panel, const std::function<bool(std::string_view key)>& done);

}  // namespace corvelin::app::inspector::colour
