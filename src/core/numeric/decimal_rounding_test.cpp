/*
 * Checks the rounding helper on exact halves, a large place count and NaN.
 */
#include "core/numeric/decimal_rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvelin {
namespace {

// 0.40625 times 10^4 is exactly 4062.5, a true half, giving 4063 and so 0.4063; 20 places are cut
// to 9.
TEST(DecimalRounding, HalvesAwayFromZero) {
  struct Case {
    double x;
    int decimals;
    double rounded;
  } cases[] = {
      {2.5, 0, 3},        {-2.5, 0, -3}, {0.40625, 4, 0.4063},         {200.6666, 2, 200.67},
      {-0.125, 2, -0.13}, {7, 6, 7},     {1.23456789, 20, 1.23456789},
  };
  for (const Case& c : cases) EXPECT_EQ(rounded_to_decimals(c.x, c.decimals), c.rounded) << c.x;
  EXPECT_TRUE(std::isnan(rounded_to_decimals(std::nan(""), 2)));
}

}  // namespace
}  // namespace corvelin
