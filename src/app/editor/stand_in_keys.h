#pragma once
// The editor's keys until the full key map is installed: the editor's actions registered, and Control-O,
// Control-W, Control-Z, Control-Shift-Z and Control-Q bound in the "Editor" context to Open,
// CloseProject, Undo, Redo and Quit. Quit is the application's to handle: it quits.

#include <string>

#include "core/result.h"
#include "ui/core/subscription.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

inline constexpr std::string_view kEditorContext = "Editor";

// The subscription keeps the application's Quit handler.
Result<ui::Subscription, std::string> install_stand_in_keys(ui::App& app);

}  // namespace corvelin::app::editor
