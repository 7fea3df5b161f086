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

// Exact for every value half_store gives; any other value is passed through half_store first. Inline and
// free of branches, as r16 is, for the loops that store whole spans.
inline std::uint16_t half_bits(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(half_store(v));
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  // half_store leaves a normal half's exponent, zero or infinity and NaN: nothing in between.
  const std::uint32_t normal = sign | ((exponent - 112u) << 10) | (mantissa >> 13);
  const std::uint32_t special = sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u);
  return static_cast<std::uint16_t>(exponent == 0xFF ? special : exponent == 0 ? sign : normal);
}

// How decoded stills are stored: the fraction cut toward zero, magnitudes of 65536 and more saturated at
// ±65504 (never infinite), subnormal halves kept and anything below them a signed zero; NaN becomes the
// quiet NaN 0x7E00. Unlike half_bits, which stores what a texture write keeps.
std::uint16_t saturated_half_bits(float v);

// Every half-precision pattern, subnormals included; inline and free of branches for the loops that read
// whole spans.
inline float from_half_bits(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1Fu;
  const std::uint32_t mantissa = h & 0x3FFu;
  const std::uint32_t normal = sign | ((exponent + 112u) << 23) | (mantissa << 13);
  const std::uint32_t special = sign | 0x7F800000u | (mantissa << 13);
  // A subnormal half is its mantissa times 2^-24, exact in f32.
  const std::uint32_t subnormal = sign | std::bit_cast<std::uint32_t>(static_cast<float>(mantissa) * 0x1p-24f);
  return std::bit_cast<float>(exponent == 0x1F ? special : exponent == 0 ? subnormal : normal);
}

}  // namespace corvelin::image
