#include "media/render/section_card/card_shapes.h"

#include <gtest/gtest.h>

namespace corvelin::section_card {
namespace {

using text::PathCommand;
using text::PathPoint;

TEST(CardShapes, PolygonTurnsCornersIntoPixelSpace) {
  const auto commands = polygon(100, {Point{0, 0}, Point{50, 0}, Point{60, 100}, Point{0.25, 80}});
  const std::vector<PathCommand> expected{
      PathCommand::move_to(PathPoint{0, 100}), PathCommand::line_to(PathPoint{50, 100}),
      PathCommand::line_to(PathPoint{60, 0}), PathCommand::line_to(PathPoint{0.25f, 20}), PathCommand::close()};
  EXPECT_EQ(commands, expected);
}

TEST(CardShapes, MaskCoverage) {
  // A square from (2, 2) to (6, 6) in upward coordinates on an 8 × 8 frame: rows 2 to 5 from the top.
  const auto square = mask(8, 8, {Point{2, 2}, Point{6, 2}, Point{6, 6}, Point{2, 6}});
  ASSERT_EQ(square.size(), 64u);
  for (std::size_t row = 0; row < 8; ++row)
    for (std::size_t col = 0; col < 8; ++col) {
      const bool inside = row >= 2 && row < 6 && col >= 2 && col < 6;
      EXPECT_FLOAT_EQ(square[row * 8 + col], inside ? 1.0f : 0.0f) << row << "," << col;
    }

  // The left half and a half-pixel edge: full, half, empty columns.
  const auto half = mask(4, 2, {Point{-10, -10}, Point{1.5, -10}, Point{1.5, 10}, Point{-10, 10}});
  for (std::size_t row = 0; row < 2; ++row) {
    EXPECT_FLOAT_EQ(half[row * 4 + 0], 1.0f);
    EXPECT_NEAR(half[row * 4 + 1], 0.5f, 1.0f / 255);
    EXPECT_FLOAT_EQ(half[row * 4 + 2], 0.0f);
    EXPECT_FLOAT_EQ(half[row * 4 + 3], 0.0f);
  }
  EXPECT_TRUE(mask(0, 0, {}).empty());
}

}  // namespace
}  // namespace corvelin::section_card
