/*
 * Drives the frame clock with made-up instants instead of real waiting, so the expected counts and
 * times are exact. One test runs a table of frame starts through a fresh clock per case, one
 * checks what a read resets and what it keeps, and the last puts the instants at the two ends of
 * the clock's range.
 */
#include "app/editor/frame_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace corvelin::app::editor {
namespace {

using std::chrono::microseconds;

// The three counters as they stand after the last frame, read directly because `read_and_reset`
// would round the worst time to one decimal.
struct Counted {
  std::uint64_t frames;
  std::uint64_t late;
  double worst_ms;
};

// Frames started at these offsets from a fixed instant, in microseconds.
Counted after_frames(const std::vector<long long>& starts_us) {
  FrameClock clock;
  // Only differences between starts are counted, so the base itself does not affect the results.
  const ui::Instant base{std::chrono::hours(1)};
  for (long long us : starts_us) clock.frame_started(base + microseconds(us));
  return {clock.frames, clock.late, clock.worst_ms};
}

TEST(FrameClock, CountsTheIntervalBetweenFrameStarts) {
  struct Case {
    const char* what;
    std::vector<long long> starts_us;
    Counted expected;
  };
  // In the case with several frames, starts at 0, 10, 50 and 60 ms give intervals of 10, 40 and 10
  // ms: three frames, one above 25 ms, worst 40.
  const std::vector<Case> cases = {
      {"the first frame only records", {0}, {0, 0, 0.0}},
      {"exactly 25.0 ms is not late", {0, 25'000}, {1, 0, 25.0}},
      {"25.1 ms is late", {0, 25'100}, {1, 1, 25.1}},
      {"the worst of several, one late", {0, 10'000, 50'000, 60'000}, {3, 1, 40.0}},
      {"a clock going back counts a frame of 0 ms", {10'000, 0}, {1, 0, 0.0}},
  };
  for (const Case& c : cases) {
    const Counted got = after_frames(c.starts_us);
    EXPECT_EQ(got.frames, c.expected.frames) << c.what;
    EXPECT_EQ(got.late, c.expected.late) << c.what;
    EXPECT_NEAR(got.worst_ms, c.expected.worst_ms, 1e-9) << c.what;
  }
}

TEST(FrameClock, ReadingSetsTheCountersBackButKeepsThePreviousFrame) {
  FrameClock clock;
  const ui::Instant base{std::chrono::hours(1)};
  clock.frame_started(base);
  clock.frame_started(base + std::chrono::milliseconds(40));
  EXPECT_EQ(clock.read_and_reset(), "frames 1 late 1 worst 40.0 ms");
  // A second read with no frame in between shows that all three counters went back to zero.
  EXPECT_EQ(clock.read_and_reset(), "frames 0 late 0 worst 0.0 ms");
  // The pause since the last frame counts as one long frame.
  clock.frame_started(base + std::chrono::seconds(3));
  // The last frame started at 40 ms and this one at 3000 ms, so the interval is 2960 ms; it would
  // be missing if the read had also cleared `previous`.
  EXPECT_EQ(clock.read_and_reset(), "frames 1 late 1 worst 2960.0 ms");
}

TEST(FrameClock, InstantsAtTheEndsOfTheClockSaturate) {
  const ui::Instant lowest = ui::Instant::min();
  const ui::Instant highest = ui::Instant::max();
  EXPECT_GT(elapsed_ms(lowest, highest), 9e12);  // the longest count the clock holds, not a wrapped one
  // The subtraction overflows here too, but `to` is the earlier instant, so the result is zero
  // rather than the longest span.
  EXPECT_EQ(elapsed_ms(highest, lowest), 0.0);
  FrameClock clock;
  clock.frame_started(lowest);
  clock.frame_started(highest);
  EXPECT_EQ(clock.frames, 1u);
  EXPECT_EQ(clock.late, 1u);
  EXPECT_FALSE(std::isnan(clock.worst_ms));
}

}  // namespace
}  // namespace corvelin::app::editor
