// The export indicators' reckoning, and what the ring, the spinner and the thumbnail overlay draw.

#include "app/export_view/export_indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "app/drawing/recorder.h"

namespace corvelin::app::exporting {
namespace {

using drawing::PathCall;
using drawing::Quad;
using drawing::Recorder;

// Rounds the fraction to the nearest nanosecond, since truncating could lose one to binary error:
// 0.6 becomes {0, 600000000}. Takes no negative seconds, as both parts are unsigned.
Elapsed at(double seconds) {
  const auto whole = static_cast<std::uint64_t>(seconds);
  return Elapsed{whole, static_cast<std::uint32_t>(std::llround((seconds - static_cast<double>(whole)) * 1e9))};
}

TEST(ExportIndicators, BarsRunnersAndShimmersStayInTheirTracks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [fraction, fill] :
       std::vector<std::pair<double, double>>{{-0.5, 0}, {0, 0}, {0.4, 0.4}, {1, 1}, {1.7, 1}, {nan, 0}}) {
    // Exact equality holds here because the clamp returns either its input or a bound, with no
    // arithmetic in between.
    EXPECT_EQ(bar_fill(fraction), fill) << fraction;
  }
  // Left edge to 70 % and back every 1.6 s; parked at 0.35 of the way (24.5 %) when still.
  for (const auto& [seconds, travel] :
       std::vector<std::pair<double, double>>{{0, 0}, {0.4, 0.5}, {0.8, 1}, {1.2, 0.5}, {1.6, 0}, {2.4, 1}}) {
    // The last row checks the wrap: 2.4 s is 0.8 s into the second cycle, the far end again.
    EXPECT_NEAR(runner_travel(at(seconds), false), travel, 1e-9) << seconds;
  }
  EXPECT_EQ(runner_travel(at(0.8), true), 0.35);
  // The time passed in is irrelevant when still; 3 s would otherwise put the runner elsewhere.
  EXPECT_NEAR(0.7 * runner_travel(at(3), true), 0.245, 1e-12);
  // In from -40 % and out at 100 % every 1.2 s; parked at 2 % with motion reduced.
  for (const auto& [seconds, left] : std::vector<std::pair<double, double>>{{0, -0.4}, {0.6, 0.3}, {1.2, -0.4}}) {
    EXPECT_NEAR(shimmer_left(at(seconds), false), left, 1e-9) << seconds;
  }
  // Just before the wrap the edge is at about 0.99999; at 1.2 s exactly it is back at -0.4, as the
  // loop above expects.
  EXPECT_NEAR(shimmer_left(at(1.19999), false), 1, 1e-4);
  EXPECT_EQ(shimmer_left(at(0.6), true), 0.02);
  EXPECT_NEAR(spinner_phase(at(0.6), false), 0.75, 1e-9);
  EXPECT_EQ(spinner_phase(at(0.6), true), 0);
}

TEST(ExportIndicators, TheRingDrawsItsTrackAndThenTheFractionFromTwelve) {
  const drawing::Rect bounds{10, 20, 24, 24};
  struct Case {
    double fraction;
    std::optional<std::size_t> arc_segments;  // none: the faint circle alone
  };
  // A full turn is 28 segments and a quarter is 7. Fraction 3 must give the same 28 as fraction 1,
  // and 0 and -1 must add no arc at all.
  for (const Case& c : {Case{0, std::nullopt}, Case{-1, std::nullopt}, Case{0.25, 7}, Case{1, 28}, Case{3, 28}}) {
    Recorder r;
    paint_ring(r, bounds, c.fraction);
    const auto paths = r.all<PathCall>();
    // An assertion that stops the test, because the lines below index the second path.
    ASSERT_EQ(paths.size(), c.arc_segments ? 2u : 1u) << c.fraction;
    EXPECT_EQ(paths[0].points.size(), 29u);
    EXPECT_EQ(paths[0].colour, drawing::hex(0xFFFFFF, 0.13f));
    if (!c.arc_segments) continue;
    const PathCall& arc = paths[1];
    EXPECT_EQ(arc.colour, drawing::hex(0xF0562A));
    EXPECT_EQ(arc.width, 2);
    // A path of n segments has n + 1 points, which is also why the full circle above has 29.
    ASSERT_EQ(arc.points.size(), *c.arc_segments + 1) << c.fraction;
    // Centre (22, 32), radius (24 - 4) / 2 = 10: from the top; a quarter ends at three o'clock.
    EXPECT_NEAR(arc.points.front().x, 22, 1e-9);
    EXPECT_NEAR(arc.points.front().y, 22, 1e-9);
    if (c.fraction == 0.25) {
      EXPECT_NEAR(arc.points.back().x, 32, 1e-9);
      EXPECT_NEAR(arc.points.back().y, 32, 1e-9);
    }
  }
}

TEST(ExportIndicators, TheSpinnersQuarterTurnStartsAtItsPhase) {
  const drawing::Rect bounds{0, 0, 24, 24};
  for (const double phase : {0.0, 0.25}) {
    Recorder r;
    paint_spinner(r, bounds, phase);
    const auto paths = r.all<PathCall>();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].colour, drawing::hex(0x2A2A2A));
    EXPECT_EQ(paths[1].colour, drawing::hex(0xA1A1A1));
    ASSERT_EQ(paths[1].points.size(), 8u);
    // Angles run clockwise from twelve with y growing downwards, so a point is (12 + 10 sin a, 12
    // - 10 cos a). Phase 0.25 starts the arc at (22, 12), and its end, a quarter turn on, has x
    // back at 12.
    const double a = 2 * std::numbers::pi * phase;
    EXPECT_NEAR(paths[1].points.front().x, 12 + 10 * std::sin(a), 1e-9) << phase;
    EXPECT_NEAR(paths[1].points.front().y, 12 - 10 * std::cos(a), 1e-9) << phase;
    EXPECT_NEAR(paths[1].points.back().x, 12 + 10 * std::sin(a + std::numbers::pi / 2), 1e-9) << phase;
  }
}

