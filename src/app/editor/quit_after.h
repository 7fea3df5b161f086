#pragma once
// The quit-after timer of check runs (--quit-after): waits the seconds given, writes "corvelin-app:
// quitting after {} s" and asks the application to quit, which runs its quit observers. It holds nothing
// of the editor and is never cancelled.

namespace corvelin::ui {
class App;
}

namespace corvelin::app::editor {

// `seconds` as the command line gives it: finite and not negative; a wait beyond the clock's range
// saturates.
void start_quit_after(ui::App& app, double seconds);

}  // namespace corvelin::app::editor
