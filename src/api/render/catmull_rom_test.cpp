#include "api/render/catmull_rom.h"

#include <gtest/gtest.h>

namespace corvelin::catmull_rom {
namespace {

TEST(CatmullRom, KernelPassesThroughTheSamples) {
  const std::pair<double, double> cases[] = {{0, 1}, {1, 0}, {-1, 0}, {2, 0}, {3, 0}, {0.5, 0.5625}, {1.5, -0.0625}};
  for (const auto& [x, w] : cases) EXPECT_DOUBLE_EQ(weight(x), w) << x;
}

// Four floats a pixel: one row of a horizontal ramp, alpha 1.
std::vector<float> ramp(std::uint32_t width, std::uint32_t height) {
  std::vector<float> pixels;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) pixels.insert(pixels.end(), {float(x) / float(width - 1), 0.5f, 0, 1});
  return pixels;
}

TEST(CatmullRom, KeepsFlatAreasAndSymmetryAtEverySize) {
  const auto source = ramp(16, 8);
  EXPECT_EQ(resampled(source, 16, 8, 16, 8), source);  // the same size is the same picture
  for (const auto& [w, h] : {std::pair{5u, 3u}, {40u, 20u}, {1u, 1u}, {16u, 2u}}) {
    const auto out = resampled(source, 16, 8, w, h);
    ASSERT_EQ(out.size(), std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const float* p = out.data() + (std::size_t(y) * w + x) * 4;
        EXPECT_NEAR(p[1], 0.5f, 1e-6) << w << "x" << h;  // a flat channel stays flat
        EXPECT_NEAR(p[3], 1.0f, 1e-6);
        // The ramp is symmetric about the middle, and so is its resampling.
        const float* mirror = out.data() + (std::size_t(y) * w + (w - 1 - x)) * 4;
        EXPECT_NEAR(p[0] + mirror[0], 1.0f, 1e-5) << w << "x" << h << " at " << x;
      }
    }
  }
}

TEST(CatmullRom, ShrinkingAveragesEverySourcePixel) {
  // A one-pixel line on a dark field shrunk by 4 stays visible, spread over its neighbour, rather than
  // vanishing between samples.
  std::vector<float> source(64 * 4, 0.0f);
  for (int c = 0; c < 4; ++c) source[std::size_t(33) * 4 + c] = 1;
  const auto out = resampled(source, 64, 1, 16, 1);
  float total = 0;
  for (std::size_t x = 0; x < 16; ++x) total += out[x * 4];
  EXPECT_NEAR(total, 0.25f, 1e-3);
  EXPECT_GT(out[8 * 4], 0.1f);
}

}  // namespace
}  // namespace corvelin::catmull_rom
