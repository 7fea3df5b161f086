#pragma once
// Planning a scan and cutting frame lists: time ranges merged and cut into pieces on a fixed grid, frames cut
// where the scan jumped, flagged frames gathered into runs.

#include <cstddef>
#include <vector>

#include "core/checks/frame_stats.h"
#include "core/time/time_range.h"

namespace corvelin {

// Positions [start, end) in a list.
struct IndexRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

namespace quality_check {

// The length of the scan's pieces: each 10 seconds of the timeline is scanned and cached on its own.
inline constexpr Time kScanPiece{10 * Time::per_second};

// Sorted by start (stably) and joined where they overlap or touch; zero-length ranges are kept.
std::vector<TimeRange> merge(const std::vector<TimeRange>& ranges);

// The merged ranges cut at every multiple of `piece`; without a positive piece length only merged (and then
// zero-length ranges stay), else zero-length ranges go.
std::vector<TimeRange> pieces(const std::vector<TimeRange>& ranges, Time piece);

// The runs of frames scanned back to back: a new run begins where a frame follows the one before by more than
// one and a half frames (rounded to the 1/48,000 s grid).
std::vector<IndexRange> contiguous_runs(const std::vector<FrameStats>& frames, Time frame_duration);

// The maximal stretches of true flags.
std::vector<IndexRange> runs_of(const std::vector<bool>& flags);

}  // namespace quality_check
}  // namespace corvelin
