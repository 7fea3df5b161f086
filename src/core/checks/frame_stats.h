#pragma once
// The statistics of one rendered frame, which every picture check reads instead of pixels: the frame scanner
// divides each frame into a grid of tiles (32 columns, rows in the frame's proportion, row-major) and hands the
// tiles here; the check cache stores the results and rebuilds them with `create`.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/time/time.h"

namespace corvelin {

// One tile, each value on a 0..1 scale: the mean channel values and the standard deviation of the pixel luma.
struct FrameStatsTile {
  double red = 0;
  double green = 0;
  double blue = 0;
  double spread = 0;

  friend bool operator==(const FrameStatsTile&, const FrameStatsTile&) = default;
};

struct FrameStats {
  Time time;                            // where the frame was rendered on the timeline
  std::vector<std::uint8_t> luma;       // per tile, 0..255, row-major
  std::uint32_t columns = 1;            // tiles per row, at least 1
  std::vector<std::uint8_t> scanlines;  // per vertical quarter, the mean luma of each pixel row; may be empty
  double mean_luma = 0;                 // 0..1
  double peak_luma = 0;                 // 0..1; 0 without tiles
  double green_share = 0;               // tiles of flat, saturated green
  double white_share = 0;               // tiles of flat near-white

  // Everything computed from the tiles; the columns default to the tile count, and are at least 1.
  static FrameStats from_tiles(Time time, const std::vector<FrameStatsTile>& tiles,
                               std::optional<std::uint32_t> columns, std::vector<std::uint8_t> scanlines);
  // The values as stored, the columns made at least 1 (the luma count when none is given).
  static FrameStats create(Time time, std::vector<std::uint8_t> luma, std::optional<std::uint32_t> columns,
                           std::vector<std::uint8_t> scanlines, double mean_luma, double peak_luma, double green_share,
                           double white_share);

  friend bool operator==(const FrameStats&, const FrameStats&) = default;
};

}  // namespace corvelin
