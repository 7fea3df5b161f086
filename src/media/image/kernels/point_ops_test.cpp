/*
 * Checks the point-wise kernels against reference formulas worked in double and narrowed to float
 * for comparison. The simple ops sit in one table: each case runs its kernel over the four lanes
 * of kA, kB and kC through run(), and its lambda gives the expected premultiplied pixel for each
 * lane. Blend modes, colour adjustment steps, hue shifts and the colour cube have tests of their
 * own, because they need a sweep of modes, special pixels or a texture. The last test pins down
 * which op numbers have a kernel and how many inputs three of them read.
 */
#include "media/image/kernels/point_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

using D4 = std::array<double, 4>;

// Layers, lower images and masks: half-transparent, clear, opaque and nearly clear pixels.
const std::vector<Vec4> kA{{0.2f, 0.3f, 0.4f, 0.5f}, {0, 0, 0, 0}, {0.9f, 0.1f, 0.5f, 1}, {0.1f, 0.05f, 0, 0.25f}};
// Opaque where kA is clear (lane 1) and clear where kA is opaque (lane 2), so two-input ops meet
// both extremes. Keep that pairing when changing values.
const std::vector<Vec4> kB{{0.1f, 0.2f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0.3f, 0.3f, 0.1f, 0.8f}};
// Green and alpha differ in lanes 0 and 2, which is what tells the two mask ops apart.
const std::vector<Vec4> kC{{0.5f, 0.25f, 0.1f, 0.5f}, {1, 1, 1, 1}, {0, 0.75f, 0, 0.2f}, {0, 0, 0, 0}};

D4 d(const Vec4& v) { return {v[0], v[1], v[2], v[3]}; }
// A clear pixel has no straight colour to recover, so it gives zero colour instead of dividing by
// zero. Lane 0 of kA becomes (0.4, 0.6, 0.8, 0.5).
D4 unpremul(const D4& c) { return c[3] > 0 ? D4{c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]} : D4{0, 0, 0, c[3]}; }
D4 premul(const D4& c) { return {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]}; }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// The colour adjustment's steps as written, in double: exposure as two powers, the lower steps one by one.
D4 adjusted(const D4& a, const D4& A, const D4& B, double tint) {
  // A clear pixel comes back with whatever colour it holds, not zeroed.
  if (a[3] <= 0) return a;
  D4 x = unpremul(a);
  const auto luma = [&] { return 0.2126 * x[0] + 0.7152 * x[1] + 0.0722 * x[2]; };
  // A positive A[2] puts the black point below zero, which raises dark values: at A[2] = 1, black
  // is -0.1 and an input of 0 becomes 0.1 / 1.1, about 0.09.
  const double black = -0.1 * A[2];
  for (std::size_t ch = 0; ch < 3; ++ch) {
    // The power needs a base of zero or more, so negative channels are cut here, but only when
    // there is exposure. With A[0] = 0 they go on unchanged, which ColourAdjustSteps relies on.
    if (A[0] != 0) x[ch] = std::pow(std::pow(std::max(x[ch], 0.0), 2.2) * std::exp2(A[0]), 1 / 2.2);
    x[ch] = ((x[ch] - black) / (1 - black) - 0.5) * (1 + 0.5 * A[1]) + 0.5;
  }
  double l = luma();
  // One lift for all three channels, taken from the luma before any of them changes. The two
  // weights meet at zero at a luma of 0.5, so A[3] acts only above it and B[0] only below.
  const double lift = 0.25 * A[3] * smoothstep(0.5, 1, l) + 0.25 * B[0] * (1 - smoothstep(0, 0.5, l));
  for (std::size_t ch = 0; ch < 3; ++ch) x[ch] += lift;
  // The lift moved the luma, and the saturation step must pivot on the new value.
  l = luma();
  const double chroma = clamp01(std::max({x[0], x[1], x[2]}) - std::min({x[0], x[1], x[2]}));
  // B[2] counts in full for a grey pixel (chroma 0) and not at all at chroma 1, while B[1] acts on
  // every colour alike.
  const double amount = (1 + B[1]) * (1 + B[2] * (1 - chroma));
  const D4 warm{1 + 0.1 * B[3] + 0.05 * tint, 1 - 0.1 * tint, 1 - 0.1 * B[3] + 0.05 * tint, 1};
  for (std::size_t ch = 0; ch < 3; ++ch) x[ch] = clamp01((l + (x[ch] - l) * amount) * warm[ch]);
  return premul(x);
}

