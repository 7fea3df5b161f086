#pragma once
// Choosing one of the built-in scene presets: the command that gives the project the preset's look, and
// the pointer and motion blur commands that bring what the command leaves alone in line with it; and the
// look a project would have with a preset, worked out on a copy.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/look/project_look.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// applyScenePreset, then setMotionBlur, setPointerStyle and setClickRipples where the preset's look
// differs from the project's; "No scene preset called {}." for a preset id that matches none exactly.
Result<std::vector<EditCommand>, std::string> scene_preset(const Project& project, std::string_view name);

// The look the project would have after applyScenePreset of the preset; none when the edit refuses it.
std::optional<ProjectLook> look_of_preset(const Project& project, std::string_view name);

}  // namespace corvelin::app::inspector::edit
