#pragma once
// Box halving. One halving step averages pairs of texels along one axis (an odd edge repeats its last
// texel); level k of an axis is k such steps. A level program makes several steps in one pass: it lists
// the base texels whose box a level texel is (`level_indices`) and reduces them pairwise, passing every
// mean through r16, so that it equals a chain of single halvings into half-float textures bit for bit.

#include <array>
#include <cstdint>

#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

inline constexpr std::uint32_t kMaxLevelHalvings = 4;

struct LevelIndices {
  std::array<std::uint32_t, 16> at{};
  int count = 0;
};

// The base texels, in order and with pairs adjacent, whose box texel `top` of level `levels` (at most 4;
// more count as 4) is, over an axis of size0 texels.
LevelIndices level_indices(std::uint32_t top, std::uint32_t levels, std::uint32_t size0);

// Pairwise r16 means until one value remains.
Vec4 reduce_pairs(std::array<Vec4, 16>& values, int count);

// Texels x0 … x0 + n − 1 of row y of the level hx, hy over a base of base_width × base_height texels,
// each base texel given by load(column, row): every row of a texel's box reduced pairwise, then the row
// values.
template <class Load>
void level_row(std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width, std::uint32_t base_height,
               std::uint32_t x0, std::uint32_t y, int n, Pixels& out, Load load) {
  const LevelIndices rows = level_indices(y, hy, base_height);
  std::array<Vec4, 16> row_values{};
  std::array<Vec4, 16> values{};
  for (int i = 0; i < n; ++i) {
    const LevelIndices cols = level_indices(x0 + static_cast<std::uint32_t>(i), hx, base_width);
    for (int r = 0; r < rows.count; ++r) {
      const std::uint32_t row = rows.at[static_cast<std::size_t>(r)];
      for (int c = 0; c < cols.count; ++c)
        values[static_cast<std::size_t>(c)] = load(cols.at[static_cast<std::size_t>(c)], row);
      row_values[static_cast<std::size_t>(r)] = reduce_pairs(values, cols.count);
    }
    set_lane(out, i, reduce_pairs(row_values, rows.count));
  }
}

// One halving step into target row y (texels x0 …): along y when along_y, else along x.
void halve_row(const TexelSource& t, bool along_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

// hx halvings along x and hy along y in one go, over a base texture of base_width × base_height texels.
void halve_level_row(const TexelSource& t, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                     std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out);

}  // namespace corvelin::image
