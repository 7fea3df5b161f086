#pragma once
// The stretch of a take that goes when a reading goes: the reading and whatever was said after it up to the
// take's next reading; and the timeline ranges that play such a stretch, ready to delete.

#include <cstdint>
#include <vector>

#include "api/ops/script/script_tools.h"
#include "core/model/take_pieces.h"
#include "core/time/time_range.h"

namespace corvelin {

struct ScriptToolsTakeCut {
  SharedTakeText take;
  Time start;     // take time
  Time duration;  // 0 or more
  std::int64_t first_word = 0;
  std::int64_t last_word = 0;
  bool has_words = false;
};

namespace script_tools {

// The end of a last reading's cut: a day of take time, past any recording.
inline constexpr Time kTakeEnd{86'400 * Time::per_second};

ScriptToolsTakeCut cut(const ProductionTakeReading& reading, const SharedTakeText& take);
// In piece order, unmerged; edges within a frame of their clip's edges go to the clip's edges, the others
// to the frame boundary at or before them. None for a frame rate that is not positive.
std::vector<TimeRange> timeline_cuts(const ScriptToolsTakeCut& cut, const Project& project);
// The same over the take's clips resolved once, for callers that cut many readings of one take.
std::vector<TimeRange> timeline_cuts(const ScriptToolsTakeCut& cut, const TakeClips& clips, const FrameRate& rate);

}  // namespace script_tools
}  // namespace corvelin
