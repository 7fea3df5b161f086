#include "app/timeline/geometry.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace {

using namespace test_timeline;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Viewport view(double duration, double width, std::optional<double> zoom = std::nullopt, double from = 0) {
  Viewport v;
  v.duration = duration;
  v.width = width;
  v.zoom = zoom;
  v.from = from;
  return v;
}

TEST(TimelineViewport, SpanFitZoomAndClampedStart) {
  struct Case {
    const char* what;
    Viewport v;
    double span, pps, start;
  };
  const Case cases[] = {
      {"fits 100 s into 1200 px", view(100, 1200), 102, 1200.0 / 102, 0},
      {"a short project fits at 240 at most", view(0.5, 600), 1, 240, 0},
      {"no width fits at 1", view(100, 0), 102, 1, 0},
      {"no zoom below the fit", view(100, 1200, 2.0), 102, 1200.0 / 102, 0},
      {"a from past the end shows the last screen", view(100, 1200, 24.0, 500), 102, 24, 52},
      {"a negative from starts at 0", view(100, 1200, 24.0, -5), 102, 24, 0},
      {"NaN sizes stay sane", view(nan, nan, nan, nan), 1, 1, 0},
      {"infinite width", view(10, inf, std::nullopt, 3), 10.2, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.v.span(), c.span) << c.what;
    EXPECT_DOUBLE_EQ(c.v.pps(), c.pps) << c.what;
    EXPECT_DOUBLE_EQ(c.v.start(), c.start) << c.what;
  }
  // x_of and the time under x both use the clamped start.
  const Viewport past = view(100, 1200, 24.0, 500);
  EXPECT_DOUBLE_EQ(past.x_of(52), 0);
  EXPECT_DOUBLE_EQ(past.t_of(240), 62);
  EXPECT_DOUBLE_EQ(view(100, 1200, 24.0).t_of(-100), 0);
}

TEST(TimelineViewport, BringIntoViewKeepsATenthToSpare) {
  // 24 px/s over 1200 px: 50 s visible, a 5 s margin, 52 s the furthest scroll of a 102 s span.
  const struct {
    const char* what;
    Viewport v;
    double t, from;
  } cases[] = {
      {"well inside stays", view(100, 1200, 24.0, 20), 40, 20},
      {"past the right margin", view(100, 1200, 24.0, 20), 68, 23},
      {"near the end, clamped", view(100, 1200, 24.0, 20), 99, 52},
      {"before the left margin", view(100, 1200, 24.0, 20), 22, 17},
      {"near the start", view(100, 1200, 24.0, 20), 3, 0},
      {"a stored edge past the end is clamped only", view(100, 1200, 24.0, 500), 60, 52},
      {"zoomed out to fit", view(100, 1200, std::nullopt, 10), 90, 0},
      {"NaN keeps the edge", view(100, 1200, 24.0, 20), nan, 20},
  };
  for (const auto& c : cases) EXPECT_NEAR(bring_into_view(c.v, c.t), c.from, 1e-9) << c.what;
}

