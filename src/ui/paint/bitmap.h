#pragma once
// A picture in device pixels, kept in memory: what a tree rendered to an image gives, and what the
// painter can draw into.

#include <cstdint>
#include <vector>

#include "ui/paint/pixel_target.h"

namespace corvelin::ui {

struct Bitmap {
  // Sides are limited to this many pixels (a 256 MB picture at most): more than any screen shows.
  static constexpr int kMaxSide = 8192;

  Bitmap() = default;
  // Sides outside 0..kMaxSide are clamped to it; every pixel starts as `fill`.
  Bitmap(int width, int height, std::uint32_t fill = 0);

  // The pixels `logical` pixels take at the scale: rounded, 0 up to kMaxSide (0 for NaN).
  static int side_for(float logical, float scale);

  // 0xAARRGGBB, premultiplied.
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  PixelTarget target() { return PixelTarget{pixels.data(), width, height, width}; }

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row after row

  friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

}  // namespace corvelin::ui
