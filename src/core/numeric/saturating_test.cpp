/*
 * Checks that conversions and arithmetic stop at the ends of the integer range instead of
 * overflowing, with cases at the limits and just past them.
 */
#include "core/numeric/saturating.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Saturating, DoubleToInteger) {
  struct Case {
    double x;
    std::int64_t cast, rounded;
  };
  // The columns give what the two conversions return for x: 2.5 is cut to 2 but rounds to 3, and
  // -2.5 goes to -2 and -3.
  const Case cases[] = {
      {0.0, 0, 0},
      {2.5, 2, 3},
      {-2.5, -2, -3},
      {-0.4, 0, 0},
      {std::nan(""), 0, 0},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {9223372036854775808.0, kMax, kMax},                                // 2^63, one past the range
      {9223372036854774784.0, 9223372036854774784, 9223372036854774784},  // largest double below it
      {-9223372036854775808.0, kMin, kMin},
      {-1e300, kMin, kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::int64_t>(c.x), c.cast) << c.x;
    EXPECT_EQ(round_half_away<std::int64_t>(c.x), c.rounded) << c.x;
  }
  // Unsigned types clamp a negative to 0, their lowest value.
  EXPECT_EQ(saturating_cast<std::uint64_t>(-1.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-3e9), std::numeric_limits<std::int32_t>::min());
  // Floor goes down, not towards zero: a cast of -0.5 would give 0.
  EXPECT_EQ(saturating_floor<std::int64_t>(-0.5), -1);
}

TEST(Saturating, IntegerArithmetic) {
  EXPECT_EQ(saturating_add(kMax, 1), kMax);
  EXPECT_EQ(saturating_add(kMin, -1), kMin);
  EXPECT_EQ(saturating_add(3, -5), -2);
  EXPECT_EQ(saturating_sub(kMin, 1), kMin);
  EXPECT_EQ(saturating_sub(0, kMin), kMax);
  // kMax / 2 + 1 is 2^62, so doubling it gives 2^63, one past the range.
  EXPECT_EQ(saturating_mul(kMax / 2 + 1, 2), kMax);
  EXPECT_EQ(saturating_mul(kMin, -1), kMax);
  // Minus (2^62 + 1), doubled, is 2 below kMin.
  EXPECT_EQ(saturating_mul(-(kMax / 2 + 2), 2), kMin);
  EXPECT_EQ(saturating_mul(-7, 6), -42);
  EXPECT_EQ(saturating_narrow(static_cast<__int128>(kMax) * 4), kMax);
  EXPECT_EQ(saturating_narrow(static_cast<__int128>(kMin) * 4), kMin);
  EXPECT_EQ(saturating_narrow(-5), -5);
}

}  // namespace
}  // namespace corvelin
