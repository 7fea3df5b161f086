/*
 * Checks the peak and energy functions where a loop over lanes could go wrong: the leftover tail,
 * empty input and values that are not numbers.
 */
#include "media/sound/dsp/magnitude.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::dsp {
namespace {

TEST(MaxMagnitude, PassesOverValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Index 36 falls in the tail for both types: doubles go 4 at a time up to 36, floats 8 at a time
  // up to 32.
  std::vector<double> long_run(37, 0.25);
  long_run[36] = -0.5;  // past the last whole group of lanes
  const struct {
    std::vector<double> values;
    double largest;
  } cases[] = {
      {{}, 0.0}, {{-3, 2}, 3.0}, {{nan, -1, nan}, 1.0}, {{nan}, 0.0}, {{1, -inf, nan}, inf}, {long_run, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(max_magnitude(c.values), c.largest);
    // The finite case values are exact in float, so exact comparison still holds.
    const std::vector<float> floats(c.values.begin(), c.values.end());
    EXPECT_EQ(max_magnitude(floats), static_cast<float>(c.largest));
  }
  EXPECT_EQ(larger(1.0, nan), 1.0);
  EXPECT_EQ(larger(1.0, 2.0), 2.0);
}

TEST(SumOfSquares, AddsEveryValueIncludingTheTail) {
  std::vector<float> values(19, 0.5f);  // two whole groups of lanes and three over
  values[18] = -2.0f;
  EXPECT_DOUBLE_EQ(sum_of_squares(values), 18 * 0.25 + 4.0);
  EXPECT_EQ(sum_of_squares(std::span<const float>()), 0.0);
}

}  // namespace
}  // namespace corvelin::dsp
