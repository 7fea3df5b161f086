#pragma once
// The application's menu bar, built whole from the editor's actions: titles come from the shortcut table
// so that menus, keys and the Shortcuts list use the same words, the Edit menu names the next steps to
// undo and redo, and "Check for Updates…" stays disabled until the updater says it is ready. Choosing an
// entry dispatches its action in the main window as its key would.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/desktop/menu_bar.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

// A step's name as a menu entry shows it. Agents name steps, so the text is untrusted: tabs and line
// breaks become spaces (a tab would split the entry's key column), and a name over 80 characters is cut
// there and ends in "…".
std::string step_title(std::string_view name);

// The five menus for these next steps.
std::vector<ui::Menu> menu_bar(const std::optional<std::string>& undo, const std::optional<std::string>& redo,
                               bool updates_ready);

// Replaces the application's menu bar.
void set_menus(const std::optional<std::string>& undo, const std::optional<std::string>& redo, ui::App& app);

// The process-wide flag the updater sets once it can check; read with acquire ordering. Nothing sets it
// where the desktop has no update framework.
bool updates_ready();

}  // namespace corvelin::app::editor
