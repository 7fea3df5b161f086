// The render tracker across builds (render times, the flash after a make, changed graphics) and the
// overall summary the render button tells.

#include "app/timeline/render_tracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::timeline {
namespace {

using namespace std::chrono_literals;
using S = graphics_cache::GraphicEntryState;
using Clock = RenderTracker::Clock;

// Times are built by hand, so no test waits; the 1000 s of lead leave room for renders that began
// before the first observation.
const Clock::time_point kTrackerStart = Clock::time_point{} + 1000s;
Clock::time_point tracked_at(std::chrono::milliseconds ms) { return kTrackerStart + ms; }

TEST(RenderTracker, AWatchedRenderTellsItsTimeAndFlashesOnce) {
  RenderTracker tracker;
  const std::vector<std::string> keys{"k"};
  // Already in the cache when first seen: no time, no flash.
  EXPECT_EQ(tracker.observe("old", keys, S{S::Ready{}}, tracked_at(0ms)), RenderTracker::Observed{});

  // Observed at 10 s with 3 s elapsed, which sets the start that the next observation measures
  // from.
  tracker.observe("c", keys, S{S::Rendering{1, 10, 3s}}, tracked_at(10'000ms));  // began at 7 s
  // Ready at 12 s, so the render took 12 - 7 = 5 s and its age as a made clip is 0.
  const RenderTracker::Observed made = tracker.observe("c", keys, S{S::Ready{}}, tracked_at(12'000ms));
  EXPECT_EQ(made.took, 5s);
  EXPECT_EQ(made.since_made, 0ns);
  // Made at 12,000 ms and flashing for 1,700 ms: 13,699 is the last whole millisecond inside, and
  // 13,700 is already out.
  EXPECT_TRUE(tracker.recently_made(tracked_at(13'699ms)));
  const RenderTracker::Observed later = tracker.observe("c", keys, S{S::Ready{}}, tracked_at(13'700ms));
  EXPECT_FALSE(later.since_made);
  // The flash has ended, but a repeated Ready leaves the measured time alone.
  EXPECT_EQ(later.took, 5s);
  EXPECT_FALSE(tracker.recently_made(tracked_at(13'700ms)));
}

TEST(RenderTracker, NewKeysReadAsChangedUntilTheClipRenders) {
  RenderTracker tracker;
  tracker.observe("c", {"a"}, S{S::Ready{}}, tracked_at(0ms));
  EXPECT_TRUE(tracker.observe("c", {"b"}, S{S::Queued{}}, tracked_at(1ms)).changed);
  // The keys now match the stored ones, so the mark comes from the entry, where queueing has kept
  // it.
  EXPECT_TRUE(tracker.observe("c", {"b"}, S{S::Queued{}}, tracked_at(2ms)).changed);
  EXPECT_FALSE(tracker.observe("c", {"b"}, S{S::Rendering{0, 5, 0s}}, tracked_at(3ms)).changed);
  // Rendering cleared the mark, and going back to the queue with the same keys does not raise it
  // again.
  EXPECT_FALSE(tracker.observe("c", {"b"}, S{S::Queued{}}, tracked_at(4ms)).changed);
  // A failure clears it too; the same keys in another order are new keys.
  EXPECT_TRUE(tracker.observe("c", {"x", "b"}, S{S::Queued{}}, tracked_at(5ms)).changed);
  EXPECT_TRUE(tracker.observe("c", {"b", "x"}, S{S::Queued{}}, tracked_at(6ms)).changed);
  EXPECT_FALSE(tracker.observe("c", {"b", "x"}, S{S::Failed{"boom"}}, tracked_at(7ms)).changed);

  tracker.observe("gone", {"g"}, S{S::Queued{}}, tracked_at(8ms));
  // Two clips are known at this point; the one named "gone" is forgotten.
  tracker.keep_only([](std::string_view clip) { return clip == "c"; });
  EXPECT_EQ(tracker.size(), 1u);
}

// The clock stands at 1 s, so 5 s of elapsed time would put the start before its epoch. The start
// becomes 1 s instead, and Ready at 3 s gives 2 s.
TEST(RenderTracker, ARenderElapsedBeyondTheClockStartsNow) {
  RenderTracker tracker;
  const Clock::time_point early = Clock::time_point{} + 1s;
  tracker.observe("c", {"k"}, S{S::Rendering{1, 2, 5s}}, early);
  EXPECT_EQ(tracker.observe("c", {"k"}, S{S::Ready{}}, early + 2s).took, 2s);
}

using States = std::map<std::string, RenderState, std::less<>>;

// The frame counts default to 0, which also serves the cases where no total is known.
RenderState phase_state(RenderPhase phase, std::uint64_t done = 0, std::uint64_t frames = 0) {
  RenderState s;
  s.phase = phase;
  s.done = done;
  s.frames = frames;
  return s;
}

TEST(Overall, CountsByPhaseAndSumsTheFramesOfWhatRenders) {
  EXPECT_FALSE(Overall::of({}));
  const States states = {
      {"a", phase_state(RenderPhase::Rendering, 30, 40)},    {"b", phase_state(RenderPhase::Failed)},
      {"c", phase_state(RenderPhase::NotRendered)},          {"d", phase_state(RenderPhase::Queued, 0, 60)},
      {"e", phase_state(RenderPhase::JustRendered, 10, 10)}, {"f", phase_state(RenderPhase::Rendered, 10, 10)}};
  const std::optional<Overall> o = Overall::of(states);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->rendering, 2u);
  EXPECT_EQ(o->failed, 1u);
  EXPECT_EQ(o->not_rendered, 1u);
  // Only the rendering and the queued clip count: (30 + 0) / (40 + 60) = 0.3. With the two
  // finished clips it would be 50 / 120.
  EXPECT_DOUBLE_EQ(o->fraction, 0.3);
  // Both states have 0 frames; the clip still waiting makes the first 0, and having nothing to
  // render makes the second 1.
  EXPECT_EQ(Overall::of({{"q", phase_state(RenderPhase::Queued)}})->fraction, 0.0);
  EXPECT_EQ(Overall::of({{"r", phase_state(RenderPhase::Rendered)}})->fraction, 1.0);
}

TEST(Overall, TheSentence) {
  struct Case {
    Overall overall;
    const char* text;
  };
  // The numbers are rendering, failed, not rendered and the fraction. Rendering comes first and
  // mentions failures but not the 4 unrendered graphics; without it, a failure hides the 3
  // unrendered ones.
  const std::vector<Case> cases = {
      {{2, 1, 0, 0.996}, "Rendering 2 graphics · 99% · 1 failed"},
      {{1, 0, 4, 0.5}, "Rendering 1 graphic · 50%"},
      {{0, 1, 3, 1}, "1 couldn't render"},
      {{0, 0, 3, 1}, "3 not rendered"},
      {{0, 0, 0, 1}, "All graphics rendered"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.overall.text(), c.text);
}

}  // namespace
}  // namespace corvelin::app::timeline
