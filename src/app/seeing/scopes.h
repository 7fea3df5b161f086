#pragma once
// The colour view's three video scopes of a small RGBA sample of the frame under the playhead: a luma waveform,
// an RGB parade and a vectorscope, each ready to show, plus the sample's mean levels and a fingerprint. Pure (each
// thread keeps only scratch between calls); runs on the caller's background thread. Any picture size works: the trace's
// brightness is scaled by the sample's pixel count.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/seeing/recycled_bytes.h"

namespace corvelin::app::seeing {

// A plotted scope: blue, green, red, alpha (always 255) per cell, rows top first.
struct ScopeImage {
  RecycledBytes pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The accumulation grid of one scope: red, green and blue sums per cell, row 0 at the top. Sums above 1 are
// allowed and saturate when plotted.
struct Piling {
  Piling(std::uint32_t width, std::uint32_t height)
      : width(width), height(height), cells(std::size_t{width} * height) {}

  std::array<float, 3>& at(std::uint32_t x, std::uint32_t y) { return cells[std::size_t{y} * width + x]; }

  // Faint white lines at the 75 %, 50 % and 25 % levels.
  void levels();
  ScopeImage plot() const;

  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::array<float, 3>> cells;
};

struct Scopes {
  ScopeImage waveform;     // 480 × 200
  ScopeImage parade;       // 480 × 200
  ScopeImage vectorscope;  // 200 × 200
  double luma = 0;         // Rec. 709 weights of the mean levels
  double red = 0;
  double green = 0;
  double blue = 0;
  std::uint64_t fingerprint = 0;  // FNV-1a 64 of every byte, trailing ones included
};

namespace scopes {

inline constexpr std::uint32_t kTraceWidth = 480;
inline constexpr std::uint32_t kTraceHeight = 200;
inline constexpr std::uint32_t kVectorSide = 200;

// `picture` is 8-bit RGBA, red first, rows of `width` pixels; bytes after the last whole pixel are not scoped.
Scopes scopes(std::span<const std::uint8_t> picture, std::uint32_t width);
ScopeImage waveform(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                    std::uint32_t scope_height);
ScopeImage parade(std::span<const std::uint8_t> picture, std::uint32_t width, std::uint32_t scope_width,
                  std::uint32_t scope_height);
ScopeImage vectorscope(std::span<const std::uint8_t> picture, std::uint32_t scope_width, std::uint32_t scope_height);

}  // namespace scopes

// The vectorscope cell (x, y) of a colour, channels 0..1: BT.709 chroma zoomed 1.6 times, +Cr up, clamped to
// the grid.
std::pair<std::uint32_t, std::uint32_t> vector_place(std::uint32_t scope_width, std::uint32_t scope_height, double red,
                                                     double green, double blue);

}  // namespace corvelin::app::seeing
