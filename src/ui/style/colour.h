#pragma once
// Colours as the toolkit keeps them: hue, saturation, lightness and alpha, each 0 to 1. Views write
// 0xRRGGBB and 0xRRGGBBAA values; the painter turns them back into red, green and blue.

#include <cstdint>

namespace corvelin::ui {

struct Hsla {
  float h = 0;  // hue as a fraction of the full turn: 0 is red, 1/3 green, 2/3 blue
  float s = 0;
  float l = 0;
  float a = 0;

  friend bool operator==(const Hsla&, const Hsla&) = default;
};

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr Hsla hsla(float h, float s, float l, float a) { return Hsla{h, s, l, a}; }

// The standard RGB to HSL conversion; grey has hue and saturation 0. Alpha is kept.
Hsla to_hsla(Rgba colour);

// Six hue segments; a hue of 1 is red again, as is 0. Channels come out clamped to 0..1 (NaN as 0).
Rgba to_rgba(Hsla colour);

// 0xRRGGBB, opaque.
Hsla rgb(std::uint32_t hex);

// 0xRRGGBBAA: red in the high byte, alpha in the low one.
Hsla rgba(std::uint32_t hex);

}  // namespace corvelin::ui
