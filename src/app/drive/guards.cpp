/*
 * Keeps one flag per thread, raised for the scope of a Dispatching object, and stops input events
 * that arrive while it is down. Keystrokes are intercepted once per application; mouse listeners
 * are added to the window on each call.
 */
#include "app/drive/guards.h"

#include <optional>

#include "ui/core/app.h"
#include "ui/window/interceptor.h"
#include "ui/window/window.h"

namespace corvelin::app::drive {
namespace {

thread_local bool raised = false;

// The key guard of the application, once installed.
struct KeyGuard {
  std::optional<ui::Subscription> held;
};

template <class E>
void stop_unless_dispatching(ui::Window& window) {
  window.on_mouse_event(ui::MouseListener<E>([](const E&, ui::DispatchPhase phase, ui::Window& w) {
    // Capture comes first, and the guard's listener is painted before every element's.
    if (phase == ui::DispatchPhase::capture && !raised) w.stop_propagation();
  }));
}

}  // namespace

bool dispatching() { return raised; }

// Keeping the earlier value lets scopes nest: when an inner one ends, the flag stays raised for
// the outer.
Dispatching::Dispatching() : before_(raised) { raised = true; }
Dispatching::~Dispatching() { raised = before_; }

void guard_keys(ui::App& app) {
  KeyGuard& guard = app.global<KeyGuard>();
  // The held subscription doubles as the installed mark, so a second call adds no interceptor.
  if (guard.held) return;
  guard.held = ui::intercept_keystrokes(app, [](const ui::KeyDownEvent&, ui::Window& window) {
    if (!raised) window.stop_propagation();
  });
}

void guard_mouse(ui::Window& window) {
  stop_unless_dispatching<ui::MouseDownEvent>(window);
  stop_unless_dispatching<ui::MouseUpEvent>(window);
  stop_unless_dispatching<ui::MouseMoveEvent>(window);
  stop_unless_dispatching<ui::ScrollWheelEvent>(window);
  stop_unless_dispatching<ui::PinchEvent>(window);
}

}  // namespace corvelin::app::drive
