/*
 * Merges time ranges in one pass over a sorted copy, and maps a range to a JSON object holding its
 * start and duration.
 */
#include "core/time/time_range.h"

#include <algorithm>

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

std::vector<TimeRange> TimeRange::union_of(std::span<const TimeRange> ranges) {
  std::vector<TimeRange> kept;
  kept.reserve(ranges.size());
  for (const TimeRange& r : ranges)
    if (r.duration.flicks > 0) kept.push_back(r);
  std::stable_sort(kept.begin(), kept.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });

  std::vector<TimeRange> out;
  for (const TimeRange& r : kept) {
    // With starts in ascending order, a range can reach back only into the last merged one.
    if (!out.empty() && out.back().end() >= r.start) {
      TimeRange& last = out.back();
      // The larger end wins, so a contained range changes nothing: 1 s to 4 s followed by 2 s to 3
      // s stays 3 s long.
      last.duration = std::max(last.end(), r.end()) - last.start;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

Result<TimeRange, DecodeError> JsonCodec<TimeRange>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  TimeRange range;
  range.start = TRY(o.req<Time>("start"));
  range.duration = TRY(o.req<Time>("duration"));
  return range;
}

Json JsonCodec<TimeRange>::write(const TimeRange& range) {
  return Json::from(ObjOut().put("start", range.start).put("duration", range.duration));
}

}  // namespace corvelin
