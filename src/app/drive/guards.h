#pragma once
// While a driver script is given, the script is the application's only input: a person's keys and pointer
// are shut out for the rest of the process, even after the script has ended. The runner raises a flag
// around each event it hands to a window; the guards let exactly those through, and the editor's own
// pointer handlers read the same flag.
//
// The flag belongs to the thread: only the main thread's dispatches count as the runner's.

namespace corvelin::ui {
class App;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::drive {

// Whether this thread is handing one of the runner's own events to a window right now.
bool dispatching();

// Raises the flag for its lifetime, and puts back what was there before.
class Dispatching {
 public:
  Dispatching();
  ~Dispatching();
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;

 private:
  bool before_;
};

// Stops every keystroke the runner is not dispatching, before any binding, action or text field sees
// it, in every window, for the application's lifetime. Guarding twice changes nothing.
void guard_keys(ui::App& app);

// From the paint of the frame being drawn: listeners on the window for mouse down, up, move, scroll and
// pinch that stop every such event the runner is not dispatching, before any element's own listener
// hears it. They hold until the next frame, so the view calls this in every frame.
void guard_mouse(ui::Window& window);

}  // namespace corvelin::app::drive
