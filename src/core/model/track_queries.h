#pragma once
// Questions asked of one track: where a clip sits in it, where it ends, whether a stretch of it is
// free, which clips meet a stretch. Each scans the track's lists in stored order and keeps nothing, so
// they hold on any copy of a track; where several clips match, the first wins.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/track.h"
#include "core/time/time_range.h"

namespace corvelin {

// The position of the first clip with exactly this identifier.
std::optional<std::size_t> track_index_of_clip(const Track& track, std::string_view clip_id);

// The latest end (start + duration) of the track's clips; 0 without clips.
Time track_end(const Track& track);

// Whether the range is free of the track's clips, leaving out the clips named in `skip`. A clip that
// overlaps only one edge of the range by less than 1 ms is ignored (rounding at a cut); a clip inside
// the range, or covering it, makes it not free however short the overlap.
bool track_is_free(const Track& track, const TimeRange& range, const std::set<std::string, std::less<>>& skip);

// The clips that overlap the range (start < range end and range start < clip end), in list order.
// Clips only touching the range are left out; a zero-length range gives the clips strictly around it.
std::vector<const Clip*> track_clips_intersecting(const Track& track, const TimeRange& range);

}  // namespace corvelin
