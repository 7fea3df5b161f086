#include "media/render/geometry/layer_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

namespace corvelin {
namespace {

void expect_affine_near(const image::Affine& got, const image::Affine& want) {
  EXPECT_NEAR(got.a, want.a, 1e-9);
  EXPECT_NEAR(got.b, want.b, 1e-9);
  EXPECT_NEAR(got.c, want.c, 1e-9);
  EXPECT_NEAR(got.d, want.d, 1e-9);
  EXPECT_NEAR(got.tx, want.tx, 1e-9);
  EXPECT_NEAR(got.ty, want.ty, 1e-9);
}

Point apply(const image::Affine& t, double x, double y) { return {t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty}; }

TEST(LayerMath, PlacementFitsCentresAndTurnsClockwise) {
  // A landscape picture fitted into a portrait canvas: scaled to the width, centred vertically.
  const image::Affine fitted = layer_math::placement(Transform{}, true, 1920, 1080, 1080, 1920);
  expect_affine_near(fitted, {0.5625, 0, 0, 0.5625, 0, 656.25});

  // A source without a width has nothing to fit: the zero map, translated to the position.
  Transform off_centre;
  off_centre.position = {0.25, 0.75};
  expect_affine_near(layer_math::placement(off_centre, true, 0, 1080, 1000, 800), {0, 0, 0, 0, 250, 600});

  // Without fit a picture keeps its pixel size.
  Transform doubled;
  doubled.scale = 2;
  expect_affine_near(layer_math::placement(doubled, false, 100, 50, 1000, 800), {2, 0, 0, 2, 400, 350});

  // A quarter turn (y down): the source's top-left corner lands right of and above the centre.
  Transform turned;
  turned.rotation = 90;
  const image::Affine quarter = layer_math::placement(turned, false, 100, 50, 1000, 800);
  const Point corner = apply(quarter, 0, 0);
  EXPECT_NEAR(corner.x, 525, 1e-9);
  EXPECT_NEAR(corner.y, 350, 1e-9);
  const Point centre = apply(quarter, 50, 25);
  EXPECT_NEAR(centre.x, 500, 1e-9);
  EXPECT_NEAR(centre.y, 400, 1e-9);
}

TEST(LayerMath, LayoutToImageSpaceFlipsBothEnds) {
  expect_affine_near(layer_math::core_image(image::Affine{}, 100, 400), {1, 0, 0, 1, 0, 300});
  // A placed picture: a layout point (x, y down) and its image-space twin map onto twin canvas points.
  Transform t;
  t.position = {0.3, 0.6};
  t.rotation = 30;
  t.scale = 0.8;
  const image::Affine layout = layer_math::placement(t, true, 640, 480, 1920, 1080);
  const image::Affine engine = layer_math::core_image(layout, 480, 1080);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{640.0, 0.0}, std::pair{123.0, 456.0}}) {
    const Point in_layout = apply(layout, x, y);
    const Point in_engine = apply(engine, x, 480 - y);
    EXPECT_NEAR(in_engine.x, in_layout.x, 1e-9);
    EXPECT_NEAR(in_engine.y, 1080 - in_layout.y, 1e-9);
  }
}

TEST(LayerMath, CropRectClampsAndNeverGoesNegative) {
  struct Case {
    Crop crop;
    Rect want;
  };
  const Case cases[] = {
      {{0.1, 0.2, 0.3, 0.4}, {10, 10, 60, 20}},
      {{0.6, 0, 0.6, 0}, {60, 0, 0, 50}},     // overlapping sides keep an empty rect at the near edge
      {{-1, -0.5, -2, -3}, {0, 0, 100, 50}},  // negative fractions count as nothing cut
      {{2, 0, 0, 0}, {100, 0, 0, 50}},        // beyond the picture: clamped to 1
      {{0, 0.7, 0, 0.7}, {0, 35, 100, 0}},
  };
  for (const Case& c : cases) {
    const Rect got = layer_math::crop_rect(c.crop, 100, 50);
    EXPECT_NEAR(got.x, c.want.x, 1e-12);
    EXPECT_NEAR(got.y, c.want.y, 1e-12);
    EXPECT_NEAR(got.width, c.want.width, 1e-12);
    EXPECT_NEAR(got.height, c.want.height, 1e-12);
  }
}

TEST(LayerMath, OrientationStartsAtOriginWithExactSize) {
  const layer_math::Oriented quarter = layer_math::orientation({0, 1, -1, 0, 1080, 0}, 1920, 1080);
  EXPECT_EQ(quarter.width, 1080);
  EXPECT_EQ(quarter.height, 1920);
  const Rect placed = image::applying(Rect{0, 0, 1920, 1080}, quarter.transform);
  EXPECT_NEAR(image::min_x(placed), 0, 1e-9);
  EXPECT_NEAR(image::min_y(placed), 0, 1e-9);

  // A turn that is only nearly a quarter still reports whole sizes.
  const double n = std::cos(std::numbers::pi / 2);  // about 6e-17, not 0
  const layer_math::Oriented near_quarter = layer_math::orientation({n, 1, -1, n, 0, 0}, 1920, 1080);
  EXPECT_EQ(near_quarter.width, 1080);
  EXPECT_EQ(near_quarter.height, 1920);

  // An upside-down track moves back by its whole size.
  const layer_math::Oriented flipped = layer_math::orientation({-1, 0, 0, -1, 0, 0}, 640, 480);
  expect_affine_near(flipped.transform, {-1, 0, 0, -1, 640, 480});
  EXPECT_EQ(flipped.width, 640);
  EXPECT_EQ(flipped.height, 480);
}

}  // namespace
}  // namespace corvelin
