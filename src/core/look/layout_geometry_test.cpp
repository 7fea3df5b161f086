/*
 * Checks pane placement, split shares, source listing and the cut to available sources against
 * worked-out numbers. The rectangle tests mostly use a 1920 by 1080 content and compare within
 * 1e-9, while the arrangement tests compare whole values exactly. Small builders fill in the
 * fields a case cares about and leave the others at their defaults, so changing a default in the
 * layout types can move the expected results here.
 */
#include "core/look/layout_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvelin {
namespace {

constexpr double kGeometryNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGeometryInf = std::numeric_limits<double>::infinity();
// The shorter side is 1080, so a margin of 0.04 means 43.2 in the expected values below.
const Rect kContent{0, 0, 1920, 1080};

// A NaN in the result fails too, because its difference from the wanted value is not within the
// tolerance. The label tells which table row failed.
void expect_near(const Rect& got, const Rect& want, const char* label) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << label;
  EXPECT_NEAR(got.y, want.y, 1e-9) << label;
  EXPECT_NEAR(got.width, want.width, 1e-9) << label;
  EXPECT_NEAR(got.height, want.height, 1e-9) << label;
}

// Leaves `freeCenter` absent and `fit` at its default; tests that need a free centre set it
// afterwards.
LayoutFrame frame(double w, double h, double margin, LayoutAnchor anchor, LayoutShape shape = LayoutShape::rounded,
                  std::optional<double> aspect = std::nullopt) {
  LayoutFrame f;
  f.width = w;
  f.height = h;
  f.margin = margin;
  f.anchor = anchor;
  f.shape = shape;
  f.aspectRatio = aspect;
  return f;
}

