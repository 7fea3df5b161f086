/*
 * Checks span building, sampling and pane placement against pixel values worked out by hand, along
 * with the geometry helpers they rest on. Small builders make arrangements, spans and a plain 1920
 * × 1080 canvas, and the tests change just the fields they are about. Broken input such as NaN,
 * zero or negative sizes is mixed in with ordinary cases, because the functions are expected to
 * answer it with a plain result.
 */
#include "media/render/geometry/layout_resolver.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"
#include "media/image/geometry.h"

namespace corvelin {
namespace {

using namespace test_timeline;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Tolerance in pixels, wide enough for rounding in chained double arithmetic.
constexpr double kNear = 1e-6;

// EXPECT_NEAR also fails on NaN, so a bad number can't slip through as a match.
void expect_rect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, kNear);
  EXPECT_NEAR(actual.y, expected.y, kNear);
  EXPECT_NEAR(actual.width, expected.width, kNear);
  EXPECT_NEAR(actual.height, expected.height, kNear);
}

LayoutArrangement only(LayoutSource source) {
  LayoutArrangement a;
  a.base = source;
  return a;
}

// The overlay has no frame, so it takes the bubble path of overlay_placement.
LayoutArrangement with_bubble(LayoutSource base, LayoutBubble bubble = {}) {
  LayoutArrangement a = only(base);
  a.overlay = LayoutOverlay{LayoutSource::camera, bubble, std::nullopt};
  return a;
}

LayoutSpan span_of(LayoutArrangement a, double start, double end, LayoutTransitionStyle style, double duration) {
  return LayoutSpan{std::move(a), LayoutTransition{style, Time::from_seconds(duration)}, start, end};
}

// With default styling the content area is the whole canvas, which keeps the expected numbers
// simple.
LookGeometry canvas_1920() {
  LookGeometry g;
  g.width = 1920;
  g.height = 1080;
  return g;
}

TEST(LayoutResolver, SpansKeepEnabledRegionsSortedByStart) {
  EXPECT_TRUE(layout_resolver::spans(timeline({}), LayoutBubble{}, AvailableSources{true, true, false}).empty());
  Clip off = region_clip("off", 0, 1);
  off.enabled = false;
  // The clips are deliberately out of order: b runs from 3 to 5, a from 1 to 2, and the disabled
  // one between them must vanish.
  const Project p =
      timeline({layout_track("l", RippleMode::cut, {region_clip("b", 3, 2), off, region_clip("a", 1, 1)})});
  const auto spans = layout_resolver::spans(p, LayoutBubble{}, AvailableSources{true, true, false});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_DOUBLE_EQ(spans[0].start, 1);
  EXPECT_DOUBLE_EQ(spans[0].end, 2);
  EXPECT_DOUBLE_EQ(spans[1].start, 3);
  EXPECT_DOUBLE_EQ(spans[1].end, 5);
}

