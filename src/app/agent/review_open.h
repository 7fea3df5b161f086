#pragma once
// Opening the review of the agent edits that wait for the person: the review bar's entry point, which the
// Export sheet's review fix calls. Until the agent views open the review themselves, this does nothing.

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::agent {

void review_open(editor::Editor& e, ui::Context<editor::Editor>& cx);

}  // namespace corvelin::app::agent
