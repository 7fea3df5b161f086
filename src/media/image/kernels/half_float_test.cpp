#include "media/image/kernels/half_float.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::image {
namespace {

TEST(HalfFloat, WhatAHalfFloatKeeps) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in, r16, stored;
  };
  for (const Case& c : {
           Case{1.0009765625f, 1.0009765625f, 1.0009765625f},  // one half-float step above 1
           Case{1.0009f, 1.0f, 1.0f},                          // cut toward zero
           Case{-1.0009f, -1.0f, -1.0f},
           Case{3e-5f, 0, 0},  // below the smallest normal half
           Case{6.103515625e-5f, 6.103515625e-5f, 6.103515625e-5f},
           Case{65504.0f, 65504.0f, 65504.0f},
           Case{65535.0f, 65504.0f, 65504.0f},
           Case{70000.0f, 69952.0f, inf},  // beyond a half: infinite when stored
           Case{-1e9f, -999817216.0f, -inf},
       }) {
    EXPECT_EQ(r16(c.in), c.r16) << c.in;
    EXPECT_EQ(half_store(c.in), c.stored) << c.in;
    EXPECT_EQ(from_half_bits(half_bits(c.in)), c.stored) << c.in;
  }
  EXPECT_TRUE(std::isnan(from_half_bits(half_bits(std::nanf("")))));
}

TEST(HalfFloat, SaturatedHalvesOfStills) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    std::uint16_t half;
  };
  for (const Case& c : {
           Case{1.0f, 0x3C00},
           Case{1.000732421875f, 0x3C00},  // truncated: rounding to nearest would give 0x3C01
           Case{65504.0f, 0x7BFF},
           Case{65536.0f, 0x7BFF},  // saturates instead of becoming infinite
           Case{-1e9f, 0xFBFF},
           Case{inf, 0x7C00},
           Case{-inf, 0xFC00},
           Case{std::ldexp(1.0f, -24), 0x0001},  // the smallest subnormal half is kept
           Case{std::ldexp(1.5f, -15), 0x0300},
           Case{1e-8f, 0x0000},
           Case{-0.0f, 0x8000},
       }) {
    EXPECT_EQ(saturated_half_bits(c.in), c.half) << c.in;
  }
  EXPECT_EQ(saturated_half_bits(std::nanf("")), 0x7E00);
  EXPECT_EQ(saturated_half_bits(-std::nanf("")), 0xFE00);
  // Every normal and subnormal pattern survives the way back.
  for (std::uint32_t h = 0; h < 0x7C00; ++h) {
    ASSERT_EQ(saturated_half_bits(from_half_bits(static_cast<std::uint16_t>(h))), h);
  }
}

TEST(HalfFloat, EveryPatternReads) {
  EXPECT_EQ(from_half_bits(0x3C00), 1.0f);
  EXPECT_EQ(from_half_bits(0xC000), -2.0f);
  EXPECT_EQ(from_half_bits(0x0001), std::ldexp(1.0f, -24));  // the smallest subnormal
  EXPECT_EQ(from_half_bits(0x7C00), std::numeric_limits<float>::infinity());
  // Every normal pattern survives the way back.
  for (std::uint32_t h = 0x0400; h < 0x7C00; ++h) {
    ASSERT_EQ(half_bits(from_half_bits(static_cast<std::uint16_t>(h))), h);
    ASSERT_EQ(half_bits(from_half_bits(static_cast<std::uint16_t>(h | 0x8000))), h | 0x8000);
  }
}

// The conversions written out case by case, as the standard describes them: the inline forms free of
// branches must give the same bits for every half and for floats across the whole range.
std::uint16_t stored_half(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(half_store(v));
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  if (exponent == 0) return sign;
  return static_cast<std::uint16_t>(sign | ((exponent - 112u) << 10) | (mantissa >> 13));
}

std::uint32_t read_half(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1Fu;
  const std::uint32_t mantissa = h & 0x3FFu;
  if (exponent == 0x1F) return sign | 0x7F800000u | (mantissa << 13);
  if (exponent != 0) return sign | ((exponent + 112u) << 23) | (mantissa << 13);
  const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
  return std::bit_cast<std::uint32_t>(sign != 0 ? -magnitude : magnitude);
}

TEST(HalfFloat, TheConversionsMatchTheirCaseByCaseForms) {
  for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(from_half_bits(static_cast<std::uint16_t>(h))),
              read_half(static_cast<std::uint16_t>(h)))
        << std::hex << h;
  }
  // Every float pattern a prime stride apart, and the patterns around each boundary a half has.
  std::vector<std::uint32_t> patterns;
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65'521)
    patterns.push_back(static_cast<std::uint32_t>(bits));
  for (const float edge : {0.0f, 6.103515625e-5f, 65504.0f, 65520.0f, std::numeric_limits<float>::infinity()}) {
    for (std::int64_t d = -3; d <= 3; ++d) {
      const auto bits = static_cast<std::uint32_t>(std::bit_cast<std::uint32_t>(edge) + d);
      patterns.insert(patterns.end(), {bits, bits | 0x80000000u});
    }
  }
  for (const std::uint32_t bits : patterns) {
    const float v = std::bit_cast<float>(bits);
    ASSERT_EQ(half_bits(v), stored_half(v)) << std::hex << bits;
  }
}

}  // namespace
}  // namespace corvelin::image
