/*
 * Checks the names and keys of the three wheels and the geometry between hues, puck positions and
 * RGB pushes. Several cases go out with puck and come back through hue_and_amount or
 * hue_wheel_angle, so the two directions must stay exact inverses. Angles wrap at 360, which is
 * why some comparisons measure distance around the circle.
 */
#include "core/params/colour_wheels.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using namespace colour_wheels;

// The measured direction of a puck, independent of its radius. atan2 gives -180 to 180, so the
// result is reduced to match the 0 to 360 table.
double angle_of(Point p) { return reduced_degrees(std::atan2(p.y, p.x) * 180.0 / std::numbers::pi); }

TEST(Wheel, NamesAndKeys) {
  EXPECT_EQ(wheel_name(Wheel::highlights), "Highlights");
  EXPECT_EQ(wheel_keys(Wheel::midtones),
            (std::array<std::string, 3>{"midtonesHue", "midtonesAmount", "midtonesBrightness"}));
  EXPECT_EQ(wheel_hue_key(Wheel::shadows), "shadowsHue");
  EXPECT_EQ(wheel_brightness_key(Wheel::highlights), "highlightsBrightness");
}

TEST(ColourWheels, ReducedDegrees) {
  const std::pair<double, double> cases[] = {
      {0, 0},
      {360, 0},
      {725, 5},
      {-60, 300},
      {-720, 0},
      {359.5, 359.5},
      {std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0},
      {-1e-20, 0},  // 360 after rounding would leave the range
  };
  for (auto [in, out] : cases) EXPECT_EQ(reduced_degrees(in), out) << in;
}

TEST(ColourWheels, PrimaryAndSecondaryHuesSitAtTheirWheelAngles) {
  // Opposite hues sit 180 degrees apart on the wheel, as 0 and 180 do at 102.9062 and 282.9062,
  // though the steps between neighbours differ. The angles carry four decimals, hence the 5e-5
  // tolerance.
  const std::pair<double, double> cases[] = {{0, 102.9062},   {60, 174.7610},  {120, 229.6796},
                                             {180, 282.9062}, {240, 354.7610}, {300, 49.6796}};
  for (auto [hue, angle] : cases) {
    EXPECT_NEAR(angle_of(puck(hue, 100)), angle, 5e-5) << hue;
    // The drawn wheel shows the same hue back at that angle.
    EXPECT_NEAR(hue_wheel_angle(angle_of(puck(hue, 100))), hue, 1e-9) << hue;
  }
  EXPECT_NEAR(hue_wheel_angle(102.9062), 0, 1e-3);
  EXPECT_NEAR(hue_wheel_angle(282.9062), 180, 1e-3);
}

TEST(ColourWheels, PuckPositions) {
  const Point p = puck(0, 50);
  EXPECT_NEAR(p.x, -0.1117, 5e-5);
  EXPECT_NEAR(p.y, 0.4874, 5e-5);
  EXPECT_EQ(puck(0, 0), (Point{0, 0}));
  // Exact equality holds because the hue is reduced before any trigonometry, so 360 and 0, or -60
  // and 300, feed the same double into it.
  EXPECT_EQ(puck(360, 50), puck(0, 50));
  EXPECT_EQ(puck(-60, 100), puck(300, 100));
  // The amount is not clamped.
  EXPECT_NEAR(std::hypot(puck(45, 150).x, puck(45, 150).y), 1.5, 1e-12);
  EXPECT_EQ(puck(std::nan(""), 100), puck(0, 100));
}

TEST(ColourWheels, HueAndAmountOfAPuck) {
  const HueAndAmount red = hue_and_amount(-0.1117, 0.4874, 200);
  // A red found slightly off may read as 359.995 instead of 0.005, so the shorter way round is
  // taken.
  EXPECT_LT(std::min(red.hue, 360 - red.hue), 0.01);
  EXPECT_NEAR(red.amount, 50, 0.01);
  EXPECT_EQ(hue_and_amount(0, 0, 200), (HueAndAmount{200, 0}));
  // The radius of (3, 4) is 5 and is capped at the rim, giving 100.
  EXPECT_EQ(hue_and_amount(3, 4, 0).amount, 100);
  EXPECT_EQ(hue_and_amount(std::nan(""), 0, 30), (HueAndAmount{30, 0}));
  // Round trips over the circle.
  for (double hue = 0; hue < 360; hue += 7.5) {
    const Point p = puck(hue, 40);
    // The current hue of -1 would show up in the result if a puck were mistaken for the centre.
    const HueAndAmount back = hue_and_amount(p.x, p.y, -1);
    // std::remainder folds the difference into -180 to 180, so 359.999 against 0 counts as close.
    EXPECT_NEAR(std::remainder(back.hue - hue, 360.0), 0, 1e-9) << hue;
    EXPECT_NEAR(back.amount, 40, 1e-9) << hue;
  }
}

TEST(ColourWheels, DirectionKeepsLuma) {
  const RGBPush red = direction_hue(0);
  EXPECT_NEAR(red.r, 1.5350, 5e-5);
  EXPECT_NEAR(red.g, -0.4145, 5e-5);
  EXPECT_NEAR(red.b, -0.4145, 5e-5);
  // Starting below 0 and running past 360 takes the wrap-around on both sides into the check.
  for (double hue = -90; hue < 450; hue += 11) {
    const RGBPush d = direction_hue(hue);
    EXPECT_NEAR(0.2126 * d.r + 0.7152 * d.g + 0.0722 * d.b, 0, 1e-12) << hue;
  }
}

}  // namespace
}  // namespace corvelin
