#include "ui/paint/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "ui/paint/bitmap.h"
#include "ui/paint/blend.h"
#include "ui/paint/painter.h"
#include "ui/paint/shadow_mask.h"

namespace corvelin::ui {
namespace {

// Stripes worked out the plain way, pixel by pixel with std::fmod: what every faster way of drawing them
// has to give to the bit.
struct PlainStripes {
  PlainStripes(const Background& fill, const Bounds& box, float scale) {
    colour = to_rgba(fill.colour);
    const float width = (std::isfinite(fill.stripe_width) ? fill.stripe_width : 0) * scale;
    const float gap = std::max(std::isfinite(fill.stripe_gap) ? fill.stripe_gap : 0, 0.0f) * scale;
    origin = box.origin;
    period = (width + gap) * std::numbers::sqrt2_v<float> / 2;
    half_stripe = width > 0 ? period * (width / (width + gap)) / 2 : 0;
  }

  Rgba at(float x, float y) const {
    float d = std::fmod((x - origin.x + y - origin.y) * (std::numbers::sqrt2_v<float> / 2), period);
    if (d < 0) d += period;
    const float distance = std::min(d, period - d) - half_stripe;
    Rgba out = colour;
    out.a *= blend::saturate(0.5f - distance);
    return out;
  }

  Rgba colour;
  Point origin;
  float period = 0;
  float half_stripe = 0;
};

bool same_bits(const Rgba& a, const Rgba& b) {
  return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
         std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
         std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b) &&
         std::bit_cast<std::uint32_t>(a.a) == std::bit_cast<std::uint32_t>(b.a);
}

struct StripeCase {
  float width;
  float gap;
  float scale;
  Bounds box;  // logical pixels
};

// The timeline's moving hatch (one repeat wider than its clip and shifted by a phase) and other shapes:
// fractional and far origins, scales that are not whole, stripes thinner than a pixel, no gap at all.
std::vector<StripeCase> stripe_cases() {
  const float w = 5 * std::numbers::sqrt2_v<float>;
  const float g = 6 * std::numbers::sqrt2_v<float>;
  const float repeat = w + g;
  std::vector<StripeCase> cases;
  for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f, 3.0f}) {
    for (const float phase : {0.0f, 0.137f, 0.5f, 0.999f}) {
      cases.push_back({w, g, scale, {{312.4f - repeat + phase * repeat, 57.0f}, {143.7f + repeat, 22.0f}}});
      cases.push_back({w, g, scale, {{2981.0f - repeat + phase * repeat, 611.5f}, {61.0f + repeat, 18.0f}}});
    }
    cases.push_back({7, 8, scale, {{-13.3f, -2.6f}, {70, 40}}});
    cases.push_back({1, 0, scale, {{0.1f, 0.7f}, {40, 30}}});
    cases.push_back({0.3f, 2.7f, scale, {{5.55f, 3.25f}, {50, 20}}});
    cases.push_back({3, 1e-3f, scale, {{1e5f + 0.3f, 7}, {30, 10}}});
    cases.push_back({5, 6, scale, {{1.2e6f + 0.7f, 3.1f}, {40, 6}}});
  }
  return cases;
}

// The case's box in device pixels.
Bounds stripe_case_device(const StripeCase& c) {
  return {{c.box.origin.x * c.scale, c.box.origin.y * c.scale},
          {c.box.size.width * c.scale, c.box.size.height * c.scale}};
}

