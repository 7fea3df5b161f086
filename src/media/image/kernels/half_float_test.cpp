#include "media/image/kernels/half_float.h"

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace corvelin::image
