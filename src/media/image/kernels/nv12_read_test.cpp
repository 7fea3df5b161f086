#include "media/image/kernels/nv12_read.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/kernels/half_float.h"
#include "media/image/kernels/halving.h"
#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

constexpr float kr709 = 0.2126f, kb709 = 0.0722f;

struct TwoPlanes {
  std::uint32_t width, height;
  std::vector<std::uint8_t> luma, chroma;  // rows top first

  Nv12Planes planes(bool full) const {
    const std::uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    return {{luma.data(), width, height, TexelStorage::r8, nullptr},
            {chroma.data(), cw, ch, TexelStorage::rg8, nullptr},
            {kr709, kb709, full ? 1.0f : 0.0f, static_cast<float>(height)}};
  }
};

TwoPlanes flat(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
  TwoPlanes f{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, y), {}};
  for (std::uint32_t i = 0; i < ((w + 1) / 2) * ((h + 1) / 2); ++i) f.chroma.insert(f.chroma.end(), {cb, cr});
  return f;
}

TEST(Nv12Read, GreysAndRanges) {
  EXPECT_TRUE(near(nv12_at(flat(2, 2, 16, 128, 128).planes(false), 0, 0), {0, 0, 0, 1}));
  EXPECT_TRUE(near(nv12_at(flat(2, 2, 235, 128, 128).planes(false), 1, 1), {1, 1, 1, 1}));
  const float grey = (128.0f - 16) / 219;
  EXPECT_TRUE(near(nv12_at(flat(2, 2, 128, 128, 128).planes(false), 0, 1), {grey, grey, grey, 1}));
  EXPECT_TRUE(near(nv12_at(flat(2, 2, 255, 128, 128).planes(true), 0, 0), {1, 1, 1, 1}));
  // Red difference only: R = Y' + 2 (1 − kr) Pr, B = Y', G from the luma equation; nothing is clamped.
  const Vec4 reddish = nv12_at(flat(2, 2, 128, 128, 240).planes(false), 0, 0);
  const float pr = (240.0f - 128) / 224;
  const float r = grey + 2 * (1 - kr709) * pr;
  EXPECT_TRUE(near(reddish, {r, (grey - kr709 * r - kb709 * grey) / (1 - kr709 - kb709), grey, 1}));
}

TEST(Nv12Read, RowsTurnAndChromaIsBilinear) {
  // 4 × 2: luma rows top first 10 and 200; chroma Cb 100 then 200 across, Cr 128.
  TwoPlanes f{4, 2, {10, 10, 10, 10, 200, 200, 200, 200}, {100, 128, 200, 128}};
  const Nv12Planes p = f.planes(true);
  // Bottom row (y = 0) is the second row of the frame.
  const Vec4 bottom = nv12_at(p, 1, 0);
  const Vec4 top = nv12_at(p, 1, 1);
  EXPECT_GT(bottom[1], top[1]);
  // At x = 1 the chroma is read at 0.25 between the two chroma texels: Cb 125.
  const float cb = 125;
  const float y_bottom = 200.0f / 255;
  EXPECT_NEAR(bottom[2], y_bottom + 2 * (1 - kb709) * (cb - 128) / 254, 1e-5);
  // x = 0 clamps the left neighbour to the plane: Cb 100.
  EXPECT_NEAR(nv12_at(p, 0, 0)[2], y_bottom + 2 * (1 - kb709) * (100.0f - 128) / 254, 1e-5);
}