TEST(LayoutGeometry, FrameRect) {
  LayoutFrame free_frame = frame(0.3, 0.3, 0, LayoutAnchor::center);
  free_frame.freeCenter = Point{0.95, 0.5};
  // The y is good and only the x is NaN, which shows that half a centre is not used. The topLeft
  // anchor makes the fallback visible, as a centred pane would start at 480, 270.
  LayoutFrame nan_center = frame(0.5, 0.5, 0, LayoutAnchor::topLeft);
  nan_center.freeCenter = Point{kGeometryNaN, 0.5};
  struct Case {
    const char* label;
    LayoutFrame frame;
    Rect content;
    Rect expected;
  };
  // Expected values follow the steps in `rect`. The bottomRight circle starts as a 537.6 by 302.4
  // box, becomes a 302.4 square and lands at x = 1920 - 302.4 - 43.2 = 1574.4. The offset content
  // has a shorter side of 100 and so a margin of 10, giving x = 100 + 200 - 100 - 10 = 190. In the
  // smallest-pane row, width 0 becomes 0.05 (96), the NaN height becomes the whole side less two
  // margins, and the NaN margin becomes 0.04.
  const Case cases[] = {
      {"default", LayoutFrame{}, kContent, {0, 0, 1920, 1080}},
      {"circle bottomRight",
       frame(0.28, 0.28, 0.04, LayoutAnchor::bottomRight, LayoutShape::circle),
       kContent,
       {1574.4, 734.4, 302.4, 302.4}},
      {"centerLeft", frame(0.54, 0.62, 0.04, LayoutAnchor::centerLeft), kContent, {43.2, 205.2, 1036.8, 669.6}},
      {"portrait aspect",
       frame(0.32, 0.45, 0.04, LayoutAnchor::bottomRight, LayoutShape::rounded, 0.5625),
       kContent,
       {1603.425, 550.8, 273.375, 486}},
      {"wide aspect shrinks the height",
       frame(0.5, 0.5, 0, LayoutAnchor::topLeft, LayoutShape::rounded, 4),
       kContent,
       {0, 0, 960, 240}},
      {"card", frame(0.84, 0.84, 0.04, LayoutAnchor::center), kContent, {153.6, 86.4, 1612.8, 907.2}},
      {"free centre kept inside", free_frame, kContent, {1344, 378, 576, 324}},
      {"free centre not finite: anchor", nan_center, kContent, {0, 0, 960, 540}},
      {"offset content", frame(0.5, 0.5, 0.1, LayoutAnchor::bottomRight), {100, 50, 200, 100}, {190, 90, 100, 50}},
      {"margin eats the room", frame(1, 1, 0.45, LayoutAnchor::topLeft), {0, 0, 100, 10}, {4.5, 4.5, 91, 1}},
      {"width 0 gives the smallest pane",
       frame(0, kGeometryNaN, kGeometryNaN, LayoutAnchor::topRight),
       kContent,
       {1920 - 96 - 43.2, 43.2, 96, 1080 - 86.4}},
      {"no width", LayoutFrame{}, {0, 0, 0, 1080}, {0, 0, 0, 0}},
      {"negative height", LayoutFrame{}, {10, 10, 100, -5}, {0, 0, 0, 0}},
      {"content not finite", LayoutFrame{}, {0, 0, kGeometryInf, 1080}, {0, 0, 0, 0}},
      {"content NaN", LayoutFrame{}, {kGeometryNaN, 0, 100, 100}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) expect_near(rect(c.frame, c.content), c.expected, c.label);
}

TEST(LayoutGeometry, SplitRects) {
  LayoutSplit horizontal;
  // The names bound here are assigned again through `std::tie` for each later split.
  auto [first, second] = rects(horizontal, kContent);
  expect_near(first, {0, 0, 1166.592, 1080}, "horizontal first");
  expect_near(second, {1204.992, 0, 715.008, 1080}, "horizontal second");

  LayoutSplit vertical;
  vertical.axis = LayoutSplitAxis::vertical;
  // The gap is now a share of the height: 0.02 of 1080 is 21.6, the room is 1058.4, and 0.55 of it
  // is 582.12. The second pane starts at 582.12 + 21.6 = 603.72.
  vertical.ratio = 0.55;
  std::tie(first, second) = rects(vertical, kContent);
  expect_near(first, {0, 0, 1920, 582.12}, "vertical first");
  expect_near(second, {0, 603.72, 1920, 476.28}, "vertical second");

  // Out-of-range values are drawn clamped: a ratio of 0.95 as 0.8.
  LayoutSplit wide;
  wide.ratio = 0.95;
  // No gap, so the room is the full 1920 and the expected widths show the clamped ratio alone.
  wide.gap = 0;
  std::tie(first, second) = rects(wide, kContent);
  expect_near(first, {0, 0, 1536, 1080}, "clamped first");
  expect_near(second, {1536, 0, 384, 1080}, "clamped second");

  // A pane with its own frame is placed in the whole content; the other keeps its share.
  LayoutSplit framed;
  framed.secondFrame = frame(0.28, 0.28, 0.04, LayoutAnchor::bottomRight, LayoutShape::circle);
  std::tie(first, second) = rects(framed, kContent);
  expect_near(first, {0, 0, 1166.592, 1080}, "framed first");
  expect_near(second, {1574.4, 734.4, 302.4, 302.4}, "framed second");
}

// Ratio, gap and axis keep their defaults, and neither pane has a frame.
LayoutSplit split_of(LayoutSource a, LayoutSource b) {
  LayoutSplit s;
  s.first = a;
  s.second = b;
  return s;
}

// The second argument is only the overlay's source; the overlay gets a default bubble and no
// frame. Passing none leaves the overlay absent.
LayoutArrangement arrangement(std::optional<LayoutSource> base, std::optional<LayoutSource> overlay,
                              std::optional<LayoutSplit> split = std::nullopt) {
  LayoutArrangement a;
  a.base = base;
  if (overlay) a.overlay = LayoutOverlay{*overlay, LayoutBubble{}, std::nullopt};
  a.split = split;
  return a;
}

TEST(LayoutGeometry, Sources) {
  using S = LayoutSource;
  using V = std::vector<LayoutSource>;
  // In turn: the fixed order wins over base before overlay, a source used twice is listed once, a
  // split hides the base and overlay stored with it, and an empty arrangement lists nothing.
  EXPECT_EQ(sources(arrangement(S::visual, S::screen)), (V{S::screen, S::visual}));
  EXPECT_EQ(sources(arrangement(S::camera, S::camera)), (V{S::camera}));
  EXPECT_EQ(sources(arrangement(S::visual, S::visual, split_of(S::camera, S::screen))), (V{S::screen, S::camera}));
  EXPECT_EQ(sources(arrangement(std::nullopt, std::nullopt)), V{});
}

TEST(LayoutGeometry, Available) {
  using S = LayoutSource;
  const AvailableSources all{true, true, true};
  const AvailableSources screen_only{true, false, false};
  const AvailableSources camera_only{false, true, false};
  const AvailableSources screen_camera{true, true, false};
  const AvailableSources none{};

  LayoutArrangement framed_screen = arrangement(S::screen, S::camera);
  // Shows that losing the overlay leaves the base's frame in place, unlike losing the base, which
  // discards it.
  framed_screen.baseFrame = frame(0.8, 0.8, 0.04, LayoutAnchor::center);

  struct Case {
    const char* label;
    LayoutArrangement in;
    AvailableSources av;
    LayoutArrangement expected;
  };
  // Comparison is exact and `available` sanitises its input, so these rows need values that
  // sanitising leaves unchanged. The visual base and overlay in the second row must not leak into
  // the result once the split is cut to the screen.
  const Case cases[] = {
      {"split kept", arrangement(std::nullopt, std::nullopt, split_of(S::screen, S::camera)), all,
       arrangement(std::nullopt, std::nullopt, split_of(S::screen, S::camera))},
      {"split without camera", arrangement(S::visual, S::visual, split_of(S::screen, S::camera)), screen_only,
       arrangement(S::screen, std::nullopt)},
      {"split without its first", arrangement(std::nullopt, std::nullopt, split_of(S::screen, S::camera)), camera_only,
       arrangement(S::camera, std::nullopt)},
      {"split with neither", arrangement(std::nullopt, std::nullopt, split_of(S::visual, S::camera)), screen_only,
       arrangement(std::nullopt, std::nullopt)},
      {"overlay dropped, frame kept", framed_screen, screen_only,
       [&] {
         LayoutArrangement a = framed_screen;
         a.overlay.reset();
         return a;
       }()},
      {"missing base takes the overlay's source", arrangement(S::camera, S::screen), screen_only,
       arrangement(S::screen, std::nullopt)},
      {"missing visual base falls back to the screen", arrangement(S::visual, std::nullopt), screen_camera,
       arrangement(S::screen, std::nullopt)},
      {"then to the camera", arrangement(S::visual, S::visual), camera_only, arrangement(S::camera, std::nullopt)},
      {"nothing available", arrangement(S::screen, S::camera), none, arrangement(std::nullopt, std::nullopt)},
      {"no base keeps an available overlay", arrangement(std::nullopt, S::camera), camera_only,
       arrangement(std::nullopt, S::camera)},
  };
  for (const Case& c : cases) EXPECT_EQ(available(c.in, c.av), c.expected) << c.label;

  // The result is sanitised.
  LayoutArrangement wild = arrangement(S::screen, std::nullopt);
  // Too large, not finite and negative, one of each. Comparing with `sanitized` avoids fixing the
  // repaired numbers here, and a NaN left in the height would still fail, since NaN does not equal
  // itself.
  wild.baseFrame = frame(7, kGeometryNaN, -1, LayoutAnchor::center);
  EXPECT_EQ(available(wild, all).baseFrame, wild.baseFrame->sanitized());
}

}  // namespace
}  // namespace corvelin
