#pragma once
// A video track's frame rate and regularity, measured from its presentation times, and the snapping of a
// frames-per-second figure to the rate it stands for (29.97 to 30000/1001).

#include <cstdint>
#include <optional>
#include <span>

#include "core/time/frame_rate.h"

namespace corvelin {

struct FrameTiming {
  std::optional<FrameRate> rate;  // snapped; none when it cannot be measured
  std::uint64_t irregular = 0;    // intervals outside the window around the most common one
  std::uint64_t intervals = 0;    // positive intervals between successive times
  bool variable = false;          // irregular above the larger of 2 and intervals / 200

  // Times in ticks, sorted ascending; time_scale ticks a second. The most common interval (the smaller
  // on a tie) sets a window of half of it either way; the mean of the intervals inside gives the rate.
  static FrameTiming create(std::span<const std::int64_t> times, std::int32_t time_scale);

  friend bool operator==(const FrameTiming&, const FrameTiming&) = default;
};

// A frames-per-second figure as a rate: whole (within 0.05 %), else a whole rate × 1000/1001 (within
// 0.05 %), else hundredths in lowest terms (12.5 gives 25/2). Meant for positive finite figures; any
// other gives some rate without failing.
FrameRate snap_frame_rate(double fps);

}  // namespace corvelin
