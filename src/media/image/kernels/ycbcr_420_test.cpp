#include "media/image/kernels/ycbcr_420.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"
#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

const float kNaN = std::nanf("");

struct Converted {
  std::vector<std::uint8_t> upper;
  std::vector<std::uint8_t> lower;
  std::vector<std::uint8_t> cbcr;
};

Converted convert(const std::vector<Vec4>& upper, const std::vector<Vec4>& lower) {
  const int n = static_cast<int>(upper.size());
  Converted c{std::vector<std::uint8_t>(upper.size()), std::vector<std::uint8_t>(upper.size()),
              std::vector<std::uint8_t>(2 * ((upper.size() + 1) / 2))};
  ycbcr420_rows(span_of(upper), span_of(lower), n, c.upper.data(), c.lower.data(), c.cbcr.data());
  return c;
}

TEST(Ycbcr420, ValuesOfOneColour) {
  const struct {
    const char* name;
    Vec4 value;
    std::uint8_t y, cb, cr;
  } cases[] = {
      {"mid grey, a tie rounded to even", {0.5f, 0.5f, 0.5f, 1}, 126, 128, 128},
      {"white", {1, 1, 1, 1}, 235, 128, 128},
      {"black", {0, 0, 0, 1}, 16, 128, 128},
      {"red", {1, 0, 0, 1}, 63, 102, 240},
      {"blue", {0, 0, 1, 1}, 32, 240, 118},
      {"beyond white", {3, 2, 70000, 1}, 235, 128, 128},
      {"below black", {-1, -0.5f, -2, 1}, 16, 128, 128},
      {"not a number", {kNaN, kNaN, kNaN, kNaN}, 16, 128, 128},
      {"transparent red, not unpremultiplied", {0.5f, 0, 0, 0.5f}, 39, 115, 184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec4> row(2, c.value);
    const Converted out = convert(row, row);
    EXPECT_EQ(out.upper, (std::vector<std::uint8_t>{c.y, c.y}));
    EXPECT_EQ(out.lower, out.upper);
    EXPECT_EQ(out.cbcr, (std::vector<std::uint8_t>{c.cb, c.cr}));
  }
}

TEST(Ycbcr420, ChromaIsTheMeanOfABlockAndAnOddEdgeCountsTwice) {
  const Vec4 black{0, 0, 0, 1};
  const Vec4 white{1, 1, 1, 1};
  const Vec4 red{1, 0, 0, 1};
  // Black beside white is grey; red over black is (0.5, 0, 0); the odd last column is red alone.
  const Converted out = convert({black, white, red, red, red}, {white, black, black, black, red});
  EXPECT_EQ(out.upper, (std::vector<std::uint8_t>{16, 235, 63, 63, 63}));
  EXPECT_EQ(out.lower, (std::vector<std::uint8_t>{235, 16, 16, 16, 63}));
  EXPECT_EQ(out.cbcr, (std::vector<std::uint8_t>{128, 128, 115, 184, 102, 240}));

  // The last row of an odd height: no lower luma is written.
  std::array<std::uint8_t, 2> luma{};
  std::array<std::uint8_t, 2> cbcr{};
  const Pixels row = span_of({red});
  ycbcr420_rows(row, row, 1, luma.data(), nullptr, cbcr.data());
  EXPECT_EQ(luma, (std::array<std::uint8_t, 2>{63, 0}));
  EXPECT_EQ(cbcr, (std::array<std::uint8_t, 2>{102, 240}));
}

TEST(Ycbcr420, ValuesAreTakenAsAHalfFloatTexelKeepsThem) {
  // 16 + 219 × 0.5047 is 126.53, but a half-float texel keeps 0.50439453 (126.46); its next step up,
  // 0.50488281, gives 126.57.
  const struct {
    float value;
    std::uint8_t y;
  } cases[] = {{0.5047f, 126}, {0.50488281f, 127}};
  for (const auto& c : cases) {
    const std::vector<Vec4> row{Vec4{c.value, c.value, c.value, 1}};
    EXPECT_EQ(convert(row, row).upper[0], c.y) << c.value;
  }
}

// The header's formulas one texel and one block at a time, with the value a half-float texel keeps. The
// engine's own clamp is named in full: another test beside this one in a unity batch has a clamp of its own.
Converted reference(const std::vector<Vec4>& upper, const std::vector<Vec4>& lower) {
  const auto level = [](const Vec4& v, int ch) { return image::clamp01(half_store(v[static_cast<std::size_t>(ch)])); };
  const auto luma = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::nearbyint(v)); };
  Converted c;
  for (const auto* row : {&upper, &lower}) {
    auto& out = row == &upper ? c.upper : c.lower;
    for (const Vec4& v : *row) out.push_back(byte(16 + 219 * luma(level(v, 0), level(v, 1), level(v, 2))));
  }
  for (std::size_t left = 0; left < upper.size(); left += 2) {
    const std::size_t right = left + 1 < upper.size() ? left + 1 : left;
    float mean[3];
    for (int ch = 0; ch < 3; ++ch) {
      mean[ch] =
          (level(upper[left], ch) + level(upper[right], ch) + level(lower[left], ch) + level(lower[right], ch)) * 0.25f;
    }
    const float l = luma(mean[0], mean[1], mean[2]);
    c.cbcr.push_back(byte(128 + 224 * (mean[2] - l) / 1.8556f));
    c.cbcr.push_back(byte(128 + 224 * (mean[0] - l) / 1.5748f));
  }
  return c;
}

TEST(Ycbcr420, SpansOfAnyLengthGiveTheFormulasBytes) {
  // Ordinary values and every edge a half-float texel and the clamp meet: NaN, infinities, the largest half
  // and past it, the smallest normal half and just under it, negative zero.
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> edges{kNaN, inf, -inf, 65504, 65520, 0x1p-14f, 0x1.fffffcp-15f, -0.0f, 1e-30f, 1, 0.999f};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-0.2f, 1.2f);
  for (const int n : {1, 2, 7, 33, 63, 64}) {
    SCOPED_TRACE(n);
    std::vector<Vec4> upper(static_cast<std::size_t>(n)), lower(static_cast<std::size_t>(n));
    std::size_t next_edge = 0;
    for (auto* row : {&upper, &lower}) {
      for (Vec4& v : *row) {
        for (float& channel : v) channel = random() % 4 == 0 ? edges[next_edge++ % edges.size()] : value(random);
      }
    }
    const Converted got = convert(upper, lower);
    const Converted want = reference(upper, lower);
    EXPECT_EQ(got.upper, want.upper);
    EXPECT_EQ(got.lower, want.lower);
    EXPECT_EQ(got.cbcr, want.cbcr);
  }
}

}  // namespace
}  // namespace corvelin::image
