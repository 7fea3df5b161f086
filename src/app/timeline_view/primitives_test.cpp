/*
 * Checks the ring, the stripes and the animation phases through the calls they record, or through
 * plain numbers for the phases. Expected positions are worked out again from the angles and the
 * stripe repeat, so both the geometry and the rule that bad input records nothing are pinned.
 */
#include "app/timeline_view/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/drawing/recorder.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::PathCall;
using drawing::Recorder;

constexpr double kPi = std::numbers::pi;

TEST(Ring, SegmentsFollowTheSweepAndStartAtTwelve) {
  struct Case {
    double sweep;
    std::size_t segments;
  };
  // The count is the sweep's share of 28, rounded up: 0.26 rad gives 1.16 and so 2 segments, while
  // a sliver of 1e-6 still gets one.
  for (const Case c : {Case{2 * kPi, 28}, Case{kPi, 14}, Case{1e-6, 1}, Case{0.5 * kPi, 7}, Case{0.26, 2}}) {
    Recorder r;
    const Ring ring{10, 20, 6, 8, 5};
    ring(r, hex(0xFFFFFF), c.sweep);
    const auto paths = r.all<PathCall>();
    ASSERT_EQ(paths.size(), 1u) << c.sweep;
    const PathCall& path = paths[0];
    EXPECT_TRUE(path.stroke);
    EXPECT_EQ(path.width, 2);
    // An open line of n segments has n + 1 points.
    ASSERT_EQ(path.points.size(), c.segments + 1) << c.sweep;
    EXPECT_EQ(path.points.front(), (drawing::Pt{16, 23}));  // origin + centre, r above it
    const double a = c.sweep;
    EXPECT_NEAR(path.points.back().x, 16 + 5 * std::sin(a), 1e-9);
    EXPECT_NEAR(path.points.back().y, 28 - 5 * std::cos(a), 1e-9);
  }
  // A full turn ends where it started; the quarter is reached clockwise (to the right of the centre).
  Recorder r;
  Ring{0, 0, 0, 0, 5}(r, hex(0xFFFFFF), 2 * kPi);
  const auto points = r.all<PathCall>()[0].points;
  EXPECT_NEAR(points.back().x, points.front().x, 1e-9);
  EXPECT_NEAR(points.back().y, points.front().y, 1e-9);
  // Point 7 of 28 is a quarter of the way round.
  EXPECT_NEAR(points[7].x, 5, 1e-9);
  EXPECT_NEAR(points[7].y, 0, 1e-9);
}

TEST(Ring, ASweepThatIsNotANumberDrawsNothing) {
  Recorder r;
  Ring{0, 0, 0, 0, 5}(r, hex(0xFFFFFF), std::nan(""));
  EXPECT_TRUE(r.calls().empty());
}

// The call list must be empty, which rules out even a push and pop around nothing. The NaN width
// stands for sizes that are neither positive nor negative.
TEST(Stripes, EmptyRectanglesDrawNothingAndLeaveTheClipStack) {
  for (const drawing::Rect rect : {drawing::Rect{0, 0, 0, 10}, drawing::Rect{0, 0, 10, 0}, drawing::Rect{0, 0, -3, 4},
                                   drawing::Rect{0, 0, std::nan(""), 4}}) {
    Recorder r;
    stripes(r, rect, hex(0xFFFFFF, 0.05f), 0.5f, 3, 4);
    EXPECT_TRUE(r.calls().empty());
    EXPECT_EQ(r.clip_depth(), 0);
  }
}

TEST(Stripes, APhaseMovesTheHatchRightByPartsOfOneRepeat) {
  const auto hatch = [](float phase) {
    Recorder r;
    stripes(r, {10, 4, 50, 20}, hex(0xE5533A, 0.15f), phase, 100, 200);
    EXPECT_EQ(r.clip_depth(), 0);
    // Exactly a clip push, one quad and the pop.
    EXPECT_EQ(r.calls().size(), 3u);
    EXPECT_EQ(r.all<drawing::ClipCall>()[0].rect, (drawing::Rect{110, 204, 50, 20}));
    return r.all<drawing::Quad>().at(0);
  };
  const double k = 11 * std::numbers::sqrt2;
  const drawing::Quad still = hatch(0);
  // The quad begins one repeat, about 15.56 px, left of the clipped rectangle at 110. The
  // tolerance allows for the repeat being stored as a float.
  EXPECT_NEAR(still.rect.x, 110 - k, 1e-5);
  EXPECT_NEAR(still.rect.w, 50 + k, 1e-5);
  EXPECT_EQ(still.rect.y, 204);
  EXPECT_EQ(still.rect.h, 20);
  EXPECT_EQ(still.fill.kind, drawing::Fill::Kind::slash);
  EXPECT_FLOAT_EQ(still.fill.stripe, 5 * std::numbers::sqrt2_v<float>);
  EXPECT_FLOAT_EQ(still.fill.gap, 6 * std::numbers::sqrt2_v<float>);
  EXPECT_NEAR(hatch(0.5f).rect.x - still.rect.x, k / 2, 1e-5);
  // A whole repeat later the stripes lie where they started.
  const double shift = hatch(1).rect.x - still.rect.x;
  EXPECT_NEAR(std::fmod(shift, static_cast<double>(still.fill.stripe + still.fill.gap)), 0, 1e-4);
}

TEST(Phases, CycleWithTheClockAndThePulseSwingsBetweenOneAndAThird) {
  // Splits seconds into whole seconds and nanoseconds. Rounding matters because 2.1 - 2 is not
  // exactly 0.1 in binary.
  const auto at = [](double s) {
    return Clock{static_cast<std::uint64_t>(s), static_cast<std::uint32_t>(std::lround((s - std::floor(s)) * 1e9))};
  };
  EXPECT_NEAR(phase_1_4(at(0.7)), 0.5, 1e-9);
  EXPECT_NEAR(phase_1_4(at(2.1)), 0.5, 1e-9);
  // 4.0 s is 0.8 s into the second cycle, a quarter of 3.2.
  EXPECT_NEAR(phase_3_2(at(4.0)), 0.25, 1e-9);
  EXPECT_NEAR(pulse(at(0), false), 1, 1e-12);
  EXPECT_NEAR(pulse(at(0.55), false), 0.65, 1e-9);  // half way through the 1.1 s swing
  // A quarter into the second swing the smoothed curve is at one half, so half of the 0.35 dip is
  // taken off.
  EXPECT_NEAR(pulse(at(1.1 + 0.275), false), 1 - 0.35 * 0.5, 1e-9);
  EXPECT_EQ(pulse(at(0.55), true), 1);
}

}  // namespace
}  // namespace corvelin::app::timeline_view
