#pragma once
// The poll's steps for the take, the teleprompter link and window, the script and voice follow (steps 9 to
// 17 of the poll). They are not part of the application yet: the steps do nothing.

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;
struct Redraw;

void poll_take_and_prompter(Editor& editor, ui::Context<Editor>& cx, Redraw& redraw);

}  // namespace corvelin::app::editor