// Times sit at the middle of a transition, where smoothstep gives exactly 0.5, so the expected
// progress doesn't depend on the easing curve elsewhere.
TEST(LayoutResolver, SamplesAcrossSpans) {
  const LayoutArrangement base = with_bubble(LayoutSource::screen);
  const LayoutArrangement camera = only(LayoutSource::camera);
  const LayoutArrangement screen = only(LayoutSource::screen);
  const std::vector<LayoutSpan> abutting{span_of(camera, 1, 3, LayoutTransitionStyle::ease, 1),
                                         span_of(screen, 3, 5, LayoutTransitionStyle::dissolve, 1)};
  // The 2 s transition doesn't fit twice into this 1 s span, so entry and exit last 0.5 s each: at
  // 1.25 the entry is 0.25 / 0.5 done, at 1.75 the exit is too.
  const std::vector<LayoutSpan> lone{span_of(camera, 1, 2, LayoutTransitionStyle::ease, 2)};
  const std::vector<LayoutSpan> cut{span_of(camera, 1, 2, LayoutTransitionStyle::cut, 1)};
  struct Case {
    const char* name;
    const std::vector<LayoutSpan>* spans;
    double time;
    LayoutArrangement from;
    LayoutArrangement to;
    double progress;
    bool dissolve;
  };
  const std::vector<LayoutSpan> none;
  // At 2.9 the first span would already be leaving, since its last second starts at 2, but the
  // span touching it at 3 takes over that change. At 3.5 the dissolve comes from the span being
  // entered, not the one before it. Time 5 is outside the last span because ends are exclusive.
  const Case cases[] = {
      {"no spans", &none, 1, base, base, 1, false},
      {"entering the first from the base", &abutting, 1.5, base, camera, 0.5, false},
      {"no exit before an abutting span", &abutting, 2.9, camera, camera, 1, false},
      {"entering the abutting span from the first", &abutting, 3.5, camera, screen, 0.5, true},
      {"leaving the last to the base", &abutting, 4.5, screen, base, 0.5, true},
      {"short span halves the transition: in", &lone, 1.25, base, camera, 0.5, false},
      {"short span halves the transition: out", &lone, 1.75, camera, base, 0.5, false},
      {"cut", &cut, 1, camera, camera, 1, false},
      {"before every span", &abutting, 0.5, base, base, 1, false},
      {"at the last end", &abutting, 5, base, base, 1, false},
      {"not a number", &abutting, kNaN, base, base, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutSample s = layout_resolver::sample(*c.spans, base, c.time);
    EXPECT_EQ(s.from, c.from);
    EXPECT_EQ(s.to, c.to);
    EXPECT_NEAR(s.progress, c.progress, 1e-9);
    EXPECT_EQ(s.dissolve, c.dissolve);
  }
}

TEST(LayoutResolver, SettledNearTheEndOrWhenNothingChanges) {
  const LayoutArrangement a = only(LayoutSource::camera);
  const LayoutArrangement b = only(LayoutSource::screen);
  // The threshold is 0.999999999, so this value lies just past it.
  EXPECT_TRUE(LayoutSample::is_settled(LayoutSample{a, b, 0.9999999995, false}));
  EXPECT_FALSE(LayoutSample::is_settled(LayoutSample{a, b, 0.99, false}));
  // Equal arrangements are settled at whatever progress, even 0.
  EXPECT_TRUE(LayoutSample::is_settled(LayoutSample{a, a, 0, false}));
}

TEST(LookGeometry, ContentRectInsetsForPaddingAndShadow) {
  CanvasStyle padded;
  padded.padding = 0.5;
  // The inset is 216 on each side, a fifth of the shorter side, so 1920 - 432 = 1488 and 1080 -
  // 432 = 648.
  expect_rect(LookGeometry::content_rect(padded, 1920, 1080, 1), Rect{216, 216, 1488, 648});
  CanvasStyle shadowed;
  shadowed.reservesShadowSpace = true;
  shadowed.screen.shadow = 1;
  expect_rect(LookGeometry::content_rect(shadowed, 1000, 1000, 1), Rect{135, 135, 730, 730});
  // At scale 2 the inset grows from 135 to about 303.15, leaving an area of about 393.7 that
  // measures 787.4 once doubled.
  const double room = (1 - 1 / 2.54) / 2;
  expect_rect(LookGeometry::content_rect(shadowed, 1000, 1000, 2),
              Rect{1000 * room, 1000 * room, 1000 - 2000 * room, 1000 - 2000 * room});
  // Scale 50 would leave almost nothing; the inset stops at 400, which is 0.4 of the side.
  EXPECT_NEAR(LookGeometry::content_rect(shadowed, 1000, 1000, 50).x, 400, kNear);
  EXPECT_EQ(LookGeometry::content_rect(padded, 0, 1080, 1), Rect{});
  EXPECT_EQ(LookGeometry::content_rect(padded, -5, 1080, 1), Rect{});
  // A NaN padding counts as none.
  padded.padding = kNaN;
  expect_rect(LookGeometry::content_rect(padded, 1920, 1080, 1), Rect{0, 0, 1920, 1080});
}

TEST(LookGeometry, FullHeightCircleBubbleLosesItsShadowMargin) {
  LayoutBubble bubble;
  bubble.shape = LayoutShape::circle;
  bubble.relativeHeight = 1;
  // The bubble is as tall as the canvas, so no margin is possible: it touches top and bottom, and
  // the right edge at 840 + 1080 = 1920.
  expect_rect(LookGeometry::bubble_rect(bubble, 1920, 1080, 16.0 / 9, 1), Rect{840, 0, 1080, 1080});
  EXPECT_EQ(LookGeometry::bubble_rect(bubble, 0, 1080, 1, 1), Rect{});
}

TEST(LookGeometry, FitsAndPlaces) {
  const Rect area{0, 0, 1600, 900};
  // At 900 high, an aspect of 1.6 is 1440 wide, and the 160 left over is shared as 80 on each
  // side.
  expect_rect(LookGeometry::base_rect(area, {}, 1.6, 1600, 900), Rect{80, 0, 1440, 900});
  // Without a usable aspect the whole area is kept.
  expect_rect(LookGeometry::base_rect(area, {}, kNaN, 1600, 900), area);
  // Negative sizes describe the same area from its far corner.
  expect_rect(LookGeometry::base_rect(Rect{1600, 900, -1600, -900}, {}, 16.0 / 9, 1600, 900), area);
  EXPECT_EQ(LookGeometry::base_rect(Rect{0, 0, 0, 900}, {}, 1, 1600, 900), Rect{});
  // Either a null or an empty rectangle will do for a null area; what matters is that no real box
  // comes out.
  EXPECT_TRUE(image::is_null(LookGeometry::base_rect(image::kNullRect, {}, 1, 1600, 900)) ||
              LookGeometry::base_rect(image::kNullRect, {}, 1, 1600, 900) == Rect{});
  // Scale 3 counts as 2; a centre at x -5 counts as -1 and is pushed back to keep a fifth on the canvas.
  expect_rect(LookGeometry::placed(Rect{0, 0, 100, 50}, {0.5, 0.5, 3}, 1600, 900), Rect{700, 400, 200, 100});
  // The pane is 100 wide, so x = -80 leaves 20 pixels, a fifth, in view.
  expect_rect(LookGeometry::placed(Rect{0, 0, 100, 50}, {-5, 0.5, 1}, 1600, 900), Rect{-80, 425, 100, 50});
  // NaN falls back to the centre and scale 1: 800 - 50 = 750 and 450 - 25 = 425.
  expect_rect(LookGeometry::placed(Rect{0, 0, 100, 50}, {kNaN, kNaN, kNaN}, 1600, 900), Rect{750, 425, 100, 50});
}

TEST(LayoutResolver, PlacesBaseAndOverlay) {
  LookGeometry g = canvas_1920();
  g.canvas.screen.cornerRadius = 0.8;
  const auto panes = layout_resolver::placements(with_bubble(LayoutSource::screen),
                                                 {{LayoutSource::screen, 1.6}, {LayoutSource::camera, 1}}, g);
  ASSERT_EQ(panes.size(), 2u);
  // 1.6 × 1080 = 1728 wide, centred with 96 on either side. The radius of 0.8 below is capped at
  // half the height, 540.
  expect_rect(panes[0].rect, Rect{96, 0, 1728, 1080});
  EXPECT_DOUBLE_EQ(panes[0].corner_radius, 540);
  EXPECT_EQ(panes[0].role, PanePlacementRole::Base);
  EXPECT_EQ(panes[0].zoom_weight, 1);
  EXPECT_FALSE(panes[0].fills);
  EXPECT_EQ(panes[1].role, PanePlacementRole::Overlay);
  EXPECT_EQ(panes[1].zoom_weight, 0);

  g.canvas.screen.cornerRadius = kNaN;
  // Two cases in one: the NaN radius gives square corners, and the camera, which has no aspect
  // here, drops out without affecting the base.
  const auto missing = layout_resolver::placements(with_bubble(LayoutSource::screen), {{LayoutSource::screen, 1.6}}, g);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].corner_radius, 0);
  LayoutBubble hidden;
  hidden.visible = false;
  EXPECT_EQ(layout_resolver::placements(with_bubble(LayoutSource::screen, hidden),
                                        {{LayoutSource::screen, 1.6}, {LayoutSource::camera, 1}}, g)
                .size(),
            1u);

  g.canvas.padding = 0.2;
  g.canvas.reservesShadowSpace = true;
  g.canvas.screen.shadow = 1;
  g.screen_scale = 100;  // the inset is capped at 0.4 of the shorter side, leaving room
  EXPECT_EQ(layout_resolver::placements(only(LayoutSource::screen), {{LayoutSource::screen, 1.6}}, g).size(), 1u);
  g.width = 0;
  // A canvas without width has no room for a pane, so the list is empty rather than holding an
  // empty box.
  EXPECT_TRUE(layout_resolver::placements(only(LayoutSource::screen), {{LayoutSource::screen, 1.6}}, g).empty());
}

