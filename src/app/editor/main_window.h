#pragma once
// The application's one main window, 1340 by 860, centred on the main display, and titled "Nimbrello",
// with the editor as its root view; on top of other applications' windows with --on-top. The editor is made inside the
// window's creation, so that its start-up has the window to act on; the window is shown once start-up is done.

#include <string>

#include "app/editor/editor.h"
#include "core/result.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

// Opens the window and builds the editor in it. Fails only where no window can be opened.
Result<void, std::string> open_main_window(ui::App& app, Launch launch, Surroundings surroundings);

}  // namespace corvelin::app::editor