TEST(ExportIndicators, TheThumbnailOverlayByState) {
  const drawing::Rect thumb{100, 50, 200, 100};
  struct Case {
    const char* name;
    ThumbOverlay overlay;
    std::size_t quads;  // the stripes' one quad included
    bool moves;
  };
  // Each row fixes how many quads a state draws and whether it asks for more frames. The rows sit
  // on the edges: progress 1 leaves no rest to cover, 0.9 s is the first moment without a sweep,
  // and state 7 must behave as failed.
  const std::vector<Case> cases = {
      {"none", {ThumbOverlay::none, 0.4, at(1), std::nullopt, false}, 0, false},
      // The rest dimmed, its stripes, and the three bands of the head.
      {"exporting 40%", {ThumbOverlay::exporting, 0.4, at(1), std::nullopt, false}, 5, true},
      {"exporting 40%, still", {ThumbOverlay::exporting, 0.4, at(1), std::nullopt, true}, 5, false},
      {"exporting at 100%: only the head", {ThumbOverlay::exporting, 1, at(1), std::nullopt, false}, 3, true},
      {"finished 0.3 s ago", {ThumbOverlay::finished, 1, at(1), 0.3, false}, 2, true},
      {"finished 0.9 s ago", {ThumbOverlay::finished, 1, at(1), 0.9, false}, 0, false},
      {"finished, not known when", {ThumbOverlay::finished, 1, at(1), std::nullopt, false}, 0, false},
      {"finished, still", {ThumbOverlay::finished, 1, at(1), 0.3, true}, 0, false},
      {"failed at 37%", {ThumbOverlay::failed, 0.37, at(1), std::nullopt, false}, 2, false},
      {"failed at 100%", {ThumbOverlay::failed, 1, at(1), std::nullopt, false}, 0, false},
      {"failed, state 7", {7, 0.5, at(1), std::nullopt, false}, 2, false},
  };
  // Painting and the predicate must agree on motion, or frames would stop early or never stop. The
  // clip depth must return to zero in every state, including the one that draws nothing.
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_EQ(paint_thumb_overlay(r, thumb, c.overlay), c.moves) << c.name;
    EXPECT_EQ(thumb_overlay_moves(c.overlay), c.moves) << c.name;
    EXPECT_EQ(r.all<Quad>().size(), c.quads) << c.name;
    EXPECT_EQ(r.clip_depth(), 0) << c.name;
  }

  Recorder r;
  (void)paint_thumb_overlay(r, thumb, {ThumbOverlay::exporting, 0.4, at(0), std::nullopt, true});
  // Quads come in paint order: the dimmed rest, its stripes, then the head's bands from wide to
  // narrow. Progress 0.4 of 200 is 80, so the edge is at x = 180 and the bands start 11, 5 and 1
  // px left of it.
  const std::vector<Quad> quads = r.all<Quad>();
  EXPECT_EQ(quads[0].rect, (drawing::Rect{180, 50, 120, 100})) << "right of the progress";
  EXPECT_EQ(quads[0].fill.colour, drawing::hex(0x0A0A0A, 0.8f));
  EXPECT_EQ(quads[2].rect, (drawing::Rect{169, 50, 22, 100}));
  EXPECT_EQ(quads[2].fill.colour, drawing::hex(0xF0562A, 0.18f)) << "a still head does not pulse";
  EXPECT_EQ(quads[4].rect, (drawing::Rect{179, 50, 2, 100}));

  // The band sweeps once, easing out: (2l + w)(1 - (1 - s/0.9)^3) - l with l = 80, w = 200.
  Recorder sweep;
  (void)paint_thumb_overlay(sweep, thumb, {ThumbOverlay::finished, 1, at(0), 0.45, false});
  // Halfway through the sweep the remaining share is 0.5 and its cube 0.125, so e = 235. The
  // second quad is the right half of the band and starts at its centre, x = 335.
  const double e = 360 * (1 - 0.125) - 80;
  EXPECT_NEAR(sweep.all<Quad>()[1].rect.x, 100 + e, 1e-9);
  EXPECT_EQ(sweep.all<Quad>()[1].fill.angle, 100);
}

}  // namespace
}  // namespace corvelin::app::exporting
