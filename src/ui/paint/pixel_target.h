#pragma once
// The pixels the painter draws into: rows of 32-bit words 0xAARRGGBB holding premultiplied colour, the
// layout of Qt's ARGB32_Premultiplied images (and of its RGB32 ones, whose alpha is always full).

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvelin::ui {

struct PixelTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // words from the start of one row to the next

  std::uint32_t* row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// Whole device pixels: columns x0 up to x1 and rows y0 up to y1, the ends excluded.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }

  PixelRect intersect(const PixelRect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
  }

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace corvelin::ui
