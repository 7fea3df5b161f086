#pragma once
// The application's keys, its Quit and its first menu bar, installed once at start-up before the main
// window opens: one key binding per row of the shortcut table but the controls gallery's, all added to
// the keymap at once; Quit handled by the application itself, so it quits at once from any window and
// whatever the editor is doing (the quit hooks save what quitting would lose); the menus with no step to
// undo or redo.

#include <span>
#include <string>

#include "app/shell/shortcuts/shortcut_table.h"
#include "core/result.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

// Fails, binding nothing, when a row names an action the editor does not have. A test hands in its own
// table.
Result<void, std::string> install(ui::App& app, std::span<const shortcuts::Shortcut> table = shortcuts::ALL);

// The program's start: a table that does not agree with the editor's actions is a fault of the build, so
// it says so in one line and ends the process with status 70.
void install_or_exit(ui::App& app, std::span<const shortcuts::Shortcut> table = shortcuts::ALL);

inline constexpr int kBadTableStatus = 70;

}  // namespace corvelin::app::editor