// The second frame asks for fill and a circle, but only the circle may show: the camera keeps its
// aspect and fills stays false.
TEST(LayoutResolver, SplitPanesTakeTheirFramesShapeOnly) {
  LayoutArrangement a;
  LayoutSplit split;
  split.gap = 0;
  split.ratio = 0.5;
  LayoutFrame frame;
  frame.fit = LayoutFit::fill;
  frame.shape = LayoutShape::circle;
  split.secondFrame = frame;
  a.split = split;
  const LookGeometry g = canvas_1920();
  const auto panes =
      layout_resolver::placements(a, {{LayoutSource::screen, 16.0 / 9}, {LayoutSource::camera, 16.0 / 9}}, g);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0].role, PanePlacementRole::Split);
  // The left half is 960 × 1080, so a 16:9 picture is 540 high and starts at (1080 - 540) / 2 =
  // 270.
  expect_rect(panes[0].rect, Rect{0, 270, 960, 540});
  EXPECT_FALSE(panes[1].fills);
  // The circle frame is a centred square; the camera is still fitted inside it.
  expect_rect(panes[1].rect, Rect{420, 236.25, 1080, 607.5});
  // Half of the fitted height of 607.5, not half of the 1080 square.
  EXPECT_DOUBLE_EQ(panes[1].corner_radius, 303.75);
  // The box is the whole half, before the picture is fitted into it.
  EXPECT_EQ(layout_resolver::pane_box(a, LayoutSource::screen, g), (Rect{0, 0, 960, 1080}));
}

