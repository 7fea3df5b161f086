#include "media/render/effects/generator_scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "media/io/testing/shrink_test_support.h"

namespace corvelin::render {
namespace {

using testing_support::Pattern;
using testing_support::Shrink;

TEST(GeneratorScaler, KernelScale) {
  EXPECT_DOUBLE_EQ(kernel_scale_for(0.3), 0.25);
  EXPECT_DOUBLE_EQ(kernel_scale_for(0.1), 0.1);
  EXPECT_DOUBLE_EQ(kernel_scale_for(0.5), 0.5);
  EXPECT_DOUBLE_EQ(kernel_scale_for(1.0 / 6), 1.0 / 8);
  EXPECT_DOUBLE_EQ(kernel_scale_for(0.375), 0.375);  // exact eighths are not lost to rounding
}

TEST(GeneratorScaler, Taps) {
  // Halving 100 samples: sample 0 is centred between sources 0 and 1, its left taps repeat source 0.
  const auto taps = generator_taps(50, 0.5, 0.5, 99);
  ASSERT_EQ(taps.size(), 50u);
  for (const auto& sample : taps) {
    EXPECT_LE(sample.size(), 9u);
    const float sum =
        std::accumulate(sample.begin(), sample.end(), 0.0f, [](float s, const Tap& t) { return s + t.weight; });
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
  }
  // Sample 0 at source 0.5: taps at -3...4 with the negative ones clamped to 0; the kernel is symmetric.
  ASSERT_EQ(taps[0].size(), 8u);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(taps[0][t].index, 0u);
  EXPECT_EQ(taps[0][7].index, 4u);
  for (int t = 0; t < 4; ++t) EXPECT_FLOAT_EQ(taps[0][t].weight, taps[0][7 - t].weight);
  EXPECT_GT(taps[0][3].weight, taps[0][2].weight);
  // Sample 10 sits between sources 20 and 21; the last sample's right taps repeat source 99.
  EXPECT_EQ(taps[10][3].index, 20u);
  EXPECT_EQ(taps[10][4].index, 21u);
  EXPECT_EQ(taps[49][3].index, 98u);
  EXPECT_EQ(taps[49].back().index, 99u);
  // At scale 1 the sample itself carries the weight (the sinc vanishes at every other integer).
  const auto same = generator_taps(3, 1, 1, 2);
  for (const Tap& tap : same[1]) EXPECT_NEAR(tap.weight, tap.index == 1 ? 1.0f : 0.0f, 1e-6f);
  // Third-pixel positions are rounded to 1/32: sample 1 of a 3:1 shrink sits on source 4 exactly.
  const auto thirds = generator_taps(2, 1.0 / 3, kernel_scale_for(1.0 / 3), 8);
  EXPECT_EQ(thirds[1][4].index, 4u);
  EXPECT_FLOAT_EQ(thirds[1][3].weight, thirds[1][5].weight);
}

// A grey pattern through the scaler: the red bytes of the result.
std::vector<float> generator_shrunk(const Shrink& s, const Pattern& pattern) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < s.source_height; ++y) {
    for (std::uint32_t x = 0; x < s.source_width; ++x) {
      const auto v = static_cast<std::uint8_t>(std::lround(255 * pattern(x, y)));
      pixels.insert(pixels.end(), {v, v, v, 255});
    }
  }
  const auto scaled = generator_scaled(pixels, s.source_width, s.source_height, s.width, s.height);
  std::vector<float> red;
  for (std::size_t i = 0; i < scaled.size(); i += 4) red.push_back(scaled[i]);
  return red;
}

TEST(GeneratorScaler, PixelCentresMeetAndACheckerboardKeepsHalfItsLight) {
  // Half the light of white, encoded: 187.5 before rounding.
  const float half = std::round(255 * static_cast<float>(1.055 * std::pow(0.5, 1 / 2.4) - 0.055));
  for (const Shrink& s : testing_support::kShrinks) {
    SCOPED_TRACE(s.name);
    const auto [low, high] = testing_support::checker_range(s, generator_shrunk, 4);
    if (std::string_view(s.name) == "2:1") {
      // Between two source pixels, any symmetric kernel weighs black and white alike.
      EXPECT_EQ(low, half);
      EXPECT_EQ(high, half);
    } else {
      EXPECT_GE(low, half - 1);
      EXPECT_LE(high, half + 1);
    }
    testing_support::expect_mirrored_impulses(s, generator_shrunk, 1);
  }
}

TEST(GeneratorScaler, UniformColourAndTransparencyKept) {
  struct Case {
    std::uint32_t sw, sh, tw, th;
    std::array<std::uint8_t, 4> colour;
  };
  const Case cases[] = {
      {1920, 1080, 320, 180, {200, 30, 90, 255}},
      {17, 9, 1, 1, {12, 250, 128, 77}},
      {40, 40, 13, 40, {0, 0, 0, 0}},
      {2, 2, 1, 1, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels(std::size_t{c.sw} * c.sh * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.colour[i % 4];
    const auto scaled = generator_scaled(pixels, c.sw, c.sh, c.tw, c.th);
    ASSERT_EQ(scaled.size(), std::size_t{c.tw} * c.th * 4);
    for (std::size_t i = 0; i < scaled.size(); ++i) {
      ASSERT_NEAR(scaled[i], c.colour[i % 4], 1) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " at " << i;
    }
  }
}

TEST(GeneratorScaler, AveragesInLinearLight) {
  // Black and white columns shrunk eight times: the white taps' share of the light, encoded back, far above
  // the same share of the bytes.
  std::vector<std::uint8_t> pixels;
  for (int x = 0; x < 64; ++x) pixels.insert(pixels.end(), {std::uint8_t(x % 2 ? 255 : 0), 0, 0, 255});
  const auto scaled = generator_scaled(pixels, 64, 1, 8, 1);
  float white = 0;
  const auto taps = generator_taps(8, 1.0 / 8, 1.0 / 8, 63);
  for (const Tap& tap : taps[4]) white += tap.index % 2 ? tap.weight : 0;
  EXPECT_NEAR(scaled[4 * 4], 255 * (1.055 * std::pow(white, 1 / 2.4) - 0.055), 1);
  EXPECT_GT(scaled[4 * 4], 255 * white + 40);
  EXPECT_EQ(scaled[4 * 4 + 1], 0);
  EXPECT_EQ(scaled[4 * 4 + 3], 255);
}

}  // namespace
}  // namespace corvelin::render
