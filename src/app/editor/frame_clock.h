#pragma once
// The main window's frame pacing: how many frames were drawn, how many of them came late and the slowest,
// measured from the start of one frame to the start of the next (idle time included, so the first frame
// after a pause counts one long frame). Only the state dump reads it, and reading sets the counters back,
// so each dump covers the frames since the one before.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/core/host_clock.h"

namespace corvelin::app::editor {

struct FrameClock {
  // A frame that starts more than this long after the one before is late; exactly this long is not.
  static constexpr double kLateMs = 25.0;

  std::optional<ui::Instant> previous;  // never cleared once set
  std::uint64_t frames = 0;
  std::uint64_t late = 0;
  double worst_ms = 0;

  // A frame starts at `now`. The very first one only records the instant.
  void frame_started(ui::Instant now);

  // "frames {} late {} worst {:.1f} ms", then the three counters start again from zero.
  std::string read_and_reset();
};

// The time from `from` to `to` in milliseconds: never negative, and saturated rather than wrapped when
// the two lie further apart than the clock's count can say.
double elapsed_ms(ui::Instant from, ui::Instant to);

}  // namespace corvelin::app::editor
