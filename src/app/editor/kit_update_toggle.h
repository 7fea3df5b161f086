#pragma once
// The project chip's press on the kit update popover, apart from the popover's view so the top bar can call it
// without reaching into the overlays.

namespace corvelin::ui {
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Asks the engine for a preview and opens the popover with its outcome; a second press while it is open
// closes it.
void toggle_kit_update(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
