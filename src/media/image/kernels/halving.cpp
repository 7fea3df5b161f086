/*
 * Averages texels pairwise, either one halving at a time or several levels in a single pass. For
 * the single pass, level_indices unfolds a level texel into base texels and reduce_pairs folds
 * their values back in the same order, cutting each mean by r16. The single step writes its means
 * uncut.
 */
#include "media/image/kernels/halving.h"

#include <algorithm>

#include "media/image/kernels/half_float.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

Vec4 mean(const Vec4& a, const Vec4& b) {
  return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f, (a[3] + b[3]) * 0.5f};
}

}  // namespace

LevelIndices level_indices(std::uint32_t top, std::uint32_t levels, std::uint32_t size0) {
  levels = std::min(levels, kMaxLevelHalvings);
  std::array<std::int64_t, kMaxLevelHalvings + 1> sizes{};
  sizes[0] = size0;
  for (std::uint32_t k = 1; k <= levels; ++k) sizes[k] = (sizes[k - 1] + 1) / 2;
  LevelIndices r;
  r.at[0] = top;
  r.count = 1;
  for (std::uint32_t k = levels; k >= 1; --k) {
    const std::int64_t last = std::max<std::int64_t>(sizes[k - 1] - 1, 0);
    // Expands in place from the back: entry i fills slots 2i and 2i + 1, so a forward walk would
    // overwrite entries not yet read.
    for (int i = r.count - 1; i >= 0; --i) {
      const std::int64_t j = r.at[static_cast<std::size_t>(i)];
      r.at[static_cast<std::size_t>(2 * i)] = static_cast<std::uint32_t>(std::min<std::int64_t>(2 * j, 0xFFFFFFFF));
      // Only the odd partner is held to the edge: over 5 texels, top 2 gives 4 and min(5, 4) = 4.
      r.at[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint32_t>(std::min(2 * j + 1, last));
    }
    r.count *= 2;
  }
  return r;
}

// Works in place, overwriting values. count must be a power of two, since halving an odd count
// drops its last value.
Vec4 reduce_pairs(std::array<Vec4, 16>& values, int count) {
  while (count > 1) {
    count /= 2;
    for (int m = 0; m < count; ++m) {
      values[static_cast<std::size_t>(m)] =
          r16(mean(values[static_cast<std::size_t>(2 * m)], values[static_cast<std::size_t>(2 * m + 1)]));
    }
  }
  return values[0];
}

CORVELIN_VECTOR_CLONES
void halve_row(const TexelSource& t, bool along_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  for (int i = 0; i < n; ++i) {
    const std::int64_t x = x0 + static_cast<std::uint32_t>(i);
    const Vec4 a = along_y ? texel(t, x, 2 * std::int64_t{y}, false) : texel(t, 2 * x, y, false);
    const Vec4 b = along_y ? texel(t, x, 2 * std::int64_t{y} + 1, false) : texel(t, 2 * x + 1, y, false);
    set_lane(out, i, mean(a, b));
  }
}

CORVELIN_VECTOR_CLONES
void halve_level_row(const TexelSource& t, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                     std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  level_row(hx, hy, base_width, base_height, x0, y, n, out,
            [&](std::uint32_t x, std::uint32_t row) { return texel(t, x, row, false); });
}

}  // namespace corvelin::image
