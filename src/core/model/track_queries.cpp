/*
 * Answers each question with one pass over the track's clips, without relying on their being
 * sorted. Clips and ranges that merely touch do not overlap.
 */
#include "core/model/track_queries.h"

#include <algorithm>

namespace corvelin {

namespace {

// An edge overlap shorter than a millisecond is a rounding at a cut, not a collision.
constexpr Time kEdgeTolerance{Time::per_millisecond - 1};

}  // namespace

std::optional<std::size_t> track_index_of_clip(const Track& track, std::string_view clip_id) {
  for (std::size_t i = 0; i < track.clips.size(); ++i)
    if (track.clips[i].id == clip_id) return i;
  return std::nullopt;
}

Time track_end(const Track& track) {
  if (track.clips.empty()) return Time{};
  Time end = end_of(track.clips.front());
  // Clips may overlap, so the last one need not end last: clips at 0 to 12 s and 3 to 9 s give 12
  // s.
  for (const Clip& clip : track.clips) end = std::max(end, end_of(clip));
  return end;
}

bool track_is_free(const Track& track, const TimeRange& range, const std::set<std::string, std::less<>>& skip) {
  const Time a = range.start;
  const Time b = range.end();
  for (const Clip& clip : track.clips) {
    if (skip.contains(clip.id)) continue;
    const Time s = clip.start;
    const Time e = end_of(clip);
    if (s >= b || a >= e) continue;
    // The comparisons are strict, so a clip sharing a start or end with the range counts as
    // neither case and blocks it, however short the overlap.
    const bool start_edge_only = s < a && e < b;
    const bool end_edge_only = a < s && b < e;
    if (start_edge_only || end_edge_only) {
      if (std::min(b, e) - std::max(a, s) > kEdgeTolerance) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::vector<const Clip*> track_clips_intersecting(const Track& track, const TimeRange& range) {
  const Time range_end = range.end();
  std::vector<const Clip*> out;
  for (const Clip& clip : track.clips)
    if (clip.start < range_end && range.start < end_of(clip)) out.push_back(&clip);
  // The pointers lead into track.clips and hold only until that vector changes or goes away.
  return out;
}

}  // namespace corvelin
