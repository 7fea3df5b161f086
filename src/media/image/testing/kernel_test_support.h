#pragma once
// Small spans, textures and comparisons for the kernel tests (used by *_test.cpp files only).

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/halving.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

inline void PrintTo(const Vec4& v, std::ostream* os) {
  *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")";
}

inline Pixels span_of(const std::vector<Vec4>& lanes) {
  Pixels p;
  clear(p, kLanes);
  for (std::size_t i = 0; i < lanes.size(); ++i) set_lane(p, static_cast<int>(i), lanes[i]);
  return p;
}

inline std::vector<Vec4> lanes_of(const Pixels& p, int n) {
  std::vector<Vec4> v;
  for (int i = 0; i < n; ++i) v.push_back(lane(p, i));
  return v;
}

// Float RGBA texels, rows bottom first, kept alive by the caller.
struct TestTexture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> values;

  TexelSource source() const { return {values.data(), width, height, TexelStorage::f32, nullptr}; }
  Vec4 at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {values[i], values[i + 1], values[i + 2], values[i + 3]};
  }
};

// A texture whose texel (x, y) holds (x, y, x + 10 y, 1) scaled by `scale`: every texel differs.
inline TestTexture ramp_texture(std::uint32_t width, std::uint32_t height, float scale = 1) {
  TestTexture t{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      t.values.insert(t.values.end(), {fx * scale, fy * scale, (fx + 10 * fy) * scale, 1});
    }
  }
  return t;
}

// One halving step into a texture that stores what a half-float texture does.
inline TestTexture halved(const TestTexture& t, bool along_y) {
  TestTexture out{along_y ? t.width : (t.width + 1) / 2, along_y ? (t.height + 1) / 2 : t.height, {}};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    Pixels row;
    halve_row(t.source(), along_y, 0, y, static_cast<int>(out.width), row);
    for (int i = 0; i < static_cast<int>(out.width); ++i) {
      for (const float c : lane(row, i)) out.values.push_back(half_store(c));
    }
  }
  return out;
}

inline ::testing::AssertionResult near(const Vec4& actual, const Vec4& expected, double tolerance = 1e-5) {
  for (std::size_t c = 0; c < 4; ++c) {
    const double a = actual[c];
    const double e = expected[c];
    if (std::isnan(a) != std::isnan(e) || std::fabs(a - e) > tolerance * std::max(1.0, std::fabs(e))) {
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ") is not ("
             << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace corvelin::image
