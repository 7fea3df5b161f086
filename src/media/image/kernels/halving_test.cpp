/*
 * Checks the index lists of level_indices, a single step along each axis, and a multi-level pass
 * against repeated single steps. That last comparison is exact, with no tolerance. Its odd-sized
 * base brings repeated edge texels into the means.
 */
#include "media/image/kernels/halving.h"

#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

std::vector<std::uint32_t> indices(std::uint32_t top, std::uint32_t levels, std::uint32_t size0) {
  const LevelIndices r = level_indices(top, levels, size0);
  return {r.at.begin(), r.at.begin() + r.count};
}

TEST(Halving, LevelIndices) {
  EXPECT_EQ(indices(2, 1, 5), (std::vector<std::uint32_t>{4, 4}));  // the last texel repeated
  EXPECT_EQ(indices(0, 2, 7), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // Texel 1 unfolds to 2 and 3 on the 4-texel middle level, then to 4, 5, 6 and min(7, 6) = 6.
  EXPECT_EQ(indices(1, 2, 7), (std::vector<std::uint32_t>{4, 5, 6, 6}));
  EXPECT_EQ(indices(3, 0, 7), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(indices(0, 4, 100).size(), 16u);
  EXPECT_EQ(indices(0, 9, 100).size(), 16u);  // at most four levels
}

TEST(Halving, OneStep) {
  const TestTexture ramp = ramp_texture(5, 3);
  const TestTexture x = halved(ramp, false);
  ASSERT_EQ(x.width, 3u);
  EXPECT_EQ(x.at(0, 1), (Vec4{0.5f, 1, 10.5f, 1}));
  EXPECT_EQ(x.at(2, 1), ramp.at(4, 1));  // an odd edge repeats its last texel
  const TestTexture y = halved(ramp, true);
  ASSERT_EQ(y.height, 2u);
  EXPECT_EQ(y.at(3, 0), (Vec4{3, 0.5f, 8, 1}));
}

TEST(Halving, OneLevelPassEqualsAChainOfSteps) {
  // Values that half-float rounding changes at every step.
  TestTexture base = ramp_texture(13, 11, 0.0173f);
  // With no halvings the chain is the base itself, so its values must already pass through
  // half_store unchanged.
  for (float& v : base.values) v = half_store(v + 0.0001234f);
  for (std::uint32_t hx = 0; hx <= 3; ++hx) {
    for (std::uint32_t hy = 0; hy <= 3; ++hy) {
      TestTexture chain = base;
      // The x steps come first because level_row reduces each row before combining rows; with r16
      // cutting every mean, another order could give different bits.
      for (std::uint32_t i = 0; i < hx; ++i) chain = halved(chain, false);
      for (std::uint32_t i = 0; i < hy; ++i) chain = halved(chain, true);
      for (std::uint32_t y = 0; y < chain.height; ++y) {
        Pixels row;
        halve_level_row(base.source(), hx, hy, base.width, base.height, 0, y, static_cast<int>(chain.width), row);
        for (std::uint32_t x = 0; x < chain.width; ++x) {
          Vec4 stored = lane(row, static_cast<int>(x));
          for (float& c : stored) c = half_store(c);
          EXPECT_EQ(stored, chain.at(x, y)) << hx << " " << hy << " at " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::image