std::vector<Vec4> run(Op op, const std::vector<Vec4>& params, const TexelSource* cube = nullptr) {
  const Pixels a = span_of(kA), b = span_of(kB), c = span_of(kC);
  std::vector<Vec4> p = params;
  // Padding gives every kernel eight vectors to read and a real pointer even when a case lists no
  // parameters.
  p.resize(8);
  Pixels out;
  const PointKernel kernel = point_kernel(op);
  EXPECT_NE(kernel, nullptr);
  // A gtest ASSERT cannot be used in a function that returns a value, so a null kernel is recorded
  // as a failure and an empty result returned, which the size check in MatchTheirFormulas then
  // stops on.
  if (kernel == nullptr) return {};
  // All three inputs are passed whatever the op reads, since KernelArgs allows none of them to be
  // null.
  kernel(KernelArgs{&a, &b, &c, p.data(), cube, static_cast<int>(kA.size())}, out);
  return lanes_of(out, static_cast<int>(kA.size()));
}

// One row of the table. The expected function takes one lane of each input, premultiplied, and
// returns the premultiplied result unless the op itself gives straight colour.
struct Case {
  std::string name;
  Op op;
  std::vector<Vec4> params;
  std::function<D4(const D4& a, const D4& b, const D4& c)> expected;
};

// Applies f to alpha as well as to colour.
D4 each(const D4& a, const D4& b, double (*f)(double, double)) {
  return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
}

