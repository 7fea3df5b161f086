#pragma once
// The editor's quit hooks, which the toolkit runs once each, in the order installed, when the application
// quits: (1) pause the cloud-link job and close the open project, (2) stop a running take and let go of
// the keep-awake hold, (3) save the panel widths dragged since their last save, unless a drag is still
// under way, and flush the script library, (4) stop agent access. Each does its work inside the call, so
// none is cut short by the toolkit's 200 ms wait for quit hooks; each holds only a weak handle and does
// nothing once the editor is gone.

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

// Installed right after the poll task starts: hooks 1 and 2.
void install_project_and_take_hooks(Editor& editor, ui::Context<Editor>& cx);
// Right after the application-event task starts: hook 3.
void install_widths_hook(Editor& editor, ui::Context<Editor>& cx);
// Right after the updater starts: hook 4.
void install_agent_access_hook(Editor& editor, ui::Context<Editor>& cx);

// The hooks' work.
void quit_cloud_link_and_project(Editor& editor);
void quit_take(Editor& editor);
void quit_widths_and_scripts(Editor& editor, bool drag_in_progress);
void quit_agent_access(Editor& editor);

// A dragged panel width as `agentWidth` keeps it: held to 300..560, 340 when not finite, rounded to a whole
// number (halves away from zero).
double saved_agent_width(double width);

}  // namespace corvelin::app::editor
