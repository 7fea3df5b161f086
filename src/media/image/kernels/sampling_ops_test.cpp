#include "media/image/kernels/sampling_ops.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

constexpr int kWidth = 9;

// One bright texel at (4, 4) of a 9 × 9 texture, read with a clear edge.
TestTexture dot() {
  TestTexture t{kWidth, kWidth, std::vector<float>(kWidth * kWidth * 4, 0)};
  for (std::size_t c = 0; c < 4; ++c) t.values[(4 * kWidth + 4) * 4 + c] = 1;
  return t;
}

Sampler texture(const TestTexture& t) { return {{SamplerKind::texture, true, 0, {}, {}, {}}, t.source()}; }

// Op over target row y of a target at the origin, the parameters padded to 96 vectors.
std::vector<Vec4> row(Op op, const Sampler& s, std::vector<Vec4> params, std::uint32_t y) {
  params.resize(96);
  Pixels out;
  sampling_op(op, s, params.data(), params.size(), 0, 0, 0, y, kWidth, out);
  return lanes_of(out, kWidth);
}

std::vector<float> alphas(const std::vector<Vec4>& lanes) {
  std::vector<float> a;
  for (const Vec4& v : lanes) a.push_back(v[3]);
  return a;
}

TEST(SamplingOps, MorphologyOverADisc) {
  const TestTexture d = dot();
  const Sampler s = texture(d);
  // Radius 1.7 counts as 1: the dot grows into a plus, not a square.
  EXPECT_EQ(alphas(row(Op::morphology_maximum, s, {{1.7f, 0, 0, 0}}, 4)),
            (std::vector<float>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(alphas(row(Op::morphology_maximum, s, {{1.7f, 0, 0, 0}}, 3)),
            (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(alphas(row(Op::morphology_maximum, s, {{2, 0, 0, 0}}, 3)), (std::vector<float>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
  // The minimum erases it; a NaN radius is the point alone.
  EXPECT_EQ(alphas(row(Op::morphology_minimum, s, {{1, 0, 0, 0}}, 4)), std::vector<float>(kWidth, 0));
  EXPECT_EQ(alphas(row(Op::morphology_maximum, s, {{std::nanf(""), 0, 0, 0}}, 4)),
            (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(SamplingOps, Blurs) {
  const TestTexture ramp = ramp_texture(kWidth, kWidth, 0.1f);
  const Sampler s = texture(ramp);
  const auto plain = row(Op::read, s, {}, 2);
  EXPECT_EQ(plain[3], ramp.at(3, 2));

  // Zoom blur with no amount is the mean of 100 equal reads.
  const auto still = row(Op::zoom_blur, s, {{4.5f, 4.5f, 0, 0}}, 2);
  for (int i = 0; i < kWidth; ++i) EXPECT_TRUE(near(still[i], plain[i], 1e-6)) << i;
  // With an amount, each read moves towards the centre along the eased line.
  const auto zoomed = row(Op::zoom_blur, s, {{4.5f, 4.5f, 0.5f, 0}}, 2);
  Vec4 mean{};
  for (int k = 0; k < 100; ++k) {
    const double t = k / 99.0;
    const double scale = 1 - 0.5 * t * (1.4 + t * (-1.2 + 0.8 * t));
    const double x = 4.5 + (6.5 - 4.5) * scale, y = 4.5 + (2.5 - 4.5) * scale;
    // The ramp is linear inside the texture, so a bilinear read is the ramp at the point.
    mean[0] += static_cast<float>((x - 0.5) * 0.1 / 100);
    mean[1] += static_cast<float>((y - 0.5) * 0.1 / 100);
  }
  EXPECT_NEAR(zoomed[6][0], mean[0], 2e-3);  // reads are taken to 1/256 of a texel
  EXPECT_NEAR(zoomed[6][1], mean[1], 2e-3);

  // One motion pass: w0 S(p) + w1 (S(p ± d)) + w1² (S(p ± 2d)).
  const auto moved = row(Op::motion_blur_pass, s, {{1, 0, 0.375f, 0.25f}}, 2);
  const float x = ramp.at(4, 2)[0];
  EXPECT_FLOAT_EQ(moved[4][0], 0.375f * x + 0.25f * (ramp.at(5, 2)[0] + ramp.at(3, 2)[0]) +
                                   0.0625f * (ramp.at(6, 2)[0] + ramp.at(2, 2)[0]));
}

TEST(SamplingOps, PixellateAndSampleMaps) {
  const TestTexture ramp = ramp_texture(kWidth, kWidth, 0.1f);
  const Sampler s = texture(ramp);
  // Cells of 3 around the origin: every point of a cell reads its centre.
  const auto cells = row(Op::pixellate, s, {{3, 0, 0, 0}}, 4);
  EXPECT_EQ(cells[0], cells[2]);
  EXPECT_EQ(cells[3], cells[5]);
  EXPECT_EQ(cells[4], ramp.at(4, 4));
  EXPECT_NE(cells[2], cells[3]);

  // Two sample maps averaged; the third is ignored while the count is 2.
  std::vector<Vec4> p(25, Vec4{});
  p[0] = {1, 1, 0, 0};
  p[1] = {1, 1, 1, 0};
  p[2] = {1, 1, 5, 5};
  p[24] = {2, 0, 0, 0};
  const auto two = row(Op::motion_blur_samples, s, p, 4);
  EXPECT_TRUE(near(two[2], {0.25f, 0.4f, 4.25f, 1}));
}

}  // namespace
}  // namespace corvelin::image
