/*
 * Checks the progress arithmetic on its own, then a real element in a test window whose clock
 * moves only when told to. The element's width follows the progress, so the laid-out width shows
 * how far the animation is, and the window's render count shows whether it still asks for frames.
 */
#include "ui/widgets/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

// Halfway gives 1 - 0.5 * 0.5 = 0.75, unlike the linear 0.5, so a skipped easing shows up.
float ease_out_quad(float t) { return 1 - (1 - t) * (1 - t); }

TEST(Animation, StepsThroughEasedProgress) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double duration;
    bool repeats;
    double elapsed;
    float progress;
    bool running;
  };
  // Columns are duration, repeats, elapsed, progress and running. With a duration of 2, an elapsed
  // 5 ends a single run but is halfway through the third cycle of a repeating one. Negative or NaN
  // times count as the start, and a duration that isn't above zero gives the end even when
  // repeating.
  const Case cases[] = {
      {2, false, 0, 0, true},    {2, false, 1, 0.75f, true}, {2, false, 2, 1, false},
      {2, false, 5, 1, false},   {2, true, 1, 0.75f, true},  {2, true, 2, 0, true},  // a new cycle
      {2, true, 5, 0.75f, true}, {2, false, -1, 0, true},    {2, false, nan, 0, true},
      {0, false, 0, 1, false},   {-1, true, 3, 1, false},    {nan, true, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    Animation animation(c.duration);
    animation.repeats = c.repeats;
    animation.easing = ease_out_quad;
    const AnimationStep step = animation_step(animation, c.elapsed);
    EXPECT_FLOAT_EQ(step.progress, c.progress);
    EXPECT_EQ(step.running, c.running);
  }
}

// A box whose width is 100 times the animation's progress, shown while `shown` holds.
struct Pulse {
  bool shown = true;
  bool repeats = false;
  // Written by the canvas at prepaint and not cleared when the element is hidden, so it keeps the
  // last width seen.
  std::optional<float> width;

  AnyElement build() {
    Div root = div().size_full();
    if (shown) {
      Animation animation = Animation(1).with_easing(ease_out_quad);
      animation.repeats = repeats;
      root.child(with_animation(
          "pulse",
          div().id("pulse").h(10).child(
              canvas([this](const Bounds& b, PrepaintContext&) { width = b.size.width; }, nullptr).size_full()),
          std::move(animation), [](Div&& d, float p) { return std::move(d).w(100 * p); }));
    }
    return AnyElement(std::move(root));
  }
};

TEST(Animation, RunsOnTheFrameClockAndAsksForFramesWhileRunning) {
  Pulse pulse;
  TestWindow window([&](Window&) { return pulse.build(); });
  TestDispatcher& clock = *window.t.dispatcher;
  EXPECT_EQ(pulse.width, 0);
  clock.advance_clock(Delay::from_milliseconds(500));  // the frame it asked for is drawn at the first refresh
  // Taken before the explicit draw, which accounts for one render; anything beyond that was asked
  // for by the animation.
  const int before = window.renders();
  window.draw();
  EXPECT_FLOAT_EQ(*pulse.width, 75);
  // 1.1 seconds in all, past the 1-second duration, so the width rests at its full 100.
  clock.advance_clock(Delay::from_milliseconds(600));
  EXPECT_GT(window.renders(), before + 1);  // frames kept coming while it ran
  EXPECT_FLOAT_EQ(*pulse.width, 100);
  const int ended = window.renders();
  clock.advance_clock(Delay::from_milliseconds(500));
  EXPECT_EQ(window.renders(), ended);  // the last frame asked for none

  // Gone for a frame, it starts again when it comes back.
  pulse.shown = false;
  // A whole frame has to be drawn without the element for its start to be forgotten.
  window.draw();
  pulse.shown = true;
  window.draw();
  // The width was 100 before, so 0 means a new start was taken.
  EXPECT_EQ(pulse.width, 0);
}

TEST(Animation, RepeatsWithoutEnd) {
  Pulse pulse;
  pulse.repeats = true;
  TestWindow window([&](Window&) { return pulse.build(); });
  TestDispatcher& clock = *window.t.dispatcher;
  clock.advance_clock(Delay::from_milliseconds(1500));
  window.draw();
  // 1.5 seconds is halfway through the second cycle.
  EXPECT_FLOAT_EQ(*pulse.width, 75);
  const int before = window.renders();
  clock.advance_clock(Delay::from_seconds(10));
  EXPECT_GT(window.renders(), before + 100);
}

}  // namespace
}  // namespace corvelin::ui
