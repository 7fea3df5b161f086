#pragma once
// Reading two-plane 4:2:0 pictures: an 8-bit luma plane and an interleaved 8-bit CbCr plane at half width
// and half height, both rows top first. A texel is converted to RGB at its own position (target rows y-up,
// so target row y reads source row height − 1 − y) with the chroma read bilinearly between the four
// nearest chroma texels, each clamped to the chroma plane.

#include <cstddef>
#include <cstdint>

#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

struct Nv12Planes {
  TexelSource luma;    // r8, width × height
  TexelSource chroma;  // rg8, half size rounded up: red Cb, green Cr
  // (kr, kb, full range above 0.5, height in texels): the conversion values.
  Vec4 conversion{};
};

// (R, G, B, 1) from 8-bit-scaled luma and chroma by the conversion values; inline, so that row loops vectorise.
inline Vec4 ycbcr_converted(const Vec4& conversion, float luma, float cb, float cr) {
  const auto [kr, kb, full, height] = conversion;
  // Full range takes nothing off the luma (luma − 0 is luma, bit for bit): the ranges chosen as values rather
  // than branches, so that a row loop converts several texels at a time.
  const bool full_range = full > 0.5f;
  const float yp = (luma - (full_range ? 0.0f : 16.0f)) / (full_range ? 255.0f : 219.0f);
  const float chroma_range = full_range ? 254.0f : 224.0f;
  const float pb = (cb - 128) / chroma_range;
  const float pr = (cr - 128) / chroma_range;
  const float r = yp + 2 * (1 - kr) * pr;
  const float b = yp + 2 * (1 - kb) * pb;
  const float g = (yp - kr * r - kb * b) / (1 - kr - kb);
  return {r, g, b, 1};
}

// n texels of luma and interleaved CbCr, each value the byte times 256, converted into n RGBA texels (alpha 1).
void ycbcr_16_row(const Vec4& conversion, const std::uint16_t* luma, const std::uint16_t* chroma, std::size_t n,
                  float* rgba);

// A ycbcr16 texture: a picture scaled from 8-bit planes, kept with each value the byte times 256 and its chroma
// at every texel, read where it lies instead of converted into a float texture first. Its storage is this
// header, then width × height luma values and as many CbCr pairs, plane rows top first (texture row y is plane
// row height − 1 − y). A texel reads as ycbcr_16_row converts it, every channel (alpha's 1 too) times the
// texel's edge weight: its column's times its row's, 1 but in the first and last columns and rows, where a
// picture with fractional edges covers only part of a texel.
struct Ycbcr16Header {
  Vec4 conversion{};       // as for ycbcr_16_row
  Vec4 edges{1, 1, 1, 1};  // the first and last column's weights, then the first and last texture row's
};

// The edge weight of texel (x, y) of a width × height picture, by edges as Ycbcr16Header holds them: its row's
// times its column's.
inline float edge_weight(const Vec4& edges, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                         std::uint32_t height) {
  const float row = y == 0 ? edges[2] : y + 1 == height ? edges[3] : 1.0f;
  return row * (x == 0 ? edges[0] : x + 1 == width ? edges[1] : 1.0f);
}

// Texel (x, y) of a ycbcr16 texture, inside it.
Vec4 ycbcr16_at(const TexelSource& t, std::uint32_t x, std::uint32_t y);

// Lanes first … last − 1 of out from texels x, x + 1, … of row y of a ycbcr16 texture, all inside it.
void ycbcr16_run(const TexelSource& t, std::uint32_t x, std::uint32_t y, int first, int last, Pixels& out);

// The picture at texel (x, y), y counted from the bottom: (R, G, B, 1), unclamped.
Vec4 nv12_at(const Nv12Planes& planes, std::int64_t x, std::int64_t y);

void nv12_row(const Nv12Planes& planes, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

// The picture converted and halved hx times along x and hy along y in one go (every converted texel and
// every mean through r16), over a base of base_width × base_height texels.
void nv12_level_row(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                    std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

}  // namespace corvelin::image
