#pragma once
// The application-event task: every 250 ms it handles what the desktop and the other windows asked of the
// application (pane widths saved after drags, links and files opened, the status item, the launcher's
// reopen, visibility to screen capture, the floating take panel, the script library's flush and poll).
// It is not part of the application yet: starting it starts nothing.

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

void start_app_event_task(ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
