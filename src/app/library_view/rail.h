#pragma once
// The rail's keys that the main window's action listeners hand on (the rest are `Editor` methods).

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Enter or space: the focused rail button's click; nothing while no rail button has the keyboard.
void rail_activate(Editor& e, ui::Window* window, ui::Context<Editor>& cx);
// Tab in the editor: the keyboard onto the shown tab's rail button.
void focus_library_rail(Editor& e, ui::Window* window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