TEST(LayoutResolver, FillWindowChangesTheScreensAspect) {
  LookGeometry g = canvas_1920();
  // The window is the middle half of the width: 16:9 becomes 8:9, which at 1080 high is 960 wide
  // and starts at 480.
  g.fill = Rect{0.25, 0, 0.5, 1};
  const auto panes = layout_resolver::placements(only(LayoutSource::screen), {{LayoutSource::screen, 16.0 / 9}}, g);
  ASSERT_EQ(panes.size(), 1u);
  expect_rect(panes[0].rect, Rect{480, 0, 960, 1080});
}

TEST(LayoutResolver, MovementSlidesArrivingPanesFromTheNearerSide) {
  const LookGeometry g = canvas_1920();
  const SourceAspects aspects{{LayoutSource::screen, 16.0 / 9}, {LayoutSource::camera, 16.0 / 9}};
  LayoutBubble mirrored;
  mirrored.mirrored = true;
  // The camera goes from full base to mirrored bubble while the screen arrives from nothing, so
  // one sample covers a pane with both ends and one with a single end.
  const LayoutSample s{only(LayoutSource::camera), with_bubble(LayoutSource::screen, mirrored), 0.5, false};
  const auto panes = layout_resolver::moving_placements(s, aspects, g);
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0].source, LayoutSource::screen);
  // The centred screen arrives from the left, starting 1 pixel off the canvas.
  expect_rect(panes[0].rect, Rect{(-1920 - 1) / 2.0, 0, 1920, 1080});
  EXPECT_EQ(panes[1].source, LayoutSource::camera);
  // Base at one end and overlay at the other agree on no role, hence Split; the zoom weight is
  // halfway from 1 to 0, and mirroring has just switched to the target's.
  EXPECT_EQ(panes[1].role, PanePlacementRole::Split);
  EXPECT_DOUBLE_EQ(panes[1].zoom_weight, 0.5);
  EXPECT_TRUE(panes[1].mirrored);
  EXPECT_TRUE(panes[0].fills && panes[1].fills);

  // A full visual is revealed in place rather than slid.
  const LayoutSample visual{only(LayoutSource::camera), only(LayoutSource::visual), 0.3, false};
  const auto revealed = layout_resolver::moving_placements(
      visual, {{LayoutSource::camera, 16.0 / 9}, {LayoutSource::visual, 16.0 / 9}}, g);
  ASSERT_EQ(revealed.size(), 2u);
  EXPECT_EQ(revealed[1].source, LayoutSource::visual);
  // At progress 0.3 a sliding pane would still be partly outside; this one already covers the
  // canvas.
  expect_rect(revealed[1].rect, Rect{0, 0, 1920, 1080});
}

