/*
 * Tests the byte-plane filters and the scaler on small planes held row after row, so pixel (x, y)
 * is byte y * w + x. Maximum, minimum and box results are compared with brute-force versions that
 * visit the whole square around a pixel, on seeded random bytes. Further tests fix the edges of
 * the contract: sizes of 1 and below, even sizes, a source that is also the destination, and empty
 * or short planes. The scaler is checked by properties, such as flat planes staying flat, rather
 * than against a second implementation.
 */
#include "media/image/planes/plane.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "media/io/testing/shrink_test_support.h"

namespace corvelin::planes {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The seed alone decides the bytes, since mt19937 gives the same sequence on every standard
// library, so a failing case can be repeated.
Bytes random_plane(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = std::uint8_t(random() & 0xff);
  return bytes;
}

// The filters written the slow, obvious way.
Bytes naive_extreme(const Bytes& in, int w, int h, int size, bool maximum) {
  // An odd size reaches size / 2 pixels to each side: 5 gives r = 2, a square from -2 to 2.
  const int r = size / 2;
  Bytes out(in.size(), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Starts at the value that cannot win, 0 for a maximum and 255 for a minimum.
      std::uint8_t v = maximum ? 0 : 255;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const int sx = x + dx, sy = y + dy;
          // Positions outside the plane are left out, so an edge counts as neither dark nor
          // bright. The centre is inside, so at least one pixel is read.
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          v = maximum ? std::max(v, in[sy * w + sx]) : std::min(v, in[sy * w + sx]);
        }
      }
      out[y * w + x] = v;
    }
  }
  return out;
}

// Unlike the extremes, a position outside the plane reads the nearest edge pixel, so the divisor
// stays size * size even in a corner.
Bytes naive_box(const Bytes& in, int w, int h, int size) {
  const int r = size / 2;
  Bytes out(in.size(), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      long sum = 0;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) sum += in[std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1)];
      }
      const long count = long(size) * size;
      // Half the count is added to round to nearest: at size 3 a sum of 13 gives 17 / 9 = 1 and a
      // sum of 14 gives 18 / 9 = 2.
      out[y * w + x] = std::uint8_t((sum + count / 2) / count);
    }
  }
  return out;
}

TEST(Plane, FiltersAgreeWithTheirDefinition) {
  // Single pixels, rows and columns are here, and kernels larger than the plane: size 63 reaches
  // 31 pixels each way, which covers even the 31 × 17 plane from its corners.
  const struct {
    int w, h;
  } shapes[] = {{1, 1}, {1, 7}, {9, 1}, {5, 9}, {16, 4}, {31, 17}};
  unsigned seed = 1;
  for (const auto& shape : shapes) {
    for (const int size : {1, 3, 5, 7, 21, 63}) {
      const Bytes in = random_plane(std::size_t(shape.w * shape.h), seed++);
      const auto where = ::testing::Message() << shape.w << "x" << shape.h << " size " << size;
      const auto w = std::uint32_t(shape.w), h = std::uint32_t(shape.h), k = std::uint32_t(size);
      for (const bool maximum : {true, false}) {
        Bytes out(in.size());
        EXPECT_EQ(morphology_into(in, out, w, h, k, maximum), PlaneStatus::ok) << where;
        EXPECT_EQ(out, naive_extreme(in, shape.w, shape.h, size, maximum)) << where << (maximum ? " max" : " min");
        // The form that returns its result must agree with the one that writes into a buffer.
        EXPECT_EQ(morphology(in, w, h, k, maximum), out) << where;
      }
      Bytes box(in.size());
      EXPECT_EQ(box_convolve(in, box, w, h, k), PlaneStatus::ok) << where;
      EXPECT_EQ(box, naive_box(in, shape.w, shape.h, size)) << where << " box";
    }
  }
}

TEST(Plane, MorphologyShapes) {
  Bytes dot(25, 0);
  dot[12] = 200;  // the centre of a 5 × 5 plane
  const Bytes grown = morphology(dot, 5, 5, 3, true);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(grown[std::size_t(y * 5 + x)], inside ? 200 : 0) << x << "," << y;
    }
  }
  // Sizes of 1 and below copy, bytes past the plane included.
  Bytes longer = dot;
  longer.push_back(7);
  EXPECT_EQ(morphology(longer, 5, 5, 1, true), longer);
  EXPECT_EQ(morphology(longer, 5, 5, 0, false), longer);
  // Otherwise the result has the source's length and the bytes past the plane are left at zero.
  const Bytes eroded = morphology(longer, 5, 5, 3, false);
  EXPECT_EQ(eroded.size(), longer.size());
  EXPECT_EQ(eroded.back(), 0);
  // Every 3 × 3 square holds a dark pixel, so the minimum removes the lone bright one: 25 zeros in
  // the plane and one past it.
  EXPECT_EQ(std::count(eroded.begin(), eroded.end(), 0), 26);
}

