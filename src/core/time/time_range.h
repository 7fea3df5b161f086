#pragma once
// A span of time given by its start and its length; its end is start + duration.

#include <span>
#include <vector>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

struct TimeRange {
  Time start;
  Time duration;

  // start + duration, saturating.
  Time end() const { return start + duration; }

  // The sorted, merged cover of the ranges: ranges of zero or negative length are dropped, the rest are
  // sorted by start (stably) and every range that overlaps or touches the previous one is merged into it.
  static std::vector<TimeRange> union_of(std::span<const TimeRange> ranges);

  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

template <>
struct JsonCodec<TimeRange> {
  static Result<TimeRange, DecodeError> read(const Json& j);
  static Json write(const TimeRange& range);
};

}  // namespace corvelin
