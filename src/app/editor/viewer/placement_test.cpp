/*
 * Checks both placements against worked rectangles and against input that leaves nothing to place.
 * The sizes are chosen so that the results are exact in binary or within the tolerance of the
 * double comparison.
 */
#include "app/editor/viewer/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvelin::app::editor {
namespace {

ui::Bounds stage(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

TEST(PlacePicture, LetterboxesInsideTheMarginOrFillsItWhenItCannot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<ui::Bounds> stage;
    double width, height;
    PicturePlace expected;
  };
  // A 28 px stage loses 14 on each side, so its room is exactly 0 and the inset default comes
  // back. The 228 x 128 stage has a room of 200 x 100: a square picture scales to 100, leaving 100
  // across, so x is 50 + 14 = 64, and the origin of 5 does not enter.
  const Case cases[] = {
      {"4K in 1000 x 600", stage(0, 0, 1000, 600), 3840, 2160, {false, {14, 26.625, 972, 546.75}}},
      {"first build: no stage yet", std::nullopt, 1920, 1080, {}},
      {"stage of 28 px", stage(0, 0, 28, 28), 1920, 1080, {}},
      {"stage of 0", stage(0, 0, 0, 0), 1920, 1080, {}},
      {"tall picture centred across", stage(5, 5, 228, 128), 1, 1, {false, {64, 14, 100, 100}}},
      {"picture with a zero side", stage(0, 0, 1000, 600), 1920, 0, {}},
      {"picture of NaN", stage(0, 0, 1000, 600), nan, 1080, {}},
      {"8192 x 4320 in a 1340 stage", stage(0, 0, 1340, 860), 8192, 4320, {false, {14, 84.0625, 1312, 691.875}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PicturePlace got = place_picture(c.stage, c.width, c.height);
    EXPECT_EQ(got.inset, c.expected.inset);
    EXPECT_DOUBLE_EQ(got.rect.x, c.expected.rect.x);
    EXPECT_DOUBLE_EQ(got.rect.y, c.expected.rect.y);
    EXPECT_DOUBLE_EQ(got.rect.width, c.expected.rect.width);
    EXPECT_DOUBLE_EQ(got.rect.height, c.expected.rect.height);
  }
}

TEST(FitPicture, IsInWindowPixelsAndCollapsesToTheMarginCorner) {
  // Here the origin does count: 100 + 14 = 114 across, and 50 + 14 + 12.625 = 76.625 down.
  EXPECT_EQ(fit_picture(stage(100, 50, 1000, 600), 3840, 2160), (Rect{114, 76.625, 972, 546.75}));
  // Nothing to fit: 0 x 0 at the stage's origin plus 14, never NaN.
  EXPECT_EQ(fit_picture(stage(100, 50, 20, 600), 3840, 2160), (Rect{114, 64, 0, 0}));
  EXPECT_EQ(fit_picture(stage(100, 50, 1000, 600), 0, 2160), (Rect{114, 64, 0, 0}));
  const Rect nan = fit_picture(stage(0, 0, 1000, 600), std::numeric_limits<double>::quiet_NaN(), 1);
  EXPECT_FALSE(std::isnan(nan.width) || std::isnan(nan.x));
}

}  // namespace
}  // namespace corvelin::app::editor
