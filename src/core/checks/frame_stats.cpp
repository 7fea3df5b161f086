/*
 * Reduces a frame's tiles to the figures the picture checks read. `from_tiles` computes them in
 * one pass, while `create` takes finished values as they are, so only the column count is adjusted
 * there.
 */
#include "core/checks/frame_stats.h"

#include <algorithm>
#include <limits>

#include "core/numeric/saturating.h"

namespace corvelin {
namespace {

// BT.709 weights.
double tile_luma(const FrameStatsTile& t) { return 0.2126 * t.red + 0.7152 * t.green + 0.0722 * t.blue; }

// All limits are strict: a tile exactly on one is not green. The lead over red and blue keeps
// bright greys out.
bool is_green(const FrameStatsTile& t) {
  return t.spread < 0.05 && t.green > 0.55 && t.green - std::max(t.red, t.blue) > 0.3;
}

bool is_white(const FrameStatsTile& t) { return t.spread < 0.03 && std::min({t.red, t.green, t.blue}) > 0.92; }

// A given 0 becomes 1 as well, so dividing by the columns cannot divide by zero.
std::uint32_t at_least_one(std::optional<std::uint32_t> columns, std::size_t count) {
  const std::size_t given =
      columns ? *columns : std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(std::max<std::size_t>(given, 1));
}

}  // namespace

FrameStats FrameStats::from_tiles(Time time, const std::vector<FrameStatsTile>& tiles,
                                  std::optional<std::uint32_t> columns, std::vector<std::uint8_t> scanlines) {
  FrameStats stats;
  stats.time = time;
  stats.columns = at_least_one(columns, tiles.size());
  stats.scanlines = std::move(scanlines);
  stats.luma.reserve(tiles.size());
  double sum = 0;
  std::size_t green = 0, white = 0;
  for (const FrameStatsTile& tile : tiles) {
    const double luma = tile_luma(tile);
    sum += luma;
    // The first tile sets the peak outright; comparing it with the initial 0 would hide a negative
    // luma.
    stats.peak_luma = stats.luma.empty() ? luma : std::max(stats.peak_luma, luma);
    green += is_green(tile) ? 1 : 0;
    white += is_white(tile) ? 1 : 0;
    // Only the stored byte is clamped; the mean and peak keep the raw value. 0.999 gives 254.745
    // and is stored as 255.
    stats.luma.push_back(static_cast<std::uint8_t>(std::clamp(round_half_away<int>(luma * 255), 0, 255)));
  }
  // Without tiles the sums are 0 and the divisor 1, so the results are 0 and not NaN.
  const double d = static_cast<double>(std::max<std::size_t>(tiles.size(), 1));
  stats.mean_luma = sum / d;
  stats.green_share = static_cast<double>(green) / d;
  stats.white_share = static_cast<double>(white) / d;
  return stats;
}

FrameStats FrameStats::create(Time time, std::vector<std::uint8_t> luma, std::optional<std::uint32_t> columns,
                              std::vector<std::uint8_t> scanlines, double mean_luma, double peak_luma,
                              double green_share, double white_share) {
  FrameStats stats;
  stats.time = time;
  stats.columns = at_least_one(columns, luma.size());
  stats.luma = std::move(luma);
  stats.scanlines = std::move(scanlines);
  stats.mean_luma = mean_luma;
  stats.peak_luma = peak_luma;
  stats.green_share = green_share;
  stats.white_share = white_share;
  return stats;
}

}  // namespace corvelin
