/*
 * Checks the glyph's geometry through save_glyph_strokes alone, so no window or painter is needed.
 * Counts, colours and opacities are compared exactly, points within a small tolerance, around one
 * fixed centre.
 */
#include "app/editor/widgets/save_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvelin::app::editor {
namespace {

// With the radius of 5.5 the ring's top is (20, 4.5), its right (25.5, 10) and its bottom (20,
// 15.5).
constexpr ui::Point kCentre{20, 10};

void expect_near(ui::Point got, ui::Point expected, const char* what) {
  // The tolerance takes up float rounding: the sine of a float π, for one, is not exactly 0.
  EXPECT_NEAR(got.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(got.y, expected.y, 1e-4) << what;
}

TEST(SaveGlyph, SavingTurnsAQuarterArcOverTheFaintRing) {
  const auto strokes = save_glyph_strokes(kSaving, 0.25f, kCentre);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].points.size(), 17u);
  EXPECT_EQ(strokes[0].opacity, 0.25f);
  expect_near(strokes[0].points.front(), {20, 4.5f}, "the ring starts straight up");
  // A quarter of a turn on: the arc runs from the right (3 o'clock) to the bottom.
  expect_near(strokes[1].points.front(), {25.5f, 10}, "arc start");
  expect_near(strokes[1].points.back(), {20, 15.5f}, "arc end");
  EXPECT_EQ(strokes[1].colour, 0xA1A1A1u);
}

TEST(SaveGlyph, JustSavedShrinksTheSpinnerWhileTheTickDraws) {
  // The centre plus the tick's three offsets, so A is (20 - 4, 10 + 0.2).
  const ui::Point a{16, 10.2f}, b{18.8f, 13}, c{24.2f, 6.8f};
  {
    const auto strokes = save_glyph_strokes(kJustSaved, 0.5f, kCentre);
    ASSERT_EQ(strokes.size(), 2u);
    // Sweep π/4 at opacity 0.5.
    EXPECT_EQ(strokes[0].opacity, 0.5f);
    const float q = std::numbers::pi_v<float> / 4;
    expect_near(strokes[0].points.back(), {20 + 5.5f * std::sin(q), 10 - 5.5f * std::cos(q)}, "sweep end");
    // The first stroke of the tick whole, nothing of the second.
    ASSERT_EQ(strokes[1].points.size(), 2u);
    expect_near(strokes[1].points[0], a, "A");
    expect_near(strokes[1].points[1], b, "B");
    EXPECT_EQ(strokes[1].colour, 0x2FD17Au);
  }
  {
    const auto strokes = save_glyph_strokes(kJustSaved, 1.0f, kCentre);
    // The sweep is 0 here, under the 0.05 limit, so the tick moves up to index 0.
    ASSERT_EQ(strokes.size(), 1u);  // no arc left
    ASSERT_EQ(strokes[0].points.size(), 3u);
    expect_near(strokes[0].points[2], c, "C");
  }
  {
    const auto strokes = save_glyph_strokes(kJustSaved, 0.25f, kCentre);
    // The tick is painted last, hence back(). At 0.25 the first leg is half done: (16 + 18.8) / 2
    // = 17.4 and (10.2 + 13) / 2 = 11.6.
    expect_near(strokes.back().points.back(), {17.4f, 11.6f}, "half way from A to B");
  }
}

TEST(SaveGlyph, SavedFadesTheWholeTickAndOtherPhasesDrawNothing) {
  const auto saved = save_glyph_strokes(kSaved, 0.4f, kCentre);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].points.size(), 3u);
  EXPECT_EQ(saved[0].opacity, 0.4f);
  // 3 and -1 lie just outside the known phases on either side.
  EXPECT_TRUE(save_glyph_strokes(3, 0.5f, kCentre).empty());
  EXPECT_TRUE(save_glyph_strokes(-1, 0.5f, kCentre).empty());
}

TEST(SaveGlyph, ValuesOutsideTheRangeAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(save_glyph_strokes(kSaved, 7.0f, kCentre)[0].opacity, 1.0f);
  // A fully faded tick is still one stroke, so index 0 exists.
  EXPECT_EQ(save_glyph_strokes(kSaved, nan, kCentre)[0].opacity, 0.0f);
  // Exact equality holds because the clamped value goes through the very same arithmetic.
  EXPECT_EQ(save_glyph_strokes(kJustSaved, -3.0f, kCentre), save_glyph_strokes(kJustSaved, 0.0f, kCentre));
  EXPECT_EQ(save_glyph_strokes(kSaving, INFINITY, kCentre), save_glyph_strokes(kSaving, 1.0f, kCentre));
}

}  // namespace
}  // namespace corvelin::app::editor
