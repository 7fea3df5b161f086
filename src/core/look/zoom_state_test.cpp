/*
 * Checks which part of the source ZoomState::window shows, first for ordinary zooms and then for
 * input that is zero, negative, infinite or NaN. Ordinary cases compare against pixel rectangles
 * worked out by hand for a 1920 by 1080 source. The odd ones use a source of size 1 and expect
 * either the bounds unchanged or a finite window inside them.
 */
#include "core/look/zoom_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvelin {
namespace {

constexpr double kZoomStateNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZoomStateInf = std::numeric_limits<double>::infinity();

// Fills ZoomState by position, so the arguments must follow the order of its fields.
ZoomState zoom(std::optional<double> level, std::optional<Point> center, std::optional<Rect> rect, double amount) {
  return ZoomState{level, center, rect, amount, LayoutSource::screen};
}

void expect_rect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.width, want.width, 1e-9) << what;
  EXPECT_NEAR(got.height, want.height, 1e-9) << what;
}

TEST(ZoomState, Window) {
  const Rect full{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    ZoomState state;
    Rect bounds;
    Rect window;
  };
  // In the first case the centre is at 0.9 * 1920 = 1728 and the window is 960 wide, so it would
  // start at 1248; it is held at 1920 - 960 = 960. Half way into 3x gives (3 - 1) * 0.5 + 1 = 2x.
  // The 0.3 by 0.2 rectangle takes the smaller of 1 / 0.3 and 1 / 0.2, so the window is 576 by 324
  // around (480, 216).
  const Case cases[] = {
      {"pushed back inside the right edge", zoom(2, Point{0.9, 0.5}, {}, 1), full, {960, 270, 960, 540}},
      {"defaults: 1.5x in the middle", zoom({}, {}, {}, 1), full, {320, 180, 1280, 720}},
      {"half way in", zoom(3, {}, {}, 0.5), full, {480, 270, 960, 540}},
      {"amount 0", zoom(2, {}, {}, 0), full, full},
      {"level 1", zoom(1, {}, {}, 1), full, full},
      {"level below 1", zoom(0.5, {}, {}, 1), full, full},
      {"level above 4 clamps", zoom(9, {}, {}, 1), full, {720, 405, 480, 270}},
      {"centre outside clamps to the corner", zoom(2, Point{-3, 7}, {}, 1), full, {0, 540, 960, 540}},
      {"rect of a quarter", zoom({}, {}, Rect{0.25, 0.25, 0.5, 0.5}, 1), full, {480, 270, 960, 540}},
      {"rect wider than tall keeps all of it", zoom({}, {}, Rect{0.1, 0.1, 0.3, 0.2}, 1), full, {192, 54, 576, 324}},
      {"rect ignores level and centre",
       zoom(4, Point{0, 0}, Rect{0.25, 0.25, 0.5, 0.5}, 1),
       full,
       {480, 270, 960, 540}},
      // A cropped pane: the window stays inside the bounds, not just the source.
      {"inside cropped bounds", zoom(2, Point{0.05, 0.5}, {}, 1), {200, 0, 1000, 1080}, {200, 270, 500, 540}},
  };
  // The source size stays 1920 by 1080 even for the cropped bounds, because centres are fractions
  // of the whole source.
  for (const Case& c : cases) expect_rect(c.state.window(c.bounds, 1920, 1080), c.window, c.what);
}

TEST(ZoomState, OddInputGivesTheBoundsOrAFiniteWindow) {
  const Rect full{0, 0, 1, 1};
  const ZoomState zoomed = zoom(2, {}, {}, 1);
  // Exact equality fits here, since these calls return the bounds themselves without any
  // arithmetic.
  EXPECT_EQ(zoomed.window(Rect{0, 0, 0, 1}, 1, 1), (Rect{0, 0, 0, 1}));
  EXPECT_EQ(zoomed.window(full, 0, 1), full);
  EXPECT_EQ(zoomed.window(full, 1, -1), full);
  EXPECT_EQ(zoomed.window(full, kZoomStateNaN, 1), full);
  EXPECT_EQ(zoomed.window(full, 1, kZoomStateInf), full);
  // A NaN level counts as 1 and a NaN amount as 0; both give a magnification of 1, which returns
  // the bounds.
  EXPECT_EQ(zoom(kZoomStateNaN, {}, {}, 1).window(full, 1, 1), full);
  EXPECT_EQ(zoom(2, {}, {}, kZoomStateNaN).window(full, 1, 1), full);

  // These still zoom. A NaN centre falls back to the middle, an infinite one is held at an edge,
  // and the rectangle of height -1 asks for a huge zoom that is cut to 4x.
  const ZoomState odd[] = {
      zoom(2, Point{kZoomStateNaN, kZoomStateInf}, {}, 1),
      zoom({}, {}, Rect{kZoomStateNaN, 0, 0.5, 0.5}, 1),
      zoom({}, {}, Rect{kZoomStateInf, -kZoomStateInf, 0.5, 0.5}, 1),
      zoom({}, {}, Rect{0, 0, 0, -1}, 1),
  };
  for (const ZoomState& s : odd) {
    const Rect w = s.window(full, 1, 1);
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.width) && std::isfinite(w.height));
    EXPECT_GE(w.x, 0);
    EXPECT_GE(w.y, 0);
    // The small allowance covers rounding when position and size are added.
    EXPECT_LE(w.x + w.width, 1 + 1e-12);
    EXPECT_LE(w.y + w.height, 1 + 1e-12);
  }
}

}  // namespace
}  // namespace corvelin
