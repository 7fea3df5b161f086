#pragma once
// What a half-float texel holds. Intermediate textures store RGBA at half precision; `r16` gives the value
// such a texel keeps (the mantissa cut to 10 bits toward zero, magnitudes below 2^-14 flushed to 0), and
// the level programs apply it to every mean so that one pass equals a chain of halvings bit for bit.
// `half_store` is what every write into a half-float texture goes through, whether the texture keeps f32
// values or half-float bits: r16, and magnitudes beyond the largest half (65504) become infinite.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "media/image/kernels/vec4.h"

namespace corvelin::image {

// Inline and free of branches so that loops storing whole spans vectorise.
inline float r16(float v) {
  const float cut = std::bit_cast<float>(std::bit_cast<std::uint32_t>(v) & 0xFFFFE000u);
  return std::fabs(v) < 6.103515625e-5f ? 0.0f : cut;  // 2^-14, the smallest normal half
}

inline float half_store(float v) {
  const float r = r16(v);
  return std::fabs(r) > 65504.0f ? std::copysign(std::numeric_limits<float>::infinity(), r) : r;
}

inline Vec4 r16(const Vec4& v) { return {r16(v[0]), r16(v[1]), r16(v[2]), r16(v[3])}; }

// Exact for every value half_store gives; any other value is passed through half_store first.
std::uint16_t half_bits(float v);

// How decoded stills are stored: the fraction cut toward zero, magnitudes of 65536 and more saturated at
// ±65504 (never infinite), subnormal halves kept and anything below them a signed zero; NaN becomes the
// quiet NaN 0x7E00. Unlike half_bits, which stores what a texture write keeps.
std::uint16_t saturated_half_bits(float v);

// Every half-precision pattern, subnormals included.
float from_half_bits(std::uint16_t h);

}  // namespace corvelin::image
