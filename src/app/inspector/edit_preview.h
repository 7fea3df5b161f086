#pragma once
// Looking at what an inspector change would do before it is applied: the project after the commands,
// and whether that project would newly send a voice file to the outside sound clean-up service, which
// needs the person's consent first.

#include <optional>
#include <span>

#include "core/commands/edit_command.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// The project after the commands, applied to a copy; none when any command is refused.
std::optional<Project> preview_project(const Project& project, std::span<const EditCommand> commands);

// Whether `after` has a voice file for the service, with its preset, that `before` has not.
bool sends_to_auphonic(const Project& before, const Project& after);

}  // namespace corvelin::app::inspector::edit
