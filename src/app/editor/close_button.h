#pragma once
// The main window's close button hides the window and the application keeps running: recording, exports,
// the servers and the editor's tasks go on, and the launcher shows the window again. The should-close
// callback answers false, so no window closes and the application does not quit; while the application
// is already quitting the toolkit closes the window without asking.

#include <functional>

namespace corvelin::ui {
template <class T>
class Context;
template <class T>
class WeakEntity;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The callback's work: with the editor, one line, `hidden_by_close` set and the window hidden; without it,
// only the hiding. Always false: the window stays.
bool close_button_pressed(const ui::WeakEntity<Editor>& editor, const std::function<void()>& hide);

// Installs the callback on the main window, when there is one.
void install_close_button(Editor& editor, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
