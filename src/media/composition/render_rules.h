#pragma once
// Rules shared by the render and export operations and the application's export screens: which render
// warnings concern a rendered stretch, how a missing font is reported, and which files a render must never
// write over. Plain functions of their arguments, no state. (Presets found by a typed name: preset_names.)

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

namespace render_outputs {
// Why a render must not write `path`: it is a project file, or (through symbolic links) media of the
// project. None when it may be written.
std::optional<std::string> protected_reason(const std::filesystem::path& path, const Project& project,
                                            const project_folder::ProjectFolder& folder);
}  // namespace render_outputs

}  // namespace corvelin::render
