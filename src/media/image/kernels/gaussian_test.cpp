#include "media/image/kernels/gaussian.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

constexpr std::size_t kParams = 96;

// P0 = (sigma, n, given, 0), then the weights w0 … wn four to a vector when given.
std::vector<Vec4> blur_params(float sigma, int n, bool given) {
  std::vector<Vec4> p{{sigma, static_cast<float>(n), given ? 1.0f : 0.0f, 0}};
  if (given) {
    for (int k = 0; k <= n; ++k) {
      if (k % 4 == 0) p.push_back({});
      p.back()[static_cast<std::size_t>(k % 4)] = gauss_box(static_cast<float>(k), sigma);
    }
  }
  p.resize(kParams, Vec4{});
  return p;
}

Sampler texture(const TestTexture& t, std::uint8_t steps = 0, bool clear_edge = true) {
  Sampler s{{SamplerKind::texture, clear_edge, steps, {}, {}, {}}, t.source()};
  s.desc.steps[0] = {1, 0, 0, 1, 0, 0, StepKind::crop, -100, -100, 1000, 1000};
  return s;
}

std::vector<Vec4> pass(int axis, const Sampler& s, const std::vector<Vec4>& p, float origin_x) {
  Pixels out;
  gaussian_pass(axis, s, p.data(), p.size(), origin_x, 0, 0, 3, 40, out);
  return lanes_of(out, 40);
}

TEST(Gaussian, ErfAndBoxWeights) {
  for (const float x : {-3.0f, -0.5f, 0.0f, 0.1f, 1.0f, 2.5f}) EXPECT_NEAR(erf_approx(x), std::erf(x), 2e-7) << x;
  float total = 0;
  for (int k = -20; k <= 20; ++k) total += gauss_box(static_cast<float>(k), 3);
  EXPECT_NEAR(total, 1, 1e-5);
  EXPECT_FLOAT_EQ(gauss_box(1, 2), gauss_box(-1, 2));
}

TEST(Gaussian, GivenWeightsDrawAsComputedOnes) {
  const TestTexture ramp = ramp_texture(48, 8, 0.01f);
  const std::vector<Vec4> given = blur_params(1.7f, 7, true);
  const std::vector<Vec4> computed = blur_params(1.7f, 7, false);
  for (const int axis : {0, 1}) {
    // On the texture's grid (single texels), through a crop step (bilinear reads), off the grid.
    for (const std::uint8_t steps : {0, 1}) {
      for (const float origin_x : {-4.0f, 0.5f}) {
        EXPECT_EQ(pass(axis, texture(ramp, steps), given, origin_x),
                  pass(axis, texture(ramp, steps), computed, origin_x));
      }
    }
    EXPECT_EQ(pass(axis, texture(ramp, 0), given, -4), pass(axis, texture(ramp, 1), given, -4));
  }
  // The sum runs over −n … n in order, each tap one texel.
  const auto got = pass(0, texture(ramp, 0), given, 0);
  float expected = 0;
  for (int k = -7; k <= 7; ++k) {
    const int x = 5 + k;
    const float v = x >= 0 ? ramp.at(static_cast<std::uint32_t>(x), 3)[0] : 0;
    expected += v * gauss_box(static_cast<float>(std::abs(k)), 1.7f);
  }
  EXPECT_FLOAT_EQ(got[5][0], expected);
}

TEST(Gaussian, WeightsPastTheParametersReadZero) {
  // 1,001 weights do not fit in 96 vectors: offsets from 380 on weigh nothing (the edge repeats, so
  // every tap reads something).
  const TestTexture ramp = ramp_texture(8, 8);
  std::vector<Vec4> wide = blur_params(300, 1000, true);
  std::vector<Vec4> fitting = wide;
  fitting[0][1] = 379;
  EXPECT_EQ(pass(0, texture(ramp, 0, false), wide, 0), pass(0, texture(ramp, 0, false), fitting, 0));
}

}  // namespace
}  // namespace corvelin::image
