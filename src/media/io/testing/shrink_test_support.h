#pragma once
// Pictures for the tests of the scalers that shrink (used by *_test.cpp files only): three ratios, a one-pixel
// checkerboard and single-pixel impulses. Pixel centres meet: target x + 1/2 sits at source (x + 1/2) × ratio,
// the one mapping under which the mirror image of a source shrinks to the mirror image of its result, so an
// impulse and its mirror image must give mirrored responses.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::testing_support {

struct Shrink {
  const char* name;
  std::uint32_t source_width, source_height;
  std::uint32_t width, height;
};

inline constexpr std::array<Shrink, 3> kShrinks = {{
    {"2:1", 64, 36, 32, 18},
    {"3:1", 66, 36, 22, 12},
    {"1.5:1", 48, 36, 32, 24},
}};

// One value per source pixel, 0 to 1, rows top first.
using Pattern = std::function<float(std::uint32_t x, std::uint32_t y)>;
// The pattern shrunk by one scaler: one value per target pixel, rows top first, in whatever unit it works in.
using Shrinker = std::function<std::vector<float>(const Shrink&, const Pattern&)>;

inline float checker(std::uint32_t x, std::uint32_t y) { return (x + y) % 2 ? 1.0f : 0.0f; }

// The target pixels at least `margin` from every edge, where no kernel reaches past the source.
inline std::vector<float> inner(const Shrink& s, const std::vector<float>& shrunk, std::uint32_t margin) {
  std::vector<float> kept;
  for (std::uint32_t y = margin; y + margin < s.height; ++y)
    for (std::uint32_t x = margin; x + margin < s.width; ++x) kept.push_back(shrunk[std::size_t{y} * s.width + x]);
  return kept;
}

// The lowest and highest target pixel of the shrunk checkerboard, at least `margin` from every edge.
inline std::pair<float, float> checker_range(const Shrink& s, const Shrinker& shrink, std::uint32_t margin) {
  const std::vector<float> kept = inner(s, shrink(s, checker), margin);
  if (kept.empty()) return {0.0f, 0.0f};
  const auto [low, high] = std::minmax_element(kept.begin(), kept.end());
  return {*low, *high};
}

// Impulses here and there, each against its mirror image through the picture's centre: the responses must be
// each other's mirror image within `tolerance`.
inline void expect_mirrored_impulses(const Shrink& s, const Shrinker& shrink, float tolerance) {
  const std::uint32_t w = s.source_width, h = s.source_height;
  const std::array<std::array<std::uint32_t, 2>, 4> lit = {{{w / 3, h / 3}, {w / 3 + 1, h / 2}, {1, 2}, {w / 2, 0}}};
  for (const auto& [px, py] : lit) {
    const std::uint32_t qx = w - 1 - px, qy = h - 1 - py;
    const auto one = shrink(s, [&](std::uint32_t x, std::uint32_t y) { return x == px && y == py ? 1.0f : 0.0f; });
    const auto other = shrink(s, [&](std::uint32_t x, std::uint32_t y) { return x == qx && y == qy ? 1.0f : 0.0f; });
    ASSERT_EQ(one.size(), std::size_t{s.width} * s.height);
    ASSERT_EQ(other.size(), one.size());
    int wrong = 0;
    for (std::uint32_t y = 0; y < s.height; ++y) {
      for (std::uint32_t x = 0; x < s.width; ++x) {
        const float a = one[std::size_t{y} * s.width + x];
        const float b = other[std::size_t{s.height - 1 - y} * s.width + (s.width - 1 - x)];
        if (std::abs(a - b) > tolerance && ++wrong <= 3)
          ADD_FAILURE() << s.name << ", impulse at " << px << "," << py << ": target " << x << "," << y << " is " << a
                        << ", its mirror image " << b;
      }
    }
  }
}

// At every ratio: the checkerboard's target pixels at least 4 from every edge within [low, high], and
// impulses mirrored within `tolerance`.
inline void expect_centred_shrinks(const Shrinker& shrink, float low, float high, float tolerance) {
  for (const Shrink& s : kShrinks) {
    SCOPED_TRACE(s.name);
    const auto [lowest, highest] = checker_range(s, shrink, 4);
    EXPECT_GE(lowest, low);
    EXPECT_LE(highest, high);
    expect_mirrored_impulses(s, shrink, tolerance);
  }
}

}  // namespace corvelin::testing_support
