#pragma once
// The runner: plays a driver script (script.h) against the main window as one task on the main thread.
// Each step turns into synthetic input, a frame drawn at once, a wait, the state dump or a saved picture;
// what it reports goes to standard error in lines that begin "drive: ", and a run that got through its
// last step says "drive: done". A script that can't be read or parsed runs nothing and says only
// "corvelin-app: --drive: {why}".
//
// Between the awaits of wait, type, until and expect the application's own work runs as usual. A run
// holds the editor only through `Lend` and the window only by its handle: once either is gone, its steps
// find nothing and the run goes on to its end. A failed step is reported and never ends the run.

#include <filesystem>
#include <functional>
#include <string_view>

#include "app/drive/driven.h"
#include "ui/core/task.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app::drive {

// Where the runner's lines go, each whole and without its line feed.
using Say = std::function<void(std::string_view line)>;

// Standard error, a line at a time.
Say say_on_stderr();

ui::Task<void> run(std::filesystem::path script, ui::WindowHandle window, Lend driven, ui::App& app,
                   Say say = say_on_stderr());

// Lays the window out and draws a frame now, so the named elements are current; nothing once the window
// is gone or the application is quitting.
void draw_now(const ui::WindowHandle& window);

// A keystroke in the toolkit's notation ("cmd-z", "shift-tab", "a") handed to the window as if typed, as
// the runner's own; a text that is no keystroke does nothing.
void press_key(std::string_view key, const ui::WindowHandle& window);

}  // namespace corvelin::app::drive
