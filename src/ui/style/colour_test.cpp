/*
 * Checks the colour conversions both ways. One test takes known hex values to hue, saturation and
 * lightness and back to the same bytes; the other goes round the hue circle and then feeds in
 * values out of range.
 */
#include "ui/style/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace corvelin::ui {
namespace {

// `hex` is only the label printed on failure and takes no part in the comparison.
void expect_near(Hsla a, Hsla b, std::uint32_t hex) {
  EXPECT_NEAR(a.h, b.h, 1e-5) << std::hex << hex;
  EXPECT_NEAR(a.s, b.s, 1e-5) << std::hex << hex;
  EXPECT_NEAR(a.l, b.l, 1e-5) << std::hex << hex;
  EXPECT_NEAR(a.a, b.a, 1e-5) << std::hex << hex;
}

TEST(Colour, FromRgbAndBack) {
  struct Case {
    std::uint32_t rgb;
    Hsla hsla;
  };
  // The fractions follow from the bytes: 0x7A1F00 has a largest channel of 122 and a smallest of
  // 0, so lightness is 122 / 2 / 255 = 61 / 255 and hue is 31 / 122 of the first sixth.
  const Case cases[] = {
      {0xFF0000, {0, 1, 0.5f, 1}},
      {0x00FF00, {1.0f / 3, 1, 0.5f, 1}},
      {0x0000FF, {2.0f / 3, 1, 0.5f, 1}},
      {0xFF00FF, {5.0f / 6, 1, 0.5f, 1}},  // red is largest and blue above green: the hue wraps past 1
      {0xEDEDED, {0, 0, 237.0f / 255, 1}},
      {0x000000, {0, 0, 0, 1}},
      {0xFFFFFF, {0, 0, 1, 1}},
      {0xF0562A, {1.0f / 27, 33.0f / 38, 141.0f / 255, 1}},  // the accent: lightness above a half
      {0x7A1F00, {31.0f / 122 / 6, 1, 61.0f / 255, 1}},
  };
  for (const Case& c : cases) {
    const Hsla hsla = rgb(c.rgb);
    expect_near(hsla, c.hsla, c.rgb);
    const Rgba back = to_rgba(hsla);
    // Rounded rather than cut off, since a channel of 42 may come back as 41.9999.
    EXPECT_EQ(std::lround(back.r * 255), (c.rgb >> 16) & 0xFF) << std::hex << c.rgb;
    EXPECT_EQ(std::lround(back.g * 255), (c.rgb >> 8) & 0xFF) << std::hex << c.rgb;
    EXPECT_EQ(std::lround(back.b * 255), c.rgb & 0xFF) << std::hex << c.rgb;
  }
  expect_near(rgba(0xFFFFFF47), {0, 0, 1, 0x47 / 255.0f}, 0xFFFFFF47);
  expect_near(rgba(0x00000000), {0, 0, 0, 0}, 0);
}

TEST(Colour, HueSegments) {
  struct Case {
    float hue;
    Rgba rgba;
  };
  const Case cases[] = {
      {0, {1, 0, 0, 1}},
      {1.0f / 12, {1, 0.5f, 0, 1}},
      {0.25f, {0.5f, 1, 0, 1}},
      {0.5f, {0, 1, 1, 1}},
      {7.0f / 12, {0, 0.5f, 1, 1}},
      {0.75f, {0.5f, 0, 1, 1}},
      {11.0f / 12, {1, 0, 0.5f, 1}},
      {1, {1, 0, 0, 1}},  // a full turn is red again
  };
  for (const Case& c : cases) {
    const Rgba out = to_rgba(hsla(c.hue, 1, 0.5f, 1));
    EXPECT_NEAR(out.r, c.rgba.r, 1e-5) << c.hue;
    EXPECT_NEAR(out.g, c.rgba.g, 1e-5) << c.hue;
    EXPECT_NEAR(out.b, c.rgba.b, 1e-5) << c.hue;
  }
  // Whatever a view computes, the channels stay numbers in range.
  for (const Hsla odd : {hsla(std::nanf(""), 2, -1, 7), hsla(-0.3f, 0.5f, 0.5f, -1), hsla(9.5f, 1, 2, 1)}) {
    const Rgba out = to_rgba(odd);
    // NaN fails both comparisons, so this catches it as well as values out of range.
    for (const float channel : {out.r, out.g, out.b, out.a}) EXPECT_TRUE(channel >= 0 && channel <= 1) << channel;
  }
}

}  // namespace
}  // namespace corvelin::ui
