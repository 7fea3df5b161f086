#pragma once
// Rules shared by the render and export operations and the application's export screens: which render
// warnings concern a rendered stretch, how a missing font is reported, how a preset is found from a typed
// name, and which files a render must never write over. Plain functions of their arguments, no state.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/time_range.h"
#include "media/text/missing_font.h"

namespace corvelin {
struct Project;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::render {

namespace render_warnings {
// The warnings without repeats (first kept); with a range, also without the warnings that name clips or
// media of the project and none inside the range. A clip is inside only when it overlaps the range by more
// than a touch. Warnings naming nothing of the project always stay.
std::vector<std::string> relevant(const std::vector<std::string>& warnings, const Project& project,
                                  const std::optional<TimeRange>& range);
}  // namespace render_warnings

// An export preset's two names.
struct PresetName {
  std::string_view display;
  std::string_view command_line;
  friend bool operator==(const PresetName&, const PresetName&) = default;
};

namespace preset_names {
// The presets in the order names are matched against them.
const std::vector<PresetName>& all();
// The text lower-cased, keeping only letters and digits.
std::string slug(std::string_view text);
// The preset a typed name means: the YouTube aliases, then the first preset whose command-line or display
// name has the name's slug, or whose display name's slug begins with it.
std::optional<PresetName> find(std::string_view name);
}  // namespace preset_names

namespace render_outputs {
// Why a render must not write `path`: it is a project file, or (through symbolic links) media of the
// project. None when it may be written.
std::optional<std::string> protected_reason(const std::filesystem::path& path, const Project& project,
                                            const project_folder::ProjectFolder& folder);
}  // namespace render_outputs

}  // namespace corvelin::render