TEST(PanePlacement, OffCanvasGoesToTheNearerSide) {
  CanvasStyle canvas;
  canvas.camera.shadow = 1;
  PanePlacement right{Rect{1500, 10, 200, 100}, 0, 0, LayoutSource::screen, PanePlacementRole::Base, false, false};
  // The pane's centre, 1600, is past the middle, so it leaves to the right and starts 1 pixel
  // beyond the edge.
  expect_rect(PanePlacement::off_canvas(right, canvas, 1920).rect, Rect{1921, 10, 200, 100});
  PanePlacement centred_camera{Rect{910, 0, 100, 100},     0,     0,    LayoutSource::camera,
                               PanePlacementRole::Overlay, false, false};
  // Exactly centred, the camera goes right, whereas the centred screen in the movement test goes
  // left. Its shadow needs another 13.5 pixels to be out of sight as well.
  expect_rect(PanePlacement::off_canvas(centred_camera, canvas, 1920).rect, Rect{1920 + 1 + 13.5, 0, 100, 100});
  PanePlacement left{Rect{300, 0, -200, 100}, 0, 0, LayoutSource::screen, PanePlacementRole::Base, false, false};
  // The pane covers 100 to 300, so it goes left; the result has a positive width and ends at -1.
  expect_rect(PanePlacement::off_canvas(left, canvas, 1920).rect, Rect{-201, 0, 200, 100});
  PanePlacement null{image::kNullRect, 0, 0, LayoutSource::screen, PanePlacementRole::Base, false, false};
  // A null rectangle must stay null instead of turning into a box with a real place.
  EXPECT_TRUE(image::is_null(PanePlacement::off_canvas(null, canvas, 1920).rect));
}

TEST(LayoutResolver, PaneBoxes) {
  const LookGeometry g = canvas_1920();
  // An unframed bubble has no fixed area, so there is no box even though the camera is in the
  // arrangement.
  EXPECT_EQ(layout_resolver::pane_box(with_bubble(LayoutSource::screen), LayoutSource::camera, g), std::nullopt);
  EXPECT_EQ(layout_resolver::pane_box(with_bubble(LayoutSource::screen), LayoutSource::screen, g),
            (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(layout_resolver::pane_box(only(LayoutSource::screen), LayoutSource::visual, g), std::nullopt);
}

}  // namespace
}  // namespace corvelin
