#pragma once
// The application-event task: every 250 ms it handles what the desktop asked of the application and what
// must go back to it: pane widths saved once a drag has ended, links and files to open, the menu-bar status
// item and its presses, a reopen of the running application, the main window's visibility to screen
// capture and its number, and the request that keeps the application's own windows out of its recordings.
// It holds only a weak handle and ends quietly once the editor or its window is gone.

#include <chrono>

#include "app/editor/keep_out_request.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

inline constexpr std::chrono::milliseconds kAppEventPeriod{250};

void start_app_event_task(ui::Context<Editor>& cx);

// The own-window state now: the main window's number while it is on screen.
KeepOutRequest keep_out_request(const Editor& e);

// One tick; only the task and the tests call it.
void app_event_tick(Editor& editor, ui::Context<Editor>& cx);
// The queued links and files: each batch planned, its package opened unless a take runs, its messages
// printed and shown in the route note.
void open_route_tick(Editor& editor, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
