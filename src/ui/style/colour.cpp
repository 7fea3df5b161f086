/*
 * Converts colours between RGB and HSL, with hue, like the other parts, running from 0 to 1. `rgb`
 * and `rgba` unpack a hex number and go through `to_hsla`.
 */
#include "ui/style/colour.h"

#include <algorithm>
#include <cmath>

namespace corvelin::ui {
namespace {

float channel(std::uint32_t hex, int shift) { return static_cast<float>((hex >> shift) & 0xFFu) / 255.0f; }

// NaN is caught first because clamp would let it through.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Hsla to_hsla(Rgba c) {
  const float hi = std::max({c.r, c.g, c.b});
  const float lo = std::min({c.r, c.g, c.b});
  const float l = (hi + lo) / 2;
  // Greys have no hue, and `d` would be a zero divisor below.
  if (hi == lo) return Hsla{0, 0, l, c.a};
  const float d = hi - lo;
  const float s = l > 0.5f ? d / (2 - hi - lo) : d / (hi + lo);
  float h = 0;
  if (hi == c.r) {
    // The 6 keeps the hue positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, a hue of about 0.92.
    h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  } else if (hi == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  return Hsla{h / 6, s, l, c.a};
}

Rgba to_rgba(Hsla c) {
  const float h6 = c.h * 6;
  const float chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
  const float x = chroma * (1 - std::fabs(std::fmod(h6, 2.0f) - 1));
  const float m = c.l - chroma / 2;
  // Hue 1 lands here with `x` at 0 and gives the same red as hue 0.
  float r = chroma, g = 0, b = x;  // the last segment, also for anything outside [0, 5)
  if (h6 >= 0 && h6 < 1) {
    r = chroma, g = x, b = 0;
  } else if (h6 >= 1 && h6 < 2) {
    r = x, g = chroma, b = 0;
  } else if (h6 >= 2 && h6 < 3) {
    r = 0, g = chroma, b = x;
  } else if (h6 >= 3 && h6 < 4) {
    r = 0, g = x, b = chroma;
  } else if (h6 >= 4 && h6 < 5) {
    r = x, g = 0, b = chroma;
  }
  return Rgba{unit(r + m), unit(g + m), unit(b + m), unit(c.a)};
}

Hsla rgb(std::uint32_t hex) { return to_hsla(Rgba{channel(hex, 16), channel(hex, 8), channel(hex, 0), 1}); }

Hsla rgba(std::uint32_t hex) {
  return to_hsla(Rgba{channel(hex, 24), channel(hex, 16), channel(hex, 8), channel(hex, 0)});
}

}  // namespace corvelin::ui
