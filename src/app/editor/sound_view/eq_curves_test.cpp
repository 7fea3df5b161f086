/*
 * Checks the preset curves at chosen positions, the places where two of them are lowest, and the
 * points sampled for a thumbnail. Unknown and empty preset values are expected to give the flat
 * curve.
 */
#include "app/editor/sound_view/eq_curves.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::editor::sound_view {
namespace {

// The lowest point (the biggest boost) of a curve over a fine grid.
std::pair<float, float> lowest(EqCurve curve) {
  std::pair<float, float> best{0, curve(0)};
  for (int i = 1; i <= 1000; ++i) {
    const float x = static_cast<float>(i) / 1000;
    // The strict comparison keeps the leftmost of equal values.
    if (curve(x) < best.second) best = {x, curve(x)};
  }
  return best;
}

TEST(EqCurves, EachPresetHasItsShape) {
  struct Case {
    const char* preset;
    float x;
    float y;
  };
  const std::vector<Case> cases = {
      {"clear", 0, 0.8f},  {"clear", 1, 0.32f},    {"clear", 0.5f, 0.5f},        {"warm", 0.2f, 0.32f},
      {"warm", 1, 0.65f},  {"broadcast", 0, 0.8f}, {"thinMicFix", 0.18f, 0.25f}, {"off", 0.3f, 0.5f},
      {"bright", 0, 0.5f}, {"", 1, 0.5f},
  };
  // The tolerance leaves room for the tails of the bells: at x = 0 broadcast is about 0.0002 under
  // 0.8.
  for (const Case& c : cases) EXPECT_NEAR(eq_curve(c.preset)(c.x), c.y, 0.005f) << c.preset << " at " << c.x;

  const auto [x, y] = lowest(eq_curve("thinMicFix"));
  EXPECT_NEAR(x, 0.18f, 0.001f);
  EXPECT_NEAR(y, 0.25f, 0.0001f);
  EXPECT_NEAR(lowest(eq_curve("warm")).first, 0.2f, 0.01f) << "warm dips near 0.2";
}

TEST(EqCurves, TheThumbnailSamplesTwentyFivePointsAcrossItsBounds) {
  // The box runs from 10 to 58 across and 20 to 42 down, so its midline is y = 20 + 22 * 0.5 = 31
  // and point 12 is at x = 34.
  const ui::Bounds bounds{{10, 20}, {48, 22}};
  const std::vector<ui::Point> flat = eq_points(eq_curve("off"), bounds);
  ASSERT_EQ(flat.size(), 25u);
  EXPECT_EQ(flat.front(), (ui::Point{10, 31}));
  EXPECT_EQ(flat[12], (ui::Point{34, 31}));
  EXPECT_EQ(flat.back(), (ui::Point{58, 31})) << "a flat curve lies on the midline";
  const std::vector<ui::Point> clear = eq_points(eq_curve("clear"), bounds);
  EXPECT_NEAR(clear.front().y, 20 + 22 * 0.8f, 1e-4f);

  EXPECT_EQ(eq_label("thinMicFix", "Thin mic fix"), "Thin mic");
  EXPECT_EQ(eq_label("warm", "Warm"), "Warm");
}

}  // namespace
}  // namespace corvelin::app::editor::sound_view