TEST(PointOps, MatchTheirFormulas) {
  const std::vector<Case> cases{
      {"source over",
       Op::source_over,
       {},
       [](const D4& a, const D4& b, const D4&) {
         return D4{a[0] + b[0] * (1 - a[3]), a[1] + b[1] * (1 - a[3]), a[2] + b[2] * (1 - a[3]),
                   a[3] + b[3] * (1 - a[3])};
       }},
      {"source in",
       Op::source_in,
       {},
       [](const D4& a, const D4& b, const D4&) {
         return D4{a[0] * b[3], a[1] * b[3], a[2] * b[3], a[3] * b[3]};
       }},
      {"source out",
       Op::source_out,
       {},
       [](const D4& a, const D4& b, const D4&) {
         const double k = 1 - b[3];
         return D4{a[0] * k, a[1] * k, a[2] * k, a[3] * k};
       }},
      {"blend with mask",
       Op::blend_with_mask,
       {},
       [](const D4& a, const D4& b, const D4& c) {
         // The weight is the mask's green channel: 1 gives a, 0 gives b. In lane 0 it is 0.25, so
         // red is 0.1 + 0.1 × 0.25 = 0.125.
         const double t = c[1];
         return D4{b[0] + (a[0] - b[0]) * t, b[1] + (a[1] - b[1]) * t, b[2] + (a[2] - b[2]) * t,
                   b[3] + (a[3] - b[3]) * t};
       }},
      {"blend with alpha mask",
       Op::blend_with_alpha_mask,
       {},
       [](const D4& a, const D4& b, const D4& c) {
         // Here the weight is the mask's alpha, so lane 0 gives red 0.1 + 0.1 × 0.5 = 0.15.
         const double t = c[3];
         return D4{b[0] + (a[0] - b[0]) * t, b[1] + (a[1] - b[1]) * t, b[2] + (a[2] - b[2]) * t,
                   b[3] + (a[3] - b[3]) * t};
       }},
      {"dissolve",
       Op::dissolve,
       {{0.25f, 0, 0, 0}},
       [](const D4& a, const D4& b, const D4&) {
         return D4{0.75 * a[0] + 0.25 * b[0], 0.75 * a[1] + 0.25 * b[1], 0.75 * a[2] + 0.25 * b[2],
                   0.75 * a[3] + 0.25 * b[3]};
       }},
      {"multiply",
       Op::multiply,
       {},
       [](const D4& a, const D4& b, const D4&) { return each(a, b, [](double x, double y) { return x * y; }); }},
      {"maximum",
       Op::maximum,
       {},
       [](const D4& a, const D4& b, const D4&) {
         return each(a, b, [](double x, double y) { return std::max(x, y); });
       }},
      {"colour matrix",
       Op::color_matrix,
       {{0, 1, 0, 0}, {0.5f, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0.5f}, {0.1f, 0, 0, 0.25f}},
       [](const D4& a, const D4&, const D4&) {
         const D4 x = unpremul(a);
         // The fifth vector is an offset added after the four rows. A clear pixel is not skipped:
         // lane 1 gets alpha 0.25 and red 0.1 × 0.25 = 0.025.
         const double alpha = 0.5 * x[3] + 0.25;
         return D4{(x[1] + 0.1) * alpha, 0.5 * x[0] * alpha, 2 * x[2] * alpha, alpha};
       }},
      {"colour invert",
       Op::color_invert,
       {},
       [](const D4& a, const D4&, const D4&) {
         const D4 x = unpremul(a);
         return D4{(1 - x[0]) * a[3], (1 - x[1]) * a[3], (1 - x[2]) * a[3], a[3]};
       }},
      {"sharpen",
       Op::sharpen,
       {{2, 0, 0, 0}},
       [](const D4& a, const D4& b, const D4&) {
         // The difference is taken on premultiplied values and is not clamped: lane 1 is clear
         // over 0.5 grey and gives -1 in each colour channel with alpha 0.
         return D4{a[0] + 2 * (a[0] - b[0]), a[1] + 2 * (a[1] - b[1]), a[2] + 2 * (a[2] - b[2]), a[3]};
       }},
      {"opacity",
       Op::opacity,
       {{0.4f, 0, 0, 0}},
       [](const D4& a, const D4&, const D4&) {
         return D4{a[0] * 0.4, a[1] * 0.4, a[2] * 0.4, a[3] * 0.4};
       }},
      {"scale rgb",
       Op::scale_rgb,
       {{3, 0, 0, 0}},
       [](const D4& a, const D4&, const D4&) {
         return D4{a[0] * 3, a[1] * 3, a[2] * 3, a[3]};
       }},
      {"colour wheels",
       Op::color_wheels,
       {{0.1f, 0.2f, 0.3f, 0}, {1.5f, 1, 0.5f, 0}, {2, 1, 0.5f, 0}},
       [](const D4& a, const D4&, const D4&) {
         if (a[3] <= 0) return a;
         const D4 lift{0.1, 0.2, 0.3, 0}, gain{1.5, 1, 0.5, 0}, gamma{2, 1, 0.5, 0};
         D4 r{0, 0, 0, a[3]};
         for (std::size_t ch = 0; ch < 3; ++ch) {
           double x = a[ch] / a[3];
           // Lift raises black and leaves white in place, then gain scales and gamma is used
           // directly as the exponent. Lane 0 red: 0.4 to 0.46, times 1.5 is 0.69, squared is
           // 0.4761, premultiplied 0.238.
           x = (x + lift[ch] * (1 - x)) * gain[ch];
           r[ch] = std::pow(x, gamma[ch]) * a[3];
         }
         return r;
       }},
      {"colour adjust, every step",
       Op::color_adjust,
       {{0.7f, 0.4f, 0.3f, 0.6f}, {0.5f, -0.3f, 0.4f, 0.5f}, {0.3f, 0, 0, 0}},
       [](const D4& a, const D4&, const D4&) {
         return adjusted(a, {0.7, 0.4, 0.3, 0.6}, {0.5, -0.3, 0.4, 0.5}, 0.3);
       }},
      {"colour adjust without exposure",
       Op::color_adjust,
       {{0, -0.6f, -0.4f, -0.5f}, {-0.8f, 0.6f, -0.5f, -0.7f}, {-0.4f, 0, 0, 0}},
       [](const D4& a, const D4&, const D4&) {
         return adjusted(a, {0, -0.6, -0.4, -0.5}, {-0.8, 0.6, -0.5, -0.7}, -0.4);
       }},
      {"vignette darkens",
       Op::vignette,
       {{-0.5f, 0, 0, 0}},
       [](const D4& a, const D4& b, const D4&) {
         if (a[3] <= 0) return a;
         // The second input's red channel sets the strength. Darkening is a plain scale, so it can
         // work on premultiplied colour.
         const double k = 1 - 0.5 * smoothstep(0, 1, b[0]);
         return D4{a[0] * k, a[1] * k, a[2] * k, a[3]};
       }},
      {"vignette lightens",
       Op::vignette,
       {{0.5f, 0, 0, 0}},
       [](const D4& a, const D4& b, const D4&) {
         if (a[3] <= 0) return a;
         // Lightening moves towards white, which needs straight colour. In lane 0, b is 0.1,
         // smoothstep gives 0.028 and t is 0.014, so red goes from 0.4 to 0.4084 before
         // premultiplying.
         const double t = 0.5 * smoothstep(0, 1, b[0]);
         D4 r{0, 0, 0, a[3]};
         for (std::size_t ch = 0; ch < 3; ++ch) {
           const double x = a[ch] / a[3];
           r[ch] = (x + (1 - x) * t) * a[3];
         }
         return r;
       }},
      {"sRGB to working",
       Op::srgb_to_working,
       {},
       [](const D4& a, const D4&, const D4&) {
         if (a[3] <= 0) return a;
         D4 x = unpremul(a);
         for (std::size_t ch = 0; ch < 3; ++ch) {
           const double v = clamp01(x[ch]);
           // Working values are linear light to the power 1 / 2.4. On the upper branch that
           // cancels the 2.4 power of the sRGB curve, leaving only the offset and scale.
           x[ch] = v <= 0.04045 ? std::pow(v / 12.92, 1 / 2.4) : (v + 0.055) / 1.055;
         }
         return premul(x);
       }},
      {"sRGB to linear",
       Op::srgb_to_linear,
       {},
       [](const D4& a, const D4&, const D4&) {
         if (a[3] <= 0) return D4{0, 0, 0, 0};
         D4 x = unpremul(a);
         for (std::size_t ch = 0; ch < 3; ++ch) {
           const double v = clamp01(x[ch]);
           x[ch] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
         }
         // The result stays straight, not premultiplied. The linear-to-working case below takes
         // straight colour in turn and premultiplies it.
         return x;
       }},
      {"linear to working",
       Op::linear_to_working,
       {},
       [](const D4& a, const D4&, const D4&) {
         const double alpha = clamp01(a[3]);
         if (alpha <= 0) return D4{0, 0, 0, 0};
         return D4{std::pow(clamp01(a[0]), 1 / 2.4) * alpha, std::pow(clamp01(a[1]), 1 / 2.4) * alpha,
                   std::pow(clamp01(a[2]), 1 / 2.4) * alpha, alpha};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec4> got = run(c.op, c.params);
    ASSERT_EQ(got.size(), kA.size());
    for (std::size_t i = 0; i < kA.size(); ++i) {
      const D4 e = c.expected(d(kA[i]), d(kB[i]), d(kC[i]));
      EXPECT_TRUE(near(got[i], {float(e[0]), float(e[1]), float(e[2]), float(e[3])})) << "lane " << i;
    }
  }
}

TEST(PointOps, BlendModesInLinearLight) {
  const auto blend_channel = [](int mode, double s, double d) {
    switch (mode) {
      case 1: return s + d - s * d;
      case 2: return std::min(s + d, 1.0);
      case 3: return s * d;
      // The branch is chosen by d, the lower image, not by the layer.
      case 4: return d <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
      case 5: {
        if (s <= 0.5) return d - (1 - 2 * s) * d * (1 - d);
        // The two curves meet at d = 0.25, where both give 0.5.
        const double D = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
        return d + (2 * s - 1) * (D - d);
      }
      case 6: return std::max(s, d);
      case 7: return std::min(s, d);
      // Modes 0 and 8 both land here and give the layer's own colour.
      default: return s;
    }
  };
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    // 3.4 rounds to mode 3: the mode is the nearest whole number.
    const float stored = mode == 3 ? 3.4f : static_cast<float>(mode);
    const std::vector<Vec4> got = run(Op::blend, {{stored, 0, 0, 0}});
    for (std::size_t i = 0; i < kA.size(); ++i) {
      const D4 a = d(kA[i]), b = d(kB[i]);
      const double sa = clamp01(a[3]);
      if (sa <= 0) {
        EXPECT_EQ(got[i], kB[i]) << "a clear layer leaves what lies under it";
        continue;
      }
      const double da = clamp01(b[3]);
      const double ao = sa + da - sa * da;
      D4 e{0, 0, 0, ao};
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const double s = std::pow(clamp01(unpremul(a)[ch]), 2.4);
        const double dd = std::pow(clamp01(unpremul(b)[ch]), 2.4);
        // Three shares: layer alone, lower image alone, and both, where only the last uses the
        // mode. Their weights add up to ao, so dividing by it gives straight colour; in lane 0
        // they are 0.2 + 0.3 + 0.3 = 0.8.
        const double co = sa * (1 - da) * s + da * (1 - sa) * dd + sa * da * clamp01(blend_channel(mode, s, dd));
        e[ch] = std::pow(clamp01(co / ao), 1 / 2.4) * ao;
      }
      EXPECT_TRUE(near(got[i], {float(e[0]), float(e[1]), float(e[2]), float(e[3])})) << "lane " << i;
    }
  }
  // An opaque layer over a clear one keeps the layer's colour, clamped.
  const Pixels layer = span_of({{1.5f, 0.5f, -0.25f, 1}}), clear_under = span_of({{0, 0, 0, 0}});
  const std::vector<Vec4> p{{1, 0, 0, 0}};
  Pixels out;
  point_kernel(Op::blend)(KernelArgs{&layer, &clear_under, &clear_under, p.data(), nullptr, 1}, out);
  EXPECT_TRUE(near(lane(out, 0), {1, 0.5f, 0, 1}));
}