TEST(FillShader, StripesGiveWhatThePlainWorkingGivesToTheBit) {
  for (const StripeCase& c : stripe_cases()) {
    const Background fill = slash_pattern(rgba(0xFFFFFF60), c.width, c.gap);
    const Bounds device = stripe_case_device(c);
    const FillShader shader(fill, device, c.scale);
    const PlainStripes plain(fill, device, c.scale);
    // Every pixel of the box, and a few far outside it either way.
    const int x0 = static_cast<int>(std::floor(device.origin.x));
    const int y0 = static_cast<int>(std::floor(device.origin.y));
    std::vector<float> xs;
    std::vector<float> ys;
    for (int x = x0 - 2; x < x0 + static_cast<int>(device.size.width) + 2; ++x)
      xs.push_back(static_cast<float>(x) + 0.5f);
    for (int y = y0 - 2; y < y0 + static_cast<int>(device.size.height) + 2; ++y)
      ys.push_back(static_cast<float>(y) + 0.5f);
    for (const float far : {-1e7f + 0.5f, -40000.5f, 65536.5f, 8'388'607.5f, 1.6e7f}) {
      xs.push_back(far);
      ys.push_back(far);
    }
    int differing = 0;
    for (const float y : ys) {
      for (const float x : xs) {
        if (!same_bits(shader.at(x, y), plain.at(x, y))) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "stripes " << c.width << "/" << c.gap << " at scale " << c.scale << ", box at "
                            << c.box.origin.x << ", " << c.box.origin.y;
  }
}

TEST(FillShader, StripedRowsBlendEveryPixelAsThePlainWorkingDoes) {
  for (const StripeCase& c : stripe_cases()) {
    const Background fill = slash_pattern(rgba(0xC0E0FF90), c.width, c.gap);
    const Bounds device = stripe_case_device(c);
    const FillShader shader(fill, device, c.scale);
    const PlainStripes plain(fill, device, c.scale);
    const int x0 = std::max(static_cast<int>(std::floor(device.origin.x)) - 2, 0);
    const int x1 = static_cast<int>(std::ceil(device.right())) + 2;
    const int y0 = static_cast<int>(std::floor(device.origin.y)) - 2;
    // Only the row's end is blended: the words before it are never touched.
    std::vector<std::uint32_t> drawn(static_cast<std::size_t>(x1));
    std::vector<std::uint32_t> expected(drawn.size());
    for (const float opacity : {1.0f, 0.6f}) {
      int differing = 0;
      for (int y = y0; y < y0 + static_cast<int>(device.size.height) + 4; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        // Rows starting anywhere in a period, over a colour to blend onto.
        for (int from = x0; from < x0 + 17; from += 3) {
          std::fill(drawn.begin() + from, drawn.end(), 0xFF203040u);
          std::fill(expected.begin() + from, expected.end(), 0xFF203040u);
          shader.blend_row(drawn.data(), from, x1, py, opacity);
          for (int x = from; x < x1; ++x) {
            blend::pixel(expected[x], plain.at(static_cast<float>(x) + 0.5f, py), opacity);
          }
          differing += std::equal(drawn.begin() + from, drawn.end(), expected.begin() + from) ? 0 : 1;
        }
      }
      EXPECT_EQ(differing, 0) << "stripes " << c.width << "/" << c.gap << " at scale " << c.scale << ", opacity "
                              << opacity << ", box at " << c.box.origin.x << ", " << c.box.origin.y;
    }
  }
}

// A box of stripes blended at once, narrow and tall as the timeline's hatch over a short clip or wide,
// comes out as its rows blended one by one do (they are held to the plain working above), far from the
// origin too. The target's rows are all one row (stride 0), so far boxes need no far rows; each row is
// blended over what the one before left, the same way on both sides.
TEST(FillShader, StripedBoxesBlendAsTheirRowsDo) {
  for (const StripeCase& c : stripe_cases()) {
    const Background fill = slash_pattern(rgba(0xC0E0FF90), c.width, c.gap);
    const Bounds device = stripe_case_device(c);
    const FillShader shader(fill, device, c.scale);
    const int x0 = std::max(static_cast<int>(std::floor(device.origin.x)), 0);
    const int y0 = std::max(static_cast<int>(std::floor(device.origin.y)), 0);
    const int width = static_cast<int>(std::ceil(device.size.width));
    const int height = static_cast<int>(std::ceil(device.size.height));
    for (const float opacity : {1.0f, 0.6f}) {
      for (const int across : {3, 4, width}) {
        const PixelRect area{x0 + 1, y0, std::min(x0 + 1 + across, x0 + width), y0 + height};
        std::vector<std::uint32_t> drawn(static_cast<std::size_t>(area.x1) + 1, 0xFF203040u);
        std::vector<std::uint32_t> expected = drawn;
        const auto target_of = [&](std::vector<std::uint32_t>& row) {
          return PixelTarget{row.data(), static_cast<int>(row.size()), area.y1, 0};
        };
        shader.blend_rect(target_of(drawn), area, opacity);
        for (int y = area.y0; y < area.y1; ++y) {
          shader.blend_row(expected.data(), area.x0, area.x1, static_cast<float>(y) + 0.5f, opacity);
        }
        EXPECT_TRUE(std::equal(drawn.begin() + area.x0, drawn.end(), expected.begin() + area.x0))
            << "stripes " << c.width << "/" << c.gap << " at scale " << c.scale << ", opacity " << opacity << ", "
            << across << " across, box at " << c.box.origin.x << ", " << c.box.origin.y;
      }
    }
  }
}

TEST(FillShader, StripedQuadsBlendEveryPixelAsThePlainWorkingDoes) {
  for (const StripeCase& c : stripe_cases()) {
    for (const float opacity : {1.0f, 0.6f}) {
      // A target over the box's pixels, laid with a colour to blend over; the quad is drawn through a
      // clip narrower than it, as the timeline draws its hatch.
      const int x0 = static_cast<int>(std::floor(c.box.origin.x * c.scale)) - 1;
      const int y0 = static_cast<int>(std::floor(c.box.origin.y * c.scale)) - 1;
      const int width = static_cast<int>(std::ceil(c.box.size.width * c.scale)) + 3;
      const int height = static_cast<int>(std::ceil(c.box.size.height * c.scale)) + 3;
      Bitmap drawn(width, height, 0xFF203040u);
      Bitmap expected = drawn;
      const Background fill = slash_pattern(rgba(0xC0E0FF90), c.width, c.gap);
      {
        ShadowMaskCache masks;
        Painter painter(drawn.target(), c.scale, &masks);
        painter.push_clip(PixelRect{2, 0, width - 3, height});
        painter.push_opacity(opacity);
        Quad quad;
        quad.bounds = {
            {c.box.origin.x - static_cast<float>(x0) / c.scale, c.box.origin.y - static_cast<float>(y0) / c.scale},
            c.box.size};
        quad.background = fill;
        painter.paint_quad(quad);

        const auto shape = QuadShape::snap(quad.bounds, {}, {}, c.scale);
        ASSERT_TRUE(shape);
        const PixelRect area = shape->pixels().intersect(painter.clip_pixels());
        const PlainStripes plain(fill,
                                 {{quad.bounds.origin.x * c.scale, quad.bounds.origin.y * c.scale},
                                  {quad.bounds.size.width * c.scale, quad.bounds.size.height * c.scale}},
                                 c.scale);
        for (int y = area.y0; y < area.y1; ++y) {
          for (int x = area.x0; x < area.x1; ++x) {
            blend::pixel(expected.target().row(y)[x],
                         plain.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), painter.opacity());
          }
        }
      }
      int differing = 0;
      for (std::size_t i = 0; i < drawn.pixels.size(); ++i) differing += drawn.pixels[i] != expected.pixels[i] ? 1 : 0;
      EXPECT_EQ(differing, 0) << "stripes " << c.width << "/" << c.gap << " at scale " << c.scale << ", opacity "
                              << opacity << ", box at " << c.box.origin.x << ", " << c.box.origin.y;
    }
  }
}

}  // namespace
}  // namespace corvelin::ui

