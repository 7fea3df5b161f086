/*
 * Pairs the old clips of the cut tracks with the new clips that share their material, collects
 * segments and take cuts on the way, and answers time lookups over those segments.
 * time_map_and_take_cuts does the pairing and hands its segments to create, which sorts them and
 * builds two side tables. Both start and end go through map, which bisects the segments and the
 * tables, so the tables are valid only for the order create left behind. Segments may overlap,
 * since several new clips can play the same material.
 */
#include "core/review/review_time_map.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/review/review_clip_time.h"

namespace corvelin {

namespace {

using review_time::agree;
using review_time::source_end;
using review_time::source_length;
using review_time::timeline_position;
using review_time::tolerance;

}  // namespace

ReviewTimeMap ReviewTimeMap::create(std::vector<ReviewTimeMapSegment> segments) {
  std::stable_sort(segments.begin(), segments.end(), [](const ReviewTimeMapSegment& a, const ReviewTimeMapSegment& b) {
    return std::tie(a.old_start, a.new_start, a.old_end) < std::tie(b.old_start, b.new_start, b.old_end);
  });
  ReviewTimeMap map;
  for (ReviewTimeMapSegment& segment : segments) {
    // Only neighbours are compared and new_end is no sort key, so two equal segments both stay
    // when one that differs only in new_end lies between them. That changes no lookup, as the
    // first in order wins.
    if (map.segments_.empty() || !(map.segments_.back() == segment)) map.segments_.push_back(segment);
  }
  const std::size_t n = map.segments_.size();
  map.old_end_max_.reserve(n);
  map.by_old_end_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Time end = map.segments_[i].old_end;
    // When segments overlap, old_end need not rise with old_start, but its running maximum never
    // falls, which is what the bisection in map needs: [0, 10), [2, 5), [12, 16) give 10, 10, 16.
    map.old_end_max_.push_back(i == 0 ? end : std::max(map.old_end_max_.back(), end));
    map.by_old_end_.emplace_back(end, i);
  }
  // With the lowest index last among equal ends, one step back from the bisection point in map
  // picks the segment that comes first in sort order.
  std::sort(map.by_old_end_.begin(), map.by_old_end_.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
  return map;
}

Time ReviewTimeMap::start(Time t) const { return map(t, false); }

Time ReviewTimeMap::end(Time t) const { return map(t, true); }

Time ReviewTimeMap::map(Time t, bool as_end) const {
  if (segments_.empty()) return t;

  // The segments that may hold t are those whose old_start lies before it (at or before it for a start);
  // the first of them whose old_end lies after it (at or after it for an end) holds it.
  const auto starts_before = [&](const ReviewTimeMapSegment& s) { return as_end ? s.old_start < t : s.old_start <= t; };
  const std::size_t candidates = static_cast<std::size_t>(
      std::partition_point(segments_.begin(), segments_.end(), starts_before) - segments_.begin());
  const auto ends_before = [&](Time end) { return as_end ? end < t : end <= t; };
  // The running maximum first passes t at a segment whose own old_end raised it, so that segment
  // does reach t. With [0, 10) and [2, 5), a start at 7 has two candidates and finds index 0.
  const std::size_t holder = static_cast<std::size_t>(
      std::partition_point(old_end_max_.begin(), old_end_max_.begin() + static_cast<std::ptrdiff_t>(candidates),
                           ends_before) -
      old_end_max_.begin());
  if (holder < candidates) {
    const ReviewTimeMapSegment& s = segments_[holder];
    const Time old_length = s.old_end - s.old_start;
    const Time new_length = s.new_end - s.new_start;
    // A plain move stays in whole flicks; only a changed length goes through floating point and
    // rounding.
    if (old_length == new_length) return t - s.old_start + s.new_start;
    if (old_length.flicks <= 0) return s.new_start;
    // From [12, 16) to [10, 12), a time of 13 is a quarter of the way in and lands at 10.5.
    const double share = static_cast<double>((t - s.old_start).flicks) / static_cast<double>(old_length.flicks);
    return s.new_start + Time{round_half_away<std::int64_t>(share * static_cast<double>(new_length.flicks))};
  }

  // An end is compared with <= here too, so a segment starting exactly at t does not cap it. With
  // [0, 4) kept and [6, 10) moved to 4, an end at 6 stays 6 instead of being pulled to 4.
  const auto after_it = std::partition_point(segments_.begin(), segments_.end(),
                                             [&](const ReviewTimeMapSegment& s) { return s.old_start <= t; });
  const ReviewTimeMapSegment* after = after_it == segments_.end() ? nullptr : &*after_it;
  const auto before_it =
      std::partition_point(by_old_end_.begin(), by_old_end_.end(), [&](const auto& entry) { return entry.first <= t; });
  if (before_it != by_old_end_.begin()) {
    const ReviewTimeMapSegment& before = segments_[std::prev(before_it)->second];
    // With the same two segments, a time of 5 would stay 5 but is capped at 4, so a time from the
    // gap cannot land behind the start of what followed it.
    const Time moved = t + before.new_end - before.old_end;
    return after != nullptr ? std::min(moved, after->new_start) : moved;
  }
  if (after != nullptr) return std::max(Time{}, t + after->new_start - after->old_start);
  return t;
}

namespace review_diff {

std::vector<ReviewSpan> uncovered(ReviewSpan range, std::vector<ReviewSpan> covered) {
  std::stable_sort(covered.begin(), covered.end(),
                   [](const ReviewSpan& a, const ReviewSpan& b) { return a.start < b.start; });
  std::vector<ReviewSpan> open;
  Time cursor = range.start;
  for (const ReviewSpan& c : covered) {
    if (c.start > cursor) open.push_back({cursor, std::min(range.end, c.start)});
    // The maximum keeps a span nested in an earlier one from pulling the cursor back: after [1,
    // 8), the span [2, 3) leaves it at 8.
    cursor = std::max(cursor, c.end);
  }
  if (cursor < range.end) open.push_back({cursor, range.end});
  return open;
}

ReviewTimeMapAndTakeCuts time_map_and_take_cuts(const Project& joined_old, const ReviewIdSet& cut_tracks,
                                                const ReviewPieces& pieces, const ReviewClipIndex& new_index) {
  std::vector<ReviewTimeMapSegment> segments;
  std::vector<ReviewDiffTakeCut> take_cuts;
  const auto span_to_span = [&](const Clip& old_clip, const Clip& new_clip) {
    segments.push_back({old_clip.start, end_of(old_clip), new_clip.start, end_of(new_clip)});
  };
  const auto cut = [&](const std::string& track, const Clip& clip, Time start, Time duration) {
    take_cuts.push_back({track, clip.id, start, duration});
  };

  std::vector<const Clip*> counterparts;
  std::vector<ReviewSpan> covered;
  for (const Track* track : joined_old.video_and_audio_tracks()) {
    if (!cut_tracks.contains(track->id)) continue;
    for (const Clip& old_clip : track->clips) {
      counterparts.clear();
      if (auto found = pieces.find(old_clip.id); found != pieces.end())
        counterparts.insert(counterparts.end(), found->second.begin(), found->second.end());
      // The clip of the same id counts only while it is on this track. After a move to another
      // track it is no counterpart here.
      if (auto found = new_index.find(old_clip.id); found != new_index.end() && found->second.track == track->id)
        counterparts.push_back(found->second.clip);

      // A lone counterpart with the same id, place and length maps end to end without a look at
      // the source, so a clip whose sourceStart alone changed gives a segment and no take cut.
      if (counterparts.size() == 1 && counterparts[0]->id == old_clip.id &&
          agree(counterparts[0]->start, old_clip.start) && agree(counterparts[0]->duration, old_clip.duration)) {
        span_to_span(old_clip, *counterparts[0]);
        continue;
      }

      // A clip without material to follow maps whole or goes whole.
      if (old_clip.freezeFrame || !(old_clip.speed > 0) || source_length(old_clip) <= tolerance) {
        if (counterparts.empty()) {
          cut(track->id, old_clip, old_clip.start, old_clip.duration);
        } else {
          // When there are counterparts but none has the clip's own id, it gives neither a segment
          // nor a take cut.
          const auto same = std::find_if(counterparts.begin(), counterparts.end(),
                                         [&](const Clip* k) { return k->id == old_clip.id; });
          if (same != counterparts.end()) span_to_span(old_clip, **same);
        }
        continue;
      }

      covered.clear();
      Time played;
      for (const Clip* k : counterparts) {
        // Added before the checks below, so a frozen counterpart counts towards the played length
        // though it gives no segment.
        played += k->duration;
        if (k->freezeFrame || !(k->speed > 0)) continue;
        // The source range that both clips play. If the old clip plays source 0 to 6 from 0 and
        // the new one source 4 to 6 from 2, the segment is [4, 6) to [2, 4).
        const Time lo = std::max(old_clip.sourceStart, k->sourceStart);
        const Time hi = std::min(source_end(old_clip), source_end(*k));
        if (hi <= lo) continue;
        covered.push_back({lo, hi});
        segments.push_back({timeline_position(old_clip, lo), timeline_position(old_clip, hi), timeline_position(*k, lo),
                            timeline_position(*k, hi)});
      }
      // Counterparts that together last as long as the old clip leave no take cut, even if they
      // play one part of the source twice.
      if (played >= old_clip.duration - tolerance) continue;
      for (const ReviewSpan& open : uncovered({old_clip.sourceStart, source_end(old_clip)}, covered)) {
        if (open.end - open.start <= tolerance) continue;
        const Time from = timeline_position(old_clip, open.start);
        cut(track->id, old_clip, from, timeline_position(old_clip, open.end) - from);
      }
    }
  }
  return {ReviewTimeMap::create(std::move(segments)), std::move(take_cuts)};
}

}  // namespace review_diff

}  // namespace corvelin
