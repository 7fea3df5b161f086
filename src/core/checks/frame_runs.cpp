/*
 * Prepares time ranges for scanning and cuts lists into index runs. `pieces` builds on `merge`, so
 * its output is sorted and free of overlaps; `contiguous_runs` and `runs_of` return half-open
 * index ranges in list order.
 */
#include "core/checks/frame_runs.h"

#include <algorithm>

namespace corvelin::quality_check {

std::vector<TimeRange> merge(const std::vector<TimeRange>& ranges) {
  std::vector<TimeRange> sorted = ranges;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  std::vector<TimeRange> merged;
  for (const TimeRange& range : sorted) {
    // Strictly less, so ranges that only touch are joined: 0 to 2 s and 2 to 3 s become 0 to 3 s.
    if (merged.empty() || merged.back().end() < range.start) {
      merged.push_back(range);
    } else if (range.end() > merged.back().end()) {
      merged.back().duration = range.end() - merged.back().start;
    }
  }
  return merged;
}

std::vector<TimeRange> pieces(const std::vector<TimeRange>& ranges, Time piece) {
  std::vector<TimeRange> merged = merge(ranges);
  if (piece.flicks <= 0) return merged;
  const std::int64_t p = piece.flicks;
  std::vector<TimeRange> out;
  for (const TimeRange& range : merged) {
    if (range.duration.flicks <= 0) continue;
    const Time end = range.end();
    for (Time at = range.start; at < end;) {
      // The next multiple of `p` after `at`, so each round moves forward; saturating keeps a start
      // near the maximum from overflowing.
      const Time boundary{saturating_mul(at.flicks / p + 1, p)};
      const Time next = std::min(boundary, end);
      out.push_back(TimeRange{at, next - at});
      at = next;
    }
  }
  return out;
}

std::vector<IndexRange> contiguous_runs(const std::vector<FrameStats>& frames, Time frame_duration) {
  if (frames.empty()) return {};
  const Time limit = Time::from_seconds(frame_duration.seconds() * 1.5);
  std::vector<IndexRange> runs{{0, 1}};
  for (std::size_t j = 1; j < frames.size(); ++j) {
    // The new run starts empty and the next line extends it to hold frame `j`. A frame earlier
    // than its predecessor stays in the run.
    if (frames[j].time - frames[j - 1].time > limit) runs.push_back({j, j});
    runs.back().end = j + 1;
  }
  return runs;
}

std::vector<IndexRange> runs_of(const std::vector<bool>& flags) {
  std::vector<IndexRange> runs;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i]) continue;
    if (!runs.empty() && runs.back().end == i) {
      runs.back().end = i + 1;
    } else {
      runs.push_back({i, i + 1});
    }
  }
  return runs;
}

}  // namespace corvelin::quality_check
