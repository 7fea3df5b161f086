#pragma once
// The prompter's editor side that needs no editor: the displays as the window system lists them, and the
// helper program with its arguments.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/prompter/displays.h"
#include "ui/platform/displays.h"

namespace corvelin::app::editor::prompter_view {

// One display as the prompter sees it: named by its monitor (the connector's name without one), its serial
// number as the uuid, numbered from 1 in the system's order; built in when its connector is a laptop panel's.
prompter::Screen screen_of(const ui::ConnectedDisplay& display);
// The connected displays in the system's order; empty without any.
std::vector<prompter::Screen> read_screens();

// The helper beside the application's executable (none: "nimbrello-prompter" in the current folder).
std::filesystem::path prompter_program(const std::optional<std::filesystem::path>& executable);
// CORVELIN_PROMPTER_ARGS split on white space; none when it is unset or not UTF-8.
std::vector<std::string> prompter_args();

}  // namespace corvelin::app::editor::prompter_view
