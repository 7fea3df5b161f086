/*
 * Writes picture rows into a shared surface, either byte for byte or through 256-entry lookup
 * tables. copy_into turns away unusable input first, then has level_tables work out the tables
 * once per call, so the work per byte is a lookup and not floating-point arithmetic. Each plane is
 * then cut to what both sides hold and goes row by row to memcpy, map_row or map_bgra_row.
 */
#include "core/prompter_video/copy_into.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvelin::prompter_video {
namespace {

std::uint8_t clamp_level(double v, double low, double high) {
  const double rounded = std::round(v);  // halves away from zero
  return static_cast<std::uint8_t>(std::min(std::clamp(rounded, low, high), 255.0));
}

void map_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, const std::array<std::uint8_t, 256>& t) {
  for (std::size_t i = 0; i < n; ++i) to[i] = t[from[i]];
}

// Blue, green and red through the table; alpha as it is.
void map_bgra_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, const std::array<std::uint8_t, 256>& t) {
  const std::size_t pixels = n / 4;
  for (std::size_t i = 0; i < pixels; ++i) {
    to[4 * i] = t[from[4 * i]];
    to[4 * i + 1] = t[from[4 * i + 1]];
    to[4 * i + 2] = t[from[4 * i + 2]];
    to[4 * i + 3] = from[4 * i + 3];
  }
}

}  // namespace

LevelTables level_tables(const prompter::VideoFilter& filter, std::uint32_t source_format) {
  LevelTables tables;
  if (source_format != kFormat420v && source_format != kFormat420f) {
    tables.luma = filter.rgb_table();
    tables.chroma = tables.luma;
    return tables;
  }
  const bool video = source_format == kFormat420v;
  const double low = video ? 16 : 0;
  const double span = video ? 219 : 255;
  const double luma_high = video ? 235 : 255;
  const double chroma_high = video ? 240 : 255;
  for (int i = 0; i < 256; ++i) {
    // Brightness 1 with contrast 1 is neutral: for 420v level 100, t is 84/219, v equals t, and 16
    // + 84 gives 100 again. Contrast 0 makes v 0.5 for any level, and 16 + 109.5 = 125.5 rounds to
    // 126.
    const double t = std::clamp((i - low) / span, 0.0, 1.0);
    double v = ((filter.brightness + t) - 1 - 0.5) * filter.contrast + 0.5;
    v = std::max(v, 0.0);
    tables.luma[static_cast<std::size_t>(i)] = clamp_level(low + std::min(v, 1.0) * span, low, luma_high);
    // Contrast scales the distance from the neutral 128 and brightness has no part: at contrast 2,
    // level 100 becomes 128 - 56 = 72.
    tables.chroma[static_cast<std::size_t>(i)] = clamp_level((i - 128) * filter.contrast + 128, low, chroma_high);
  }
  return tables;
}

bool copy_into(const std::optional<PixelView>& source, const Surface& surface,
               const std::optional<prompter::VideoFilter>& filter) {
  if (!source) return false;
  const bool planar = source->format == kFormat420v || source->format == kFormat420f;
  if (!planar && source->format != kFormatBgra) return false;
  if (surface.empty()) return false;

  std::optional<LevelTables> tables;
  if (filter) tables = level_tables(*filter, source->format);

  const SurfaceLayout& layout = surface.layout();
  const std::size_t passes = planar ? source->planes.size() : std::min<std::size_t>(source->planes.size(), 1);
  for (std::size_t p = 0; p < passes; ++p) {
    const PlaneView& from = source->planes[p];
    // The width of a chroma plane counts pairs of two bytes, hence the doubling for p > 0.
    const std::size_t row_bytes =
        planar ? (p == 0 ? std::size_t{from.width} : 2 * std::size_t{from.width}) : 4 * std::size_t{source->width};
    std::uint8_t* to = surface.plane_base(p);
    // plane_base gives null past the surface's planes, so this test has to come before
    // layout.planes is indexed with p.
    if (from.base == nullptr || to == nullptr) continue;
    const PlaneLayout& target = layout.planes[p];
    // A 40x30 BGRA source in a 16x8 surface gives min(160, 160, 64) = 64 bytes a row, and 8 rows.
    const std::size_t n = std::min({from.stride, row_bytes, std::size_t{target.bytes_per_row}});
    const std::uint32_t rows = std::min(planar ? from.height : source->height, target.height);
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint8_t* in = from.base + y * from.stride;
      std::uint8_t* out = to + std::size_t{y} * target.bytes_per_row;
      if (!tables) {
        std::memcpy(out, in, n);
      } else if (!planar) {
        map_bgra_row(in, out, n, tables->luma);
      } else {
        map_row(in, out, n, p == 0 ? tables->luma : tables->chroma);
      }
    }
  }
  return true;
}

}  // namespace corvelin::prompter_video