TEST(PointOps, ColourAdjustSteps) {
  const Pixels grey =
      span_of({{0.25f, 0.25f, 0.25f, 0.5f}, {0.1f, 0.2f, 0.3f, 0}, {0.5f, 0.2f, 0.1f, 1}, {-0.1f, 0.3f, 0.4f, 1}});
  const auto adjust = [&](const Vec4& a, const Vec4& b, const Vec4& c) {
    const std::vector<Vec4> p{a, b, c};
    Pixels out;
    point_kernel(Op::color_adjust)(KernelArgs{&grey, &grey, &grey, p.data(), nullptr, 4}, out);
    return lanes_of(out, 4);
  };
  // Nothing asked: the picture comes back (clamped to [0, 1]); a clear pixel passes through untouched.
  const auto plain = adjust({}, {}, {});
  EXPECT_TRUE(near(plain[0], {0.25f, 0.25f, 0.25f, 0.5f}));
  EXPECT_EQ(plain[1], (Vec4{0.1f, 0.2f, 0.3f, 0}));
  // One stop of exposure doubles linear light.
  const double lifted = std::pow(std::pow(0.5, 2.2) * 2, 1 / 2.2) * 0.5;
  EXPECT_TRUE(near(adjust({1, 0, 0, 0}, {}, {})[0], {float(lifted), float(lifted), float(lifted), 0.5f}));
  // Saturation −1 leaves the luma in every channel.
  const double l = 0.2126 * 0.5 + 0.7152 * 0.2 + 0.0722 * 0.1;
  EXPECT_TRUE(near(adjust({}, {0, -1, 0, 0}, {})[2], {float(l), float(l), float(l), 1}));
  // Warmth raises red and lowers blue.
  EXPECT_TRUE(near(adjust({}, {0, 0, 0, 1}, {})[2], {0.55f, 0.2f, 0.09f, 1}));
  // A channel below zero (from an unclamped grade upstream) reaches the saturation step as it is without
  // exposure, and as zero with it.
  for (const float exposure : {0.0f, 1.0f}) {
    SCOPED_TRACE(exposure);
    // Red ends at zero either way, so the difference shows through the luma. Without exposure,
    // -0.1 gives luma 0.222 and green 0.339; cutting red to zero first would give 0.243 and 0.328.
    const D4 e = adjusted({-0.1, 0.3, 0.4, 1}, {exposure, 0, 0, 0}, {0, 0.5, 0, 0}, 0);
    EXPECT_TRUE(near(adjust({exposure, 0, 0, 0}, {0, 0.5f, 0, 0}, {})[3], {float(e[0]), float(e[1]), float(e[2]), 1}));
  }
}

