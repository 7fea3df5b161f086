#pragma once
// Counting clicks for the window's host: a press soon after the last one, near it and with the same
// button, is the next click of a double or triple click. Synthetic presses carry their own count.

#include <cstdint>
#include <optional>

#include "ui/input/platform_input.h"

namespace corvelin::ui {

class ClickCounter {
 public:
  // Presses further apart than this, in logical pixels, start again from one.
  static constexpr float kSlop = 4;

  // The count of a press at `time_ms` (the event's timestamp), given the system's double-click interval.
  int press(Point position, MouseButton button, std::uint64_t time_ms, std::uint64_t interval_ms);
  // The count of the last press, which its release carries.
  int last() const { return count_; }

 private:
  std::optional<Point> position_;
  MouseButton button_ = MouseButton::left;
  std::uint64_t time_ms_ = 0;
  int count_ = 1;
};

}  // namespace corvelin::ui
