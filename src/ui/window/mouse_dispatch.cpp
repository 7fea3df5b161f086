/*
 * Turns mouse, wheel and pinch events into listener calls and counts repeated presses. A pointer
 * event must have finite numbers; it then moves the stored position, redoes the hit test and runs
 * the rendered frame's listeners forwards and backwards. The loops share propagate_ with the
 * listeners: it is read again after each call, so a listener can end the run at once.
 */
#include "ui/window/mouse_dispatch.h"

#include <cmath>

#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

bool finite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

}  // namespace

int ClickCounter::press(Point position, MouseButton button, std::uint64_t time_ms, std::uint64_t interval_ms) {
  // Measured from the last press, not the first of the run. The order test guards the unsigned
  // subtraction, which would wrap for an earlier timestamp.
  const bool again = position_ && button == button_ && time_ms >= time_ms_ && time_ms - time_ms_ <= interval_ms &&
                     std::hypot(position.x - position_->x, position.y - position_->y) <= kSlop;
  count_ = again ? count_ + 1 : 1;
  position_ = position;
  button_ = button;
  time_ms_ = time_ms;
  return count_;
}

template <class E>
void WindowInput::run_mouse_listeners(const E& event) {
  // Listeners cannot be added while input is dispatched, so indices stay valid.
  auto& listeners = rendered_->mouse_listeners<E>();
  propagate_ = true;
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    listeners[i](event, DispatchPhase::capture, window_);
    if (!propagate_) return;
  }
  for (std::size_t i = listeners.size(); i-- > 0;) {
    listeners[i](event, DispatchPhase::bubble, window_);
    if (!propagate_) return;
  }
}

// Events at positions that are not numbers are dropped: nothing could be under them.
template <class E>
void WindowInput::dispatch_pointer(const E& event) {
  if (!finite(event.position)) return;
  mouse_ = event.position;
  hit_rendered();
  run_mouse_listeners(event);
}

void WindowInput::dispatch_event(const MouseMoveEvent& event) { dispatch_pointer(event); }

void WindowInput::dispatch_event(const MouseDownEvent& event) {
  // Repeats dispatch_pointer's test so that a dropped press leaves focus_visible_ as it was.
  if (!finite(event.position)) return;
  focus_visible_ = false;
  dispatch_pointer(event);
}

void WindowInput::dispatch_event(const MouseUpEvent& event) {
  // Listeners run first, while active_ and clicks_ still hold the press; the clearing happens even
  // if one stops propagation.
  dispatch_pointer(event);
  if (finite(event.position) && event.button == MouseButton::left) {
    active_.clear();
    clicks_.clear();
  }
}

void WindowInput::dispatch_event(const MouseExitEvent& event) {
  mouse_.reset();
  hit_rendered();
  run_mouse_listeners(event);
}

void WindowInput::dispatch_event(const ScrollWheelEvent& event) {
  if (finite(event.delta.amount)) dispatch_pointer(event);
}

void WindowInput::dispatch_event(const PinchEvent& event) {
  if (std::isfinite(event.magnification)) dispatch_pointer(event);
}

}  // namespace corvelin::ui
