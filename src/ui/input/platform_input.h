#pragma once
// The input events a window dispatches: what its host receives from the system and what tests and the
// scripted driver synthesise. Positions are in the window's logical pixels.

#include <optional>
#include <variant>

#include "ui/input/keystroke.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

enum class MouseButton { left, right, middle, back, forward };

struct MouseDownEvent {
  Point position{};
  MouseButton button = MouseButton::left;
  // 1 for a single press, 2 for the second of a double click, and so on.
  int click_count = 1;
  Modifiers modifiers{};
};

struct MouseUpEvent {
  Point position{};
  MouseButton button = MouseButton::left;
  int click_count = 1;
  Modifiers modifiers{};
};

struct MouseMoveEvent {
  Point position{};
  // The button held while moving, if any.
  std::optional<MouseButton> pressed_button{};
  Modifiers modifiers{};
};

// The pointer left the window: nothing is under it any more.
struct MouseExitEvent {
  Point position{};
  Modifiers modifiers{};
};

// A scroll amount, in pixels when the device gives them (touchpads), else in lines (wheel notches).
// Positive y: the wheel turned away from the person, towards the start of the content.
struct ScrollDelta {
  Point amount{};
  bool in_lines = false;

  Point pixels(float line_height) const {
    return in_lines ? Point{amount.x * line_height, amount.y * line_height} : amount;
  }
};

struct ScrollWheelEvent {
  Point position{};
  ScrollDelta delta{};
  Modifiers modifiers{};
};

// A pinch on a touchpad: the change of scale since the last event (0.1 is 10 % larger).
struct PinchEvent {
  Point position{};
  float magnification = 0;
  Modifiers modifiers{};
};

struct KeyDownEvent {
  Keystroke keystroke{};
  // The key repeats while held.
  bool is_held = false;
};

struct KeyUpEvent {
  Keystroke keystroke{};
};

using PlatformInput = std::variant<MouseMoveEvent, MouseDownEvent, MouseUpEvent, MouseExitEvent, ScrollWheelEvent,
                                   PinchEvent, KeyDownEvent, KeyUpEvent>;

// A press and a release of the left button on the same element.
struct ClickEvent {
  MouseDownEvent down{};
  MouseUpEvent up{};

  int click_count() const { return down.click_count; }
};

}  // namespace corvelin::ui