namespace corvelin::ui {
namespace {

// A wide, dark gradient between near colours: dithered, a row of a vertical gradient is no longer one flat
// colour and a horizontal one no longer falls into flat bands a few levels apart, yet every pixel stays within
// two levels of the plain mix, the mix is kept on average, opaque stops stay opaque, and the same pixel comes
// out the same every time.
TEST(FillShader, GradientsAreDitheredWithoutDriftingFromTheirMix) {
  const Background across = linear_gradient(90, {rgb(0x101010), 0}, {rgb(0x181818), 1});
  const Background down = linear_gradient(180, {rgb(0x101010), 0}, {rgb(0x181818), 1});
  const Bounds box{{0, 0}, {1200, 200}};
  const FillShader wide(across, box, 1);
  const FillShader tall(down, box, 1);
  EXPECT_FALSE(tall.flat_across()) << "each pixel of a row has its own dither";

  // The longest run of one level along the middle row: without the dither it is a band 1200 / 8 wide.
  int longest = 0;
  int run = 0;
  int last = -1;
  double drift = 0;
  for (int x = 0; x < 1200; ++x) {
    const Rgba c = wide.at(x + 0.5f, 100.5f);
    const int level = blend::to_byte(c.r);
    run = level == last ? run + 1 : 1;
    last = level;
    longest = std::max(longest, run);
    const double plain = (0x10 + 8.0 * (x + 0.5) / 1200) / 255.0;
    EXPECT_LE(std::fabs(c.r - plain), 2.0 / 255 + 1e-6) << x;
    EXPECT_EQ(c.a, 1.0f) << x;
    drift += c.r - plain;
  }
  EXPECT_LT(longest, 40);
  EXPECT_LT(std::fabs(drift / 1200), 0.25 / 255) << "the dither keeps the mix on average";

  int differing = 0;
  for (int x = 1; x < 200; ++x) differing += tall.at(x + 0.5f, 50.5f).r != tall.at(x - 0.5f, 50.5f).r;
  EXPECT_GT(differing, 100);

  // Deterministic: another shader of the same fill gives the same pixels.
  const FillShader again(across, box, 1);
  for (const float x : {0.5f, 17.5f, 611.5f, 1199.5f}) EXPECT_EQ(again.at(x, 3.5f), wide.at(x, 3.5f)) << x;
  EXPECT_EQ(gradient_dither(10.5f, 20.5f), gradient_dither(10.5f, 20.5f));
  for (const float y : {0.5f, 99.5f, 4000.5f}) {
    for (const float x : {0.5f, 1.5f, 8191.5f}) {
      const float n = gradient_dither(x, y);
      EXPECT_GE(n, -1.0f);
      EXPECT_LE(n, 1.0f);
    }
  }

  // A see-through gradient's alpha is dithered too, and stays between 0 and 1.
  const FillShader fade(linear_gradient(90, {rgba(0x10101000), 0}, {rgba(0x101010FF), 1}), box, 1);
  for (const float x : {0.5f, 600.5f, 1199.5f}) {
    const float a = fade.at(x, 7.5f).a;
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
  }
}

}  // namespace
}  // namespace corvelin::ui