TEST(PointOps, HueSaturationAndLuminanceShifts) {
  const Pixels red = span_of({{1, 0, 0, 1}, {0.5f, 0, 0, 0.5f}, {0, 0, 0, 0}});
  const auto shift = [&](std::size_t vector, float value) {
    std::vector<Vec4> p(6, Vec4{});
    // Hue, saturation and luminance take two vectors each, starting at 0, 2 and 4.
    p[vector][0] = value;  // the red range of that family
    Pixels out;
    point_kernel(Op::hsl)(KernelArgs{&red, &red, &red, p.data(), nullptr, 3}, out);
    return lanes_of(out, 3);
  };
  EXPECT_TRUE(near(shift(0, 0)[0], {1, 0, 0, 1}));
  EXPECT_TRUE(near(shift(0, 1)[0], {1, 0.5f, 0, 1}));           // +30° of hue: orange
  EXPECT_TRUE(near(shift(2, -1)[0], {0.5f, 0.5f, 0.5f, 1}));    // saturation to none
  // At full saturation and luminance 0.7 the straight colour is (1, 0.4, 0.4), halved by the alpha
  // of 0.5.
  EXPECT_TRUE(near(shift(4, 1)[1], {0.5f, 0.2f, 0.2f, 0.5f}));  // luminance 0.5 + 0.2, premultiplied
  EXPECT_EQ(shift(0, 1)[2], (Vec4{0, 0, 0, 0}));
}

