/*
 * Adds a stretch to a list by merging everything into a sorted cover, or cuts one out piece by
 * piece.
 */
#include "core/look/time_ranges.h"

namespace corvelin {

std::vector<TimeRange> TimeRanges::adding(std::span<const TimeRange> ranges, const TimeRange& range) {
  std::vector<TimeRange> all(ranges.begin(), ranges.end());
  all.push_back(range);
  return TimeRange::union_of(all);
}

std::vector<TimeRange> TimeRanges::removing(std::span<const TimeRange> ranges, const TimeRange& range) {
  const Time cut_start = range.start;
  const Time cut_end = range.end();
  std::vector<TimeRange> out;
  out.reserve(ranges.size() + 1);
  for (const TimeRange& r : ranges) {
    const Time end = r.end();
    if (r.start >= cut_end || end <= cut_start) {
      out.push_back(r);
      continue;
    }
    // Both checks can hold for one stretch: cutting 1 to 2 s out of 0 to 4 s leaves 0 to 1 and 2
    // to 4.
    if (r.start < cut_start) out.push_back(TimeRange{r.start, cut_start - r.start});
    if (end > cut_end) out.push_back(TimeRange{cut_end, end - cut_end});
  }
  return out;
}

}  // namespace corvelin