TEST(Plane, EvenKernelsAreRefused) {
  const Bytes in = random_plane(12, 5);
  // Filled with 9 so that a write by a refused call would show below.
  Bytes out(12, 9);
  EXPECT_EQ(morphology_into(in, out, 4, 3, 2, true), PlaneStatus::invalid_kernel_size);
  EXPECT_EQ(box_convolve(in, out, 4, 3, 4), PlaneStatus::invalid_kernel_size);
  // Size 0 is refused here, while morphology treats it as a copy.
  EXPECT_EQ(box_convolve(in, out, 4, 3, 0), PlaneStatus::invalid_kernel_size);
  EXPECT_EQ(out, Bytes(12, 9));
  // This form has no status to return, so a refused size shows only as zeros of the source's
  // length.
  EXPECT_EQ(morphology(in, 4, 3, 4, true), Bytes(12, 0));
}

TEST(Plane, SourceAndDestinationMayBeTheSameBytes) {
  const Bytes in = random_plane(6 * 5, 9);
  // The expected bytes come from separate buffers, so they show whether the in-place call read
  // pixels it had already overwritten.
  Bytes expected(in.size()), in_place = in;
  ASSERT_EQ(morphology_into(in, expected, 6, 5, 3, true), PlaneStatus::ok);
  ASSERT_EQ(morphology_into(in_place, in_place, 6, 5, 3, true), PlaneStatus::ok);
  EXPECT_EQ(in_place, expected);
  // Restored because the maximum above has overwritten it.
  in_place = in;
  ASSERT_EQ(box_convolve(in, expected, 6, 5, 3), PlaneStatus::ok);
  ASSERT_EQ(box_convolve(in_place, in_place, 6, 5, 3), PlaneStatus::ok);
  EXPECT_EQ(in_place, expected);
}

TEST(Plane, Scale) {
  const Bytes in = random_plane(16, 3);
  Bytes out(4, 0);
  EXPECT_TRUE(scale(in, 4, 4, out, 2, 2));
  // The weights of every output pixel sum to one: a flat plane stays flat at any size.
  const Bytes flat(7 * 5, 200);
  // The sizes shrink one side while growing the other (3 × 11, 20 × 2), shrink to a single pixel,
  // and keep 7 × 5 as it is.
  for (const auto& [w, h] : {std::pair{3u, 11u}, std::pair{1u, 1u}, std::pair{20u, 2u}, std::pair{7u, 5u}}) {
    Bytes scaled(std::size_t{w} * h);
    EXPECT_TRUE(scale(flat, 7, 5, scaled, w, h));
    EXPECT_EQ(scaled, Bytes(scaled.size(), 200)) << w << "x" << h;
  }
  // The same size gives the same picture: the filter weights whole pixels by 1 and 0.
  Bytes same(16);
  EXPECT_TRUE(scale(in, 4, 4, same, 4, 4));
  EXPECT_EQ(same, in);
  // A dark left half and a bright right half stay so when halved.
  Bytes halves(8 * 2);
  // Sets columns 4 to 7 of both rows; the second row starts at byte 8.
  for (int x = 4; x < 8; ++x) halves[std::size_t(x)] = halves[std::size_t(8 + x)] = 255;
  Bytes half(4);
  EXPECT_TRUE(scale(halves, 8, 2, half, 4, 1));
  // Each output pixel spans two source columns, so the outer ones lie away from the edge; the
  // bounds still allow a small leak across it.
  EXPECT_LT(half[0], 8);
  EXPECT_GT(half[3], 247);

  Bytes none;
  // A zero side in the target, or in the source below, is reported as false and does not stop the
  // program as a short buffer does.
  EXPECT_FALSE(scale(in, 4, 4, none, 0, 3));
  EXPECT_FALSE(scale(none, 0, 0, out, 2, 2));
}

// Mattes shrink pixel centre to pixel centre: mirrored impulses answer mirrored, and a checkerboard comes out
// at the middle level wherever the kernel stays inside the plane.
TEST(Plane, ShrinkingKeepsPixelCentres) {
  using testing_support::Shrink;
  // Adapts scale to the shared check: the pattern is sampled at each source pixel, multiplied by
  // 255 and rounded to a byte, and the shrunk bytes go back as floats.
  const auto shrunk = [](const Shrink& s, const testing_support::Pattern& pattern) {
    Bytes source;
    for (std::uint32_t y = 0; y < s.source_height; ++y)
      for (std::uint32_t x = 0; x < s.source_width; ++x)
        source.push_back(std::uint8_t(std::lround(255 * pattern(x, y))));
    Bytes out(std::size_t{s.width} * s.height);
    EXPECT_TRUE(scale(source, s.source_width, s.source_height, out, s.width, s.height));
    return std::vector<float>(out.begin(), out.end());
  };
  testing_support::expect_centred_shrinks(shrunk, 126, 129, 1);
}

TEST(PlaneDeathTest, ShortPlanesStop) {
  const Bytes short_plane(99);
  Bytes enough(100);
  EXPECT_DEATH(plane(short_plane, 10, 10), "a 10x10 plane needs 100 bytes");
  // The same 100 bytes that hold 10 × 10 are too few with one more row.
  EXPECT_DEATH((void)morphology_into(enough, enough, 10, 11, 3, true), "a 10x11 plane needs 110 bytes");
  EXPECT_DEATH((void)box_convolve(short_plane, enough, 10, 10, 3), "a 10x10 plane needs 100 bytes");
  // Here the source is long enough and the target is short: 21 × 5 is 105.
  EXPECT_DEATH((void)scale(enough, 10, 10, enough, 21, 5), "a 21x5 plane needs 105 bytes");
}

}  // namespace
}  // namespace corvelin::planes
