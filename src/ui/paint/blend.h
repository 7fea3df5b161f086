#pragma once
// Putting colour down: source-over blending into premultiplied 0xAARRGGBB words, in sRGB values as the
// shapes' edges were designed for (nothing is converted to linear light).

#include <algorithm>
#include <cstdint>

#include "ui/paint/pixel_target.h"
#include "ui/style/colour.h"

namespace corvelin::ui::blend {

// Each of the four bytes of `x` times a / 255, rounded.
inline std::uint32_t byte_mul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t lo = (x & 0xff00ffu) * a + 0x800080u;
  lo = ((lo + ((lo >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t hi = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
  hi = (hi + ((hi >> 8) & 0xff00ffu)) & 0xff00ff00u;
  return hi | lo;
}

// x × (255 - t) + y × t, byte by byte, over 255, rounded.
inline std::uint32_t interpolate(std::uint32_t x, std::uint32_t y, std::uint32_t t) {
  const std::uint32_t s = 255u - t;
  std::uint32_t lo = (x & 0xff00ffu) * s + (y & 0xff00ffu) * t + 0x800080u;
  lo = ((lo + ((lo >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t hi = ((x >> 8) & 0xff00ffu) * s + ((y >> 8) & 0xff00ffu) * t + 0x800080u;
  hi = (hi + ((hi >> 8) & 0xff00ffu)) & 0xff00ff00u;
  return hi | lo;
}

// `src` (premultiplied) over `dst`.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) { return src + byte_mul(dst, 255u - (src >> 24)); }

inline float saturate(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN gives 0

inline std::uint32_t to_byte(float unit) { return static_cast<std::uint32_t>(saturate(unit) * 255.0f + 0.5f); }

// The premultiplied word of a straight colour whose alpha is scaled by `alpha_scale`.
inline std::uint32_t premultiplied(const Rgba& colour, float alpha_scale = 1) {
  const float a = saturate(colour.a * alpha_scale);
  return (to_byte(a) << 24) | (to_byte(colour.r * a) << 16) | (to_byte(colour.g * a) << 8) | to_byte(colour.b * a);
}

// Each of `count` words set to `value`. Sixteen bytes are stored at a time: the toolkit's largest cost is
// laying opaque panel backgrounds, and a loop of single words ran at a quarter of what memory takes.
void fill(std::uint32_t* dst, int count, std::uint32_t value);

// `src` over each of `count` words; an opaque source simply replaces them.
void span(std::uint32_t* dst, int count, std::uint32_t src);

// `src` scaled by each pixel's coverage (0 to 255) over the words.
void masked_span(std::uint32_t* dst, const std::uint8_t* coverage, int count, std::uint32_t src);

// A box of coverage (0 to 255, rows `stride` bytes apart) at `box` in the target, blended as by
// `masked_span` on the pixels of `clip` (which lies within the target). Strides padded to whole groups of
// four with 0 are blended a group at a time where the clip leaves room for the padding.
void masked_rect(const PixelTarget& target, const PixelRect& clip, const PixelRect& box, const std::uint8_t* coverage,
                 int stride, std::uint32_t src);

// Premultiplied pixels over the words, each scaled by `alpha` (0 to 255) and, when given, by its
// coverage.
void pixels_span(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint32_t alpha,
                 const std::uint8_t* coverage = nullptr);

// A box of premultiplied pixels (rows `stride` words apart) at `box` in the target, scaled by `alpha`, on
// the pixels of `clip`.
void pixels_rect(const PixelTarget& target, const PixelRect& clip, const PixelRect& box, const std::uint32_t* pixels,
                 int stride, std::uint32_t alpha);

// A premultiplied colour, scaled by `alpha_scale` throughout, over one word.
inline void premultiplied_pixel(std::uint32_t& dst, const Rgba& colour, float alpha_scale) {
  const float a = saturate(colour.a * alpha_scale);
  const std::uint32_t src = (to_byte(a) << 24) | (to_byte(std::min(colour.r * alpha_scale, a)) << 16) |
                            (to_byte(std::min(colour.g * alpha_scale, a)) << 8) |
                            to_byte(std::min(colour.b * alpha_scale, a));
  if (src != 0) dst = over(src, dst);
}

// A straight colour whose alpha is scaled by `alpha_scale` over one word.
inline void pixel(std::uint32_t& dst, const Rgba& colour, float alpha_scale) {
  const std::uint32_t src = premultiplied(colour, alpha_scale);
  if (src != 0) dst = over(src, dst);
}

}  // namespace corvelin::ui::blend
