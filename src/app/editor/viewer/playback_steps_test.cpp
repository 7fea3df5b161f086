/*
 * Runs the countdown the way the viewer does, feeding each step's result into the next build, and
 * then checks frame requests and skips one call at a time.
 */
#include "app/editor/viewer/playback_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvelin::app::editor {
namespace {

TEST(Countdown, StartsOnTheThirdBuildAndAsksForFramesUntilThen) {
  std::uint32_t n = 3;
  bool pending = true;
  std::vector<std::uint32_t> seen;
  std::vector<bool> asked;
  int started_on = 0;
  for (int build = 1; build <= 5; ++build) {
    seen.push_back(n);
    const CountdownStep step = countdown_step(n, pending);
    // Asked with the count from before this build's step, as the viewer does; with step.next the
    // requests would stop one build early and the third build would not be asked for.
    asked.push_back(wants_frame(false, n, false));
    n = step.next;
    if (step.start) {
      pending = false;
      started_on = build;
    }
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 2, 1, 0, 0}));
  EXPECT_EQ(started_on, 3);
  EXPECT_EQ(asked, (std::vector<bool>{true, true, false, false, false}));
}

TEST(WantsFrame, OnlyWhileSomethingMoves) {
  EXPECT_TRUE(wants_frame(true, 0, false));
  EXPECT_TRUE(wants_frame(false, 0, true));  // the playhead scrubbed while stopped
  EXPECT_FALSE(wants_frame(false, 1, false));
  EXPECT_FALSE(wants_frame(false, 0, false));  // a still viewer
}

TEST(Skips, StopAtZeroAndAtTheLastFrame) {
  const Time s{Time::per_second};
  // One thirtieth of a second short of 20 s, so 16 s + 5 s = 21 s has to be cut back to it.
  const Time last{20 * Time::per_second - 23'520'000};
  struct Case {
    const char* name;
    bool forward;
    Time from, to;
  };
  // The INT64_MAX and INT64_MIN rows hold only if adding or taking off the skip does not wrap: a
  // wrapped sum would be negative, and the minimum would pick it over the last frame.
  const Case cases[] = {
      {"back at 2 s", false, Time{2 * s.flicks}, Time{}},
      {"back at 7 s", false, Time{7 * s.flicks}, Time{2 * s.flicks}},
      {"forward 4 s before the end", true, Time{16 * s.flicks}, last},
      {"forward in the middle", true, Time{3 * s.flicks}, Time{8 * s.flicks}},
      {"forward at the very end", true, Time{INT64_MAX}, last},
      {"back from the lowest time", false, Time{INT64_MIN}, Time{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.forward ? skip_forward(c.from, last) : skip_back(c.from), c.to);
  }
  EXPECT_EQ(skip_forward(Time{s.flicks}, Time{-5}), Time{});  // an empty composition
  EXPECT_EQ(kSkip.flicks, 5 * Time::per_second);
}

}  // namespace
}  // namespace corvelin::app::editor
