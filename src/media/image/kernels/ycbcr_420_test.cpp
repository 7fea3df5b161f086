#include "media/image/kernels/ycbcr_420.h"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvelin::image
