#pragma once
// The edit a released canvas drag commits: the clip's picture moved to the new position, as one
// "updateClip" command. No command when the clip already stands there; a sentence when the clip is gone.

#include <optional>
#include <string>
#include <string_view>

#include "core/commands/edit_command.h"
#include "core/geometry/point.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::canvas_view {

inline constexpr std::string_view kMoveStep = "Change Position";

Result<std::optional<EditCommand>, std::string> moved(const Project& project, std::string_view clip_id, Point position);

}  // namespace corvelin::app::canvas_view