TEST(Nv12Read, RowsGiveTheValuesOfSingleTexels) {
  TwoPlanes small{9, 7, {}, {}};
  for (std::uint32_t i = 0; i < 63; ++i) small.luma.push_back(static_cast<std::uint8_t>(3 + 41 * i % 250));
  for (std::uint32_t i = 0; i < 20; ++i)
    small.chroma.insert(small.chroma.end(), {std::uint8_t(17 + 13 * i), std::uint8_t(230 - 11 * i)});
  // Every byte in each plane: 1120 luma texels and 280 chroma pairs, spans of a full lane count.
  TwoPlanes every_byte{70, 16, {}, {}};
  for (std::uint32_t i = 0; i < 70 * 16; ++i) every_byte.luma.push_back(static_cast<std::uint8_t>(7 * i));
  for (std::uint32_t i = 0; i < 35 * 8; ++i)
    every_byte.chroma.insert(every_byte.chroma.end(), {std::uint8_t(3 * i), std::uint8_t(5 * i + 7)});
  for (const TwoPlanes* f : {&small, &every_byte}) {
    for (const bool full : {false, true}) {
      for (const auto& [kr, kb] : {std::pair{kr709, kb709}, std::pair{0.299f, 0.114f}}) {
        Nv12Planes p = f->planes(full);
        p.conversion[0] = kr;
        p.conversion[1] = kb;
        for (std::uint32_t y = 0; y < f->height; ++y) {
          for (const std::uint32_t x0 : {0u, 1u, 2u, 6u}) {
            Pixels row;
            const int n = static_cast<int>(std::min<std::uint32_t>(kLanes, f->width - x0));
            nv12_row(p, x0, y, n, row);
            for (int i = 0; i < n; ++i) {
              ASSERT_EQ(lane(row, i), nv12_at(p, x0 + i, y)) << full << " " << kr << " at " << x0 + i << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST(Nv12Read, LevelPassEqualsConversionThenHalvings) {
  TwoPlanes f{7, 5, {}, {}};
  for (std::uint32_t i = 0; i < 35; ++i) f.luma.push_back(static_cast<std::uint8_t>(16 + 37 * i % 200));
  for (std::uint32_t i = 0; i < 12; ++i)
    f.chroma.insert(f.chroma.end(), {std::uint8_t(60 + 11 * i), std::uint8_t(200 - 9 * i)});
  const Nv12Planes p = f.planes(false);
  // The full-size conversion as a half-float texture, then the chain of single halvings.
  TestTexture full{7, 5, {}};
  for (std::uint32_t y = 0; y < 5; ++y) {
    Pixels row;
    nv12_row(p, 0, y, 7, row);
    for (const Vec4& v : lanes_of(row, 7)) {
      for (const float c : v) full.values.push_back(half_store(c));
    }
  }
  for (const auto& [hx, hy] : {std::pair{1u, 1u}, std::pair{2u, 0u}, std::pair{0u, 2u}}) {
    TestTexture chain = full;
    for (std::uint32_t i = 0; i < hx; ++i) chain = halved(chain, false);
    for (std::uint32_t i = 0; i < hy; ++i) chain = halved(chain, true);
    for (std::uint32_t y = 0; y < chain.height; ++y) {
      Pixels row;
      nv12_level_row(p, hx, hy, 7, 5, 0, y, static_cast<int>(chain.width), row);
      for (std::uint32_t x = 0; x < chain.width; ++x) {
        Vec4 v = lane(row, static_cast<int>(x));
        for (float& c : v) c = half_store(c);
        EXPECT_EQ(v, chain.at(x, y)) << hx << " " << hy << " at " << x << ", " << y;
      }
    }
  }
}

// The level pass reads each span's base rows in runs; every level texel must still be the one the
// texel-by-texel reduction of converted texels gives, for spans of any start and length, inside and past
// the picture's edge, at every halving count up to the most and beyond it.
TEST(Nv12Read, LevelRowsEqualTheReductionOfSingleTexels) {
  TwoPlanes f{150, 37, {}, {}};
  for (std::uint32_t i = 0; i < 150 * 37; ++i) f.luma.push_back(static_cast<std::uint8_t>(11 + 53 * i % 233));
  for (std::uint32_t i = 0; i < 75 * 19; ++i)
    f.chroma.insert(f.chroma.end(), {std::uint8_t(29 * i + 5), std::uint8_t(250 - 7 * i)});
  for (const bool full : {false, true}) {
    const Nv12Planes p = f.planes(full);
    for (const auto& [hx, hy] : {std::pair{1u, 1u}, std::pair{2u, 2u}, std::pair{3u, 1u}, std::pair{0u, 3u},
                                 std::pair{4u, 4u}, std::pair{5u, 2u}}) {
      const std::uint32_t level_width = std::max(1u, 150u >> std::min(hx, 4u));
      // The level's own width, rounded up: a span that ends on it pairs the odd last texels with themselves.
      const std::uint32_t level_side = (150u + (1u << std::min(hx, 4u)) - 1) >> std::min(hx, 4u);
      for (std::uint32_t y = 0; y < std::max(1u, 37u >> std::min(hy, 4u)) + 1; ++y) {
        for (const auto& [x0, n] :
             {std::pair{0u, 1}, std::pair{0u, kLanes}, std::pair{3u, 17}, std::pair{level_side - 9, 9},
              std::pair{level_width - 2, 5}, std::pair{level_width + 3, 2}}) {
          Pixels fast;
          Pixels reference;
          nv12_level_row(p, hx, hy, 150, 37, x0, y, n, fast);
          level_row(hx, hy, 150, 37, x0, y, n, reference,
                    [&](std::uint32_t x, std::uint32_t row) { return r16(nv12_at(p, x, row)); });
          for (int i = 0; i < n; ++i) {
            ASSERT_EQ(lane(fast, i), lane(reference, i))
                << full << " " << hx << "x" << hy << " at " << x0 + i << ", " << y;
          }
        }
      }
    }
  }
}

// A picture read in place, as a planes420 source, is its conversion pass's half-float texture read: runs on
// the grid that reach past either side (both edge rules), rows outside, and bilinear reads between texels on
// one row or many, from the picture's start or further in, and spread over more texels than a span.
TEST(Nv12Read, PlanesReadInPlaceEqualTheirConvertedTexture) {
  for (const auto& [w, h] : {std::pair{37u, 5u}, std::pair{301u, 3u}}) {
    TwoPlanes f{w, h, {}, {}};
    for (std::uint32_t i = 0; i < w * h; ++i) f.luma.push_back(static_cast<std::uint8_t>(5 + 67 * i % 247));
    for (std::uint32_t i = 0; i < (w + 1) / 2 * ((h + 1) / 2); ++i)
      f.chroma.insert(f.chroma.end(), {std::uint8_t(31 * i + 9), std::uint8_t(240 - 13 * i)});
    for (const bool full : {false, true}) {
      const Nv12Planes p = f.planes(full);
      std::vector<float> stored;
      for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
          for (const float v : nv12_at(p, x, y)) stored.push_back(half_store(v));
        }
      }
      const TexelSource texture{stored.data(), w, h, TexelStorage::f32, nullptr};
      const TexelSource in_place{&p, w, h, TexelStorage::planes420, nullptr};
      const int right = static_cast<int>(w);
      for (const bool clear_edge : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << w << "x" << h << (full ? ", full range" : "") << (clear_edge ? ", clear edge" : ""));
        for (const std::int64_t y : {-1, 0, 2, static_cast<int>(h) - 1, static_cast<int>(h)}) {
          for (const auto& [x0, n] : {std::pair{0, 1}, std::pair{0, std::min(right, kLanes)}, std::pair{-5, 12},
                                      std::pair{3, kLanes}, std::pair{right - 7, 11}, std::pair{right + 3, 3}}) {
            Pixels want;
            Pixels got;
            texel_row(texture, x0, y, n, clear_edge, want);
            texel_row(in_place, x0, y, n, clear_edge, got);
            for (int i = 0; i < n; ++i) ASSERT_EQ(lane(got, i), lane(want, i)) << "at " << x0 + i << ", " << y;
          }
        }
        for (const auto& [start, spread] : {std::pair{-1.3f, 0.71f}, std::pair{7.7f, 0.71f}, std::pair{-1.3f, 5.3f}}) {
          for (const bool one_row : {false, true}) {
            float x[kLanes];
            float y[kLanes];
            for (int i = 0; i < kLanes; ++i) {
              x[i] = start + spread * static_cast<float>(i);
              y[i] = one_row ? 1.25f : 0.2f + 0.37f * static_cast<float>(i % 7);
            }
            Pixels want;
            Pixels got;
            tex_read(texture, {0, 0, 1, 1}, x, y, kLanes, clear_edge, want);
            tex_read(in_place, {0, 0, 1, 1}, x, y, kLanes, clear_edge, got);
            for (int i = 0; i < kLanes; ++i) {
              ASSERT_EQ(lane(got, i), lane(want, i))
                  << start << " + " << spread << (one_row ? " on one row" : "") << ", lane " << i;
            }
          }
        }
      }
    }
  }
}

// Rows of 8-bit-scaled values converted a block at a time give each texel's own conversion bit for bit, in
// both ranges and whether a row ends inside a block, at its end or just past it.
TEST(Nv12Read, ScaledRowsGiveEachTexelsConversion) {
  for (const Vec4 conversion : {Vec4{0.2126f, 0.0722f, 0, 0}, Vec4{0.299f, 0.114f, 1, 0}}) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{100}}) {
      SCOPED_TRACE(testing::Message() << "range " << conversion[2] << ", " << n << " texels");
      std::vector<std::uint16_t> luma(n);
      std::vector<std::uint16_t> chroma(2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        luma[i] = static_cast<std::uint16_t>(i * 2741u % 65536u);
        chroma[2 * i] = static_cast<std::uint16_t>(65535u - i * 977u % 65536u);
        chroma[2 * i + 1] = static_cast<std::uint16_t>(i * 15013u % 65536u);
      }
      std::vector<float> rgba(4 * n + 4, -7.0f);
      ycbcr_16_row(conversion, luma.data(), chroma.data(), n, rgba.data());
      for (std::size_t i = 0; i < n; ++i) {
        const Vec4 want =
            ycbcr_converted(conversion, luma[i] / 256.0f, chroma[2 * i] / 256.0f, chroma[2 * i + 1] / 256.0f);
        for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(rgba[4 * i + k], want[k]) << "texel " << i << " channel " << k;
      }
      for (std::size_t k = 4 * n; k < rgba.size(); ++k) EXPECT_EQ(rgba[k], -7.0f);  // nothing past the row
    }
  }
}

}  // namespace
}  // namespace corvelin::image
