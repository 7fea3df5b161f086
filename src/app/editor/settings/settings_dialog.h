#pragma once
// The Settings dialog's shell, as operations on the editor: drawing it over the main window while it is
// open (its side bar of page tabs with the search field, its header and the scrolling page body), opening
// and closing it, showing a page, the search text, Escape, copying to the clipboard, and its line of the
// driver's dump. Everything runs on the UI thread; every operation that changes the state asks for a
// redraw. A window argument may be none (headless): the keyboard focus then stays where it is.

#include <memory>
#include <optional>
#include <string>

#include "app/settings_view/model/settings_dialog.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Clipboard;
class Window;
struct KeyDownEvent;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Whether the query, trimmed of white space, holds anything: only then is a search shown.
bool search_active(const settings_dialog::Dialog& dialog);

// The dialog in its sheet while open; none while closed. The main view puts it above everything else.
std::optional<ui::AnyElement> settings_dialog(Editor& e, ui::Window& window, ui::Context<Editor>& cx);
// Makes the search and agent-model fields the first time the open dialog is drawn, and gives the search
// field the keyboard when that was asked.
void settings_fields(Editor& e, ui::Window* window, ui::Context<Editor>& cx);

// Ctrl+,: closes the open dialog as close_settings does; opens a closed one on the page, query and search
// text of the last time.
void toggle_settings(Editor& e, ui::Window* window, ui::Context<Editor>& cx);
// Opens the dialog on the Privacy page with an empty search.
void open_privacy(Editor& e, ui::Context<Editor>& cx);
// Shows a page of the open dialog (it doesn't open a closed one): the search empties, a confirmation ends,
// the body scrolls back to the top and the measured folders are measured again.
void settings_show(Editor& e, settings_dialog::SettingsPage page, ui::Context<Editor>& cx);
void close_settings(Editor& e, ui::Window* window, ui::Context<Editor>& cx);
// Escape with no modifier while the dialog is open: ends a confirmation, else clears the search, else
// closes; true when it took the key (the event then goes no further).
bool settings_key(Editor& e, const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx);
// Sets the query and, where it differs, the search field's text (which raises no change of its own).
void settings_set_query(Editor& e, std::string query, ui::Context<Editor>& cx);
// Puts the text on the clipboard and remembers it, so the row that copied it can say so.
void settings_copy(Editor& e, std::string text, ui::Context<Editor>& cx);
// Where settings_copy writes; none: the desktop's clipboard, made on first use. Tests set their own.
void set_settings_clipboard(std::shared_ptr<ui::Clipboard> clipboard);

// "settings closed page general query \"\" results 0 confirming - graphic-cache [-] …": the dialog and the
// values its rows show, for the driver's dump.
std::string settings_dump(const Editor& e);

}  // namespace corvelin::app::editor
