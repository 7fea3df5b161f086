#pragma once
// The rows of the menu-bar status item that can be pressed, by the keys driver scripts name them with:
// "recording-room", "editing-room", "record", "take-panel", "prompter", "updates" and "quit".

#include <optional>
#include <string_view>

namespace corvelin::app::menu_bar {

enum class Action { recording_room, editing_room, record, take_panel, prompter, updates, quit };

// Keys are exact: "Quit" names no row.
std::optional<Action> from_key(std::string_view key);

}  // namespace corvelin::app::menu_bar