TEST(PointOps, ColourCubeIsTrilinearOverTheSlices) {
  // A 2-point cube stored as a 4 × 2 texture: entry (r, g, b) at texel (r + 2 b, g). It maps each colour
  // to (g, b, r) and alpha 0.5.
  TestTexture cube{4, 2, {}};
  for (int g = 0; g < 2; ++g) {
    for (int b = 0; b < 2; ++b) {
      for (int r = 0; r < 2; ++r) {
        // Four floats to a texel and four texels to a row: entry (1, 0, 1) is texel (3, 0), which
        // starts at float 12.
        const std::size_t i = (static_cast<std::size_t>(g) * 4 + static_cast<std::size_t>(r + 2 * b)) * 4;
        cube.values.resize(std::max(cube.values.size(), i + 4));
        cube.values[i] = float(g);
        cube.values[i + 1] = float(b);
        cube.values[i + 2] = float(r);
        cube.values[i + 3] = 0.5f;
      }
    }
  }
  const TexelSource source = cube.source();
  const std::vector<Vec4> got = run(Op::color_cube, {{2, 0, 0, 0}}, &source);
  for (std::size_t i = 0; i < kA.size(); ++i) {
    const D4 x = unpremul(d(kA[i]));
    const double alpha = kA[i][3];
    // The cube is linear along each axis, so interpolation is exact: lane 0, straight (0.4, 0.6,
    // 0.8), gives (0.6, 0.8, 0.4) × 0.5. The cube's alpha scales only the result's alpha.
    EXPECT_TRUE(near(got[i], {float(clamp01(x[1]) * alpha), float(clamp01(x[2]) * alpha), float(clamp01(x[0]) * alpha),
                              float(0.5 * alpha)}))
        << "lane " << i;
  }
  // Without its cube the op reads nothing.
  EXPECT_EQ(run(Op::color_cube, {{2, 0, 0, 0}})[2], (Vec4{0, 0, 0, 0}));

  // The same texels read as a 3-point cube, which they are too few for: corners past the texture are
  // transparent rather than texels of the next row or past the end. Lane 0 falls between points (0, 1, 1)
  // and (1, 2, 2) at fractions (0.8, 0.2, 0.6), and only its corner (0, 1, 1), texel (3, 1), is stored;
  // every corner of lane 2 lies beyond the texture.
  const std::vector<Vec4> short_cube = run(Op::color_cube, {{3, 0, 0, 0}}, &source);
  const float weight = 0.2f * 0.8f * 0.4f;
  // Texel (3, 1) holds (1, 1, 1, 0.5). Lane 0's alpha of 0.5 halves the colour, and both alphas
  // together make 0.25.
  EXPECT_TRUE(near(short_cube[0], {weight * 0.5f, weight * 0.5f, weight * 0.5f, weight * 0.25f}));
  // Lane 2 scales to (1.8, 0.2, 1), so its lowest corner (1, 0, 1) is already at texel column 1 +
  // 3 = 4, one past the last.
  EXPECT_EQ(short_cube[2], (Vec4{0, 0, 0, 0}));
}

TEST(PointOps, OnlyPointWiseOpsHaveKernels) {
  for (int n = 0; n <= 255; ++n) {
    const auto op = static_cast<Op>(n);
    // Repeats the op list stated at point_kernel, so a new point kernel must be added here too.
    const bool point = (n >= 1 && n <= 11) || n == 18 || (n >= 30 && n <= 38) || n == 40;
    EXPECT_EQ(point_kernel(op) != nullptr, point) << n;
  }
  EXPECT_EQ(point_inputs(Op::blend_with_mask), 3);
  EXPECT_EQ(point_inputs(Op::vignette), 2);
  EXPECT_EQ(point_inputs(Op::hsl), 1);
}

}  // namespace
}  // namespace corvelin::image