TEST(TimelineViewport, Ticks) {
  const std::vector<Tick> tens = view(100, 1200).ticks();
  ASSERT_EQ(tens.size(), 11u);
  for (std::size_t i = 0; i < tens.size(); ++i) EXPECT_EQ(tens[i], (Tick{10.0 * static_cast<double>(i), true}));

  // At 200 px a second the step is half a second and only whole seconds are major.
  const std::vector<Tick> halves = view(10, 1200, 200.0).ticks();
  ASSERT_GE(halves.size(), 4u);
  EXPECT_EQ(halves[0], (Tick{0, true}));
  EXPECT_EQ(halves[1], (Tick{0.5, false}));
  EXPECT_EQ(halves[2], (Tick{1, true}));
  EXPECT_EQ(halves[3], (Tick{1.5, false}));
  EXPECT_DOUBLE_EQ(halves.back().at, 6);

  // The first tick may lie before the start, by up to one step.
  const std::vector<Tick> scrolled = view(100, 1200, 24.0, 13).ticks();
  ASSERT_FALSE(scrolled.empty());
  EXPECT_DOUBLE_EQ(scrolled.front().at, 10);

  // Nothing visible, or sizes that are not numbers, give no ticks; nothing loops.
  EXPECT_TRUE(view(100, 0).ticks().empty());
  EXPECT_TRUE(view(100, -50).ticks().empty());
  EXPECT_TRUE(view(nan, nan).ticks().empty());
  EXPECT_TRUE(view(100, inf).ticks().empty());
  EXPECT_LE(view(1e10, 1e9).ticks().size(), 100'000u);
}

TEST(TimelineViewport, ZoomToKeepsTheAnchorInPlace) {
  // A visible anchor at a quarter of the width stays there.
  Viewport v = view(100, 1000);
  const double anchor = v.start() + (v.end() - v.start()) * 0.25;
  v.zoom_to(20, anchor);
  EXPECT_EQ(v.zoom, 20.0);
  EXPECT_NEAR(v.x_of(anchor), 250, 1e-9);

  // An anchor outside the view ends up in the middle.
  v.zoom_to(40, 80);
  EXPECT_NEAR(v.x_of(80), 500, 1e-9);

  // 1,000 is held at 240.
  v.zoom_to(1000, 50);
  EXPECT_EQ(v.zoom, 240.0);

  // Below the fit, or within a millionth above it, goes back to fit mode at 0.
  for (const double z : {1.0, v.fit() * 1.0000005, nan}) {
    v.zoom_to(100, 50);
    EXPECT_EQ(v.zoom_to(z, 50), 0) << z;
    EXPECT_FALSE(v.zoom.has_value()) << z;
    EXPECT_EQ(v.from, 0) << z;
  }

  // Near the end the new from is limited to the last screenful.
  Viewport end = view(100, 1000);
  end.zoom_to(100, 50);
  const double from = end.zoom_to(100, 101);
  EXPECT_DOUBLE_EQ(from, 102 - 10);
  Viewport odd = view(100, 1000);
  odd.zoom_to(100, nan);
  EXPECT_TRUE(std::isfinite(odd.from));
}

Lanes sample_lanes() {
  return Lanes::read(test_timeline::timeline({
      video("v1", "B-roll", RippleMode::off, {media_clip("nine", 1, 0.09), media_clip("sixty", 2, 0.6)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("mic", 0, 3)}),
  }));
}

TEST(TimelineRows, NormalLayoutWithHeadersGapsAndCollapsedGroups) {
  const Lanes lanes = sample_lanes();  // B-roll, Layout, Zoom, Mic; no Sources lane
  const Rows rows = Rows::lay_out(lanes, {});
  const std::vector<Row> expected = {
      {Group::Overlays, 0, 0, 24}, {std::nullopt, 0, 24, 30},  {Group::Look, 0, 58, 24},   {std::nullopt, 1, 82, 26},
      {std::nullopt, 2, 112, 26},  {Group::Sound, 0, 142, 24}, {std::nullopt, 3, 166, 84},
  };
  EXPECT_EQ(rows.rows, expected);
  EXPECT_DOUBLE_EQ(rows.height, 254);

  const Rows folded = Rows::lay_out(lanes, {Group::Look});
  ASSERT_EQ(folded.rows.size(), 5u);
  EXPECT_EQ(folded.rows[2], (Row{Group::Look, 0, 58, 24}));
  EXPECT_EQ(folded.rows[3], (Row{Group::Sound, 0, 82, 24}));
  EXPECT_EQ(folded.row_of_lane(1), nullptr);
}

TEST(TimelineRows, SoundLayoutGivesTheVoiceTheRoom) {
  const Lanes lanes = Lanes::read(test_timeline::timeline({
      audio("a1", "Mic", RippleMode::cut, {media_clip("mic", 0, 3)}), audio("a2", "SFX", RippleMode::off),
      video("v1", "Graphics", RippleMode::off),  // an empty overlay lane is left out
  }));
  const Rows rows = Rows::lay_out_sound(lanes, 400);
  const std::vector<Row> expected = {{std::nullopt, 3, 0, 150}, {std::nullopt, 4, 154, 22}};
  EXPECT_EQ(rows.rows, expected);
  EXPECT_DOUBLE_EQ(rows.height, 180);

  // With no room the voice keeps its base height; the extra never goes negative.
  EXPECT_DOUBLE_EQ(Rows::lay_out_sound(lanes, 50).rows[0].height, 90);
  EXPECT_DOUBLE_EQ(Rows::lay_out_sound(lanes, nan).rows[0].height, 90);
}

TEST(TimelineSnapTargets, StartsEndsAndTheExtraOnceEach) {
  const Lanes lanes = Lanes::read(test_timeline::timeline({
      video("v1", "B-roll", RippleMode::off, {media_clip("a", 0, 2), media_clip("b", 2, 1)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("c", 1, 4)}),
  }));
  EXPECT_EQ(SnapTargets::make(lanes, {}, 2.5).times, (std::vector<double>{0, 1, 2, 2.5, 3, 5}));
  EXPECT_EQ(SnapTargets::make(lanes, {"a", "b", "c"}, 7).times, std::vector<double>{7});
  EXPECT_EQ(SnapTargets::make(lanes, {"c"}, 0).times, (std::vector<double>{0, 2, 3}));
}

TEST(TimelineHit, WhatLiesUnderAPoint) {
  const Lanes lanes = sample_lanes();
  const Rows rows = Rows::lay_out(lanes, {});
  Viewport v = view(20, 1000, 100.0);  // 100 px a second from 0
  v.rows_top = 84;                     // the words band is shown
  const double broll = 84 + 24 + 15;
  struct Case {
    const char* what;
    double x, y;
    Hit expected;
  };
  const Case cases[] = {
      {"ruler", 150, 10, OnRuler{1.5}},
      {"words band", 150, 60, OnWords{1.5}},
      {"group header", 150, 84 + 10, OnNothing{}},
      {"lane away from blocks", 150, broll, OnLane{0, 1.5}},
      // A 9 px block has 3 px edge zones.
      {"9 px start zone", 102.5, broll, OnBlock{0, 0, Edge::Start, 1.025}},
      {"9 px body", 104.5, broll, OnBlock{0, 0, Edge::Body, 1.045}},
      {"9 px end zone", 106.5, broll, OnBlock{0, 0, Edge::End, 1.065}},
      // A 60 px block has 7 px zones.
      {"60 px start zone", 206.5, broll, OnBlock{0, 1, Edge::Start, 2.065}},
      {"60 px body", 207.5, broll, OnBlock{0, 1, Edge::Body, 2.075}},
      {"60 px end zone", 253.5, broll, OnBlock{0, 1, Edge::End, 2.535}},
      {"past the block's end", 261, broll, OnLane{0, 2.61}},
      // The 4 px gap below a lane row belongs to that lane.
      {"gap below the lane", 230, 84 + 24 + 30 + 2, OnBlock{0, 1, Edge::Body, 2.3}},
      {"Mic lane", 50, 84 + 166 + 40, OnBlock{3, 0, Edge::Body, 0.5}},
      {"below every row", 50, 84 + 300, OnNothing{}},
      {"left of the surface", -1, broll, OnNothing{}},
      {"right of the surface", 1001, broll, OnNothing{}},
      {"above the surface", 50, -1, OnNothing{}},
      {"NaN", nan, nan, OnNothing{}},
  };
  // Times are compared to the nanosecond, the rest exactly.
  const auto rounded = [](Hit h) {
    std::visit(
        [](auto& v) {
          if constexpr (requires { v.t; }) v.t = std::round(v.t * 1e9) / 1e9;
        },
        h);
    return h;
  };
  for (const Case& c : cases) EXPECT_EQ(rounded(hit(lanes, rows, v, c.x, c.y)), rounded(c.expected)) << c.what;

  // Scrolled down by the Overlays group, the Mic row moves up with it.
  v.scroll = 58;
  EXPECT_TRUE(std::holds_alternative<OnBlock>(hit(lanes, rows, v, 50, 84 + 166 - 58 + 40)));
}

}  // namespace
}  // namespace corvelin::app::timeline
