#pragma once
// The list operations on a clip's hidden pointer stretches: adding a stretch merges it into a sorted
// cover; removing one cuts it out of each stretch and leaves the list's order alone.

#include <span>
#include <vector>

#include "core/time/time_range.h"

namespace corvelin {

struct TimeRanges {
  // The list with `range` added: sorted by start, stretches of no length dropped, and stretches that
  // overlap or touch merged. The input is not changed.
  static std::vector<TimeRange> adding(std::span<const TimeRange> ranges, const TimeRange& range);
  // Each stretch with `range` cut out of it, giving zero, one or two pieces in the input's order;
  // stretches that only touch `range` stay. Nothing is merged or sorted.
  static std::vector<TimeRange> removing(std::span<const TimeRange> ranges, const TimeRange& range);
};

}  // namespace corvelin
