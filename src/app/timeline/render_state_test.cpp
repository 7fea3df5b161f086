/*
 * Checks the sweep geometry on rectangles small enough to work out by hand. A helper builds a
 * state in the rendering phase, and the tests compare the parts that come back. They cover the
 * front with its glow, the hatch in the other phases and the stacked bars.
 */
#include "app/timeline/render_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace corvelin::app::timeline {
namespace {

RenderState rendering(double fraction, std::vector<double> fractions = {}) {
  RenderState s;
  s.phase = RenderPhase::Rendering;
  s.fraction = fraction;
  s.fractions = std::move(fractions);
  return s;
}

TEST(SweepGeometry, TheFrontFollowsTheFractionWithItsGlowBehind) {
  const SweepRect b{10, 20, 100, 30};
  const SweepGeometry done = SweepGeometry::of(rendering(1.0), b);
  EXPECT_FALSE(done.rest);
  EXPECT_EQ(done.front, 110);
  // The glow reaches 46 back from the front at 110, so it starts at 64.
  EXPECT_EQ(done.glow, (SweepRect{64, 20, 46, 30}));
  const SweepGeometry start = SweepGeometry::of(rendering(0.0), b);
  EXPECT_EQ(start.rest, b);
  EXPECT_EQ(start.front, 10);
  EXPECT_FALSE(start.glow);
  // Half of 40 is 20, less than the glow's 46, so the glow shrinks to the 20 already done.
  const SweepGeometry narrow = SweepGeometry::of(rendering(0.5), {0, 0, 40, 10});
  EXPECT_EQ(narrow.glow, (SweepRect{0, 0, 20, 10}));
  EXPECT_EQ(narrow.rest, (SweepRect{20, 0, 20, 10}));
  // Fractions out of range or not numbers are held to 0..1.
  EXPECT_EQ(SweepGeometry::of(rendering(7), b).front, 110);
  EXPECT_EQ(SweepGeometry::of(rendering(std::nan("")), b).front, 10);
}

TEST(SweepGeometry, EveryOtherPhaseHatchesAllOrNothing) {
  for (const auto& [phase, hatched] :
       {std::pair{RenderPhase::Queued, true}, std::pair{RenderPhase::Failed, true},
        std::pair{RenderPhase::NotRendered, true}, std::pair{RenderPhase::Rendered, false},
        std::pair{RenderPhase::JustRendered, false}}) {
    RenderState s;
    s.phase = phase;
    // While rendering, 0.5 would give a front and a glow; in these phases it must have no effect.
    s.fraction = 0.5;
    const SweepGeometry g = SweepGeometry::of(s, {0, 0, 50, 20});
    EXPECT_EQ(g.rest.has_value(), hatched);
    EXPECT_FALSE(g.front);
    EXPECT_FALSE(g.glow);
  }
}

TEST(SweepGeometry, OneBarPerGraphicStackedUpFromTheBottom) {
  const SweepGeometry g = SweepGeometry::of(rendering(0.5, {1.0, 0.25, -2}), {10, 20, 100, 30});
  ASSERT_EQ(g.bars.size(), 3u);
  // The bottom bar: x is 10 + 6, y is 20 + 30 - 4 and the width is 100 - 12.
  EXPECT_EQ(g.bars[2].first, (SweepRect{16, 46, 88, 2}));
  EXPECT_EQ(g.bars[1].first.y, 42);
  EXPECT_EQ(g.bars[0].first.y, 38);
  EXPECT_EQ(g.bars[0].second.w, 88);
  EXPECT_EQ(g.bars[1].second.w, 22);
  // The fraction of -2 is held to 0, so the track stays and its fill is empty.
  EXPECT_EQ(g.bars[2].second.w, 0);
  // A clip 10 px wide gets bars of width 0.
  for (const auto& [track, fill] : SweepGeometry::of(rendering(0.5, {1, 1}), {0, 0, 10, 30}).bars) {
    EXPECT_EQ(track.w, 0);
    EXPECT_EQ(fill.w, 0);
  }
}

}  // namespace
}  // namespace corvelin::app::timeline
