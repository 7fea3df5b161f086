#include "core/look/transform_showing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvelin {
namespace {

TEST(TransformShowing, FillsTheCanvasWithTheRectangleAndKeepsEdgesCovered) {
  struct Case {
    Rect rect;
    double sw, sh, cw, ch;
    double x, y, scale;
  };
  const Case cases[] = {
      // The middle quarter of a source of the canvas's shape: centred, twice as big.
      {{0.25, 0.25, 0.5, 0.5}, 1920, 1080, 1920, 1080, 0.5, 0.5, 2},
      // The top-left quarter: the picture's centre moves to the bottom-right corner.
      {{0, 0, 0.5, 0.5}, 1920, 1080, 1920, 1080, 1, 1, 2},
      // The whole source: no zoom.
      {{0, 0, 1, 1}, 1920, 1080, 1920, 1080, 0.5, 0.5, 1},
      // Never zoomed out below the fitted picture.
      {{0, 0, 1, 1}, 1000, 1000, 1920, 1080, 0.5, 0.5, 1},
      // A portrait source on a landscape canvas: the top half fills the height; the picture stays
      // narrower than the canvas, so x is left where the rectangle puts it, and y is held at the edge.
      {{0, 0, 1, 0.5}, 1080, 1920, 1920, 1080, 0.5, 1, 2},
      // The left half at full height cannot be zoomed (scale stays 1), and moving the picture right
      // would uncover the canvas's left edge: it stays centred.
      {{0, 0, 0.5, 1}, 1920, 1080, 1920, 1080, 0.5, 0.5, 1},
  };
  for (const Case& c : cases) {
    const Transform t = transform_showing(c.rect, c.sw, c.sh, c.cw, c.ch);
    EXPECT_NEAR(t.position.x, c.x, 1e-12) << c.rect.x << "," << c.rect.y << " " << c.rect.width;
    EXPECT_NEAR(t.position.y, c.y, 1e-12) << c.rect.x << "," << c.rect.y << " " << c.rect.height;
    EXPECT_NEAR(t.scale, c.scale, 1e-12);
    EXPECT_EQ(t.rotation, 0);
  }
}

TEST(TransformShowing, SizesWithoutAnAnswerGiveTheFittedTransform) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Rect quarter{0.25, 0.25, 0.5, 0.5};
  EXPECT_EQ(transform_showing(quarter, 0, 1080, 1920, 1080), Transform{});
  EXPECT_EQ(transform_showing(quarter, 1920, 1080, 0, 0), Transform{});
  EXPECT_EQ(transform_showing(quarter, 1920, -5, 1920, 1080), Transform{});
  EXPECT_EQ(transform_showing(quarter, nan, 1080, 1920, 1080), Transform{});
  // A rectangle so thin that the zoom overflows.
  const Transform t = transform_showing({0, 0, 1e-320, 1e-320}, 1920, 1080, 1920, 1080);
  EXPECT_TRUE(std::isfinite(t.scale) && std::isfinite(t.position.x) && std::isfinite(t.position.y));
}

}  // namespace
}  // namespace corvelin
