/*
 * Checks both number repairs against one table of ordinary, out-of-range and non-finite values.
 */
#include "format/values/clamped_numbers.h"

#include <limits>

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

constexpr double kClampNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kClampInf = std::numeric_limits<double>::infinity();

TEST(ClampedNumbers, Table) {
  struct Case {
    double v;
    double clamped;  // into [0.1, 0.9], 0.5 when not finite
    double non_negative;
  };
  // 2 clamps to 0.9 but passes the non-negative check unchanged. -0.0 passes it too, since -0.0 >=
  // 0 holds, and the comparison can't tell it from 0.
  const Case cases[] = {
      {0.3, 0.3, 0.3},   {0.05, 0.1, 0.05},   {2, 0.9, 2},         {-1, 0.1, 0},
      {-0.0, 0.1, -0.0}, {kClampNaN, 0.5, 0}, {kClampInf, 0.5, 0}, {-kClampInf, 0.5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clamped_or(c.v, 0.1, 0.9, 0.5), c.clamped) << c.v;
    EXPECT_EQ(non_negative_or_zero(c.v), c.non_negative) << c.v;
  }
}

}  // namespace
}  // namespace corvelin::format
