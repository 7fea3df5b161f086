#pragma once
// What a half-float texel holds. Intermediate textures store RGBA at half precision; `r16` gives the value
// such a texel keeps (the mantissa cut to 10 bits toward zero, magnitudes below 2^-14 flushed to 0), and
// the level programs apply it to every mean so that one pass equals a chain of halvings bit for bit.
// `half_store` is what every write into a half-float texture goes through, whether the texture keeps f32
// values or half-float bits: r16, and magnitudes beyond the largest half (65504) become infinite.

#include <cstdint>

#include "media/image/vec4.h"

namespace corvelin::image {

float r16(float v);
Vec4 r16(const Vec4& v);

float half_store(float v);

// Exact for every value half_store gives; any other value is passed through half_store first.
std::uint16_t half_bits(float v);

// Every half-precision pattern, subnormals included.
float from_half_bits(std::uint16_t h);

}  // namespace corvelin::image
