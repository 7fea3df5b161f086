#pragma once
// Where a moment of the timeline before an edit lies after it, and which recorded material the edit took
// out of the take. Both come from the clips of the old revision's cut-mode tracks, each paired with the
// new clips that play its material: a segment for every stretch still played, a take cut for every
// stretch no longer played.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/review/review_placed.h"
#include "core/review/review_span.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

// The old stretch [old_start, old_end) now lies at [new_start, new_end).
struct ReviewTimeMapSegment {
  Time old_start;
  Time old_end;
  Time new_start;
  Time new_end;

  friend bool operator==(const ReviewTimeMapSegment&, const ReviewTimeMapSegment&) = default;
};

// Old timeline times to new ones. Lookups take logarithmic time: the segments are kept sorted by
// (old_start, new_start, old_end) with lookup tables beside them.
class ReviewTimeMap {
 public:
  ReviewTimeMap() = default;
  // The segments sorted stably by (old_start, new_start, old_end), each dropped that equals the one kept
  // just before it.
  static ReviewTimeMap create(std::vector<ReviewTimeMapSegment> segments);

  const std::vector<ReviewTimeMapSegment>& segments() const { return segments_; }

  // Where an old start lies now: inside the first segment holding it (old_start <= t < old_end), moved
  // with the segment and scaled to its new length; between segments, moved like the nearest one before
  // it but no later than the next one's new start; before every segment, moved like the first (never
  // below 0); unchanged without segments.
  Time start(Time t) const;
  // The same for an old end: a segment holds t when old_start < t <= old_end, so an end that falls on a
  // segment's start maps through the segment that ends there.
  Time end(Time t) const;

 private:
  Time map(Time t, bool as_end) const;

  std::vector<ReviewTimeMapSegment> segments_;
  std::vector<Time> old_end_max_;  // the greatest old_end among segments [0, i]
  // (old_end, index) by old_end, larger indexes first among equal ends: the segment before a time is
  // the last entry whose old_end is at most the time.
  std::vector<std::pair<Time, std::size_t>> by_old_end_;
};

// A stretch of an old clip on a cut-mode track whose material no new clip plays.
struct ReviewDiffTakeCut {
  std::string track;
  std::string clip;
  Time start;  // on the old timeline
  Time duration;

  friend bool operator==(const ReviewDiffTakeCut&, const ReviewDiffTakeCut&) = default;
};

struct ReviewTimeMapAndTakeCuts {
  ReviewTimeMap time_map;
  std::vector<ReviewDiffTakeCut> take_cuts;  // in the order the clips were walked
};

namespace review_diff {

// The parts of the source range [range.start, range.end) that none of the covered ranges covers, in the
// order a sweep over the covered ranges (sorted stably by start) meets them.
std::vector<ReviewSpan> uncovered(ReviewSpan range, std::vector<ReviewSpan> covered);

// The time map and take cuts of the clips on the cut-mode tracks of `joined_old` (its video tracks, then
// its audio tracks), each paired with its later pieces and with the new clip of its id on its own track.
ReviewTimeMapAndTakeCuts time_map_and_take_cuts(const Project& joined_old, const ReviewIdSet& cut_tracks,
                                                const ReviewPieces& pieces, const ReviewClipIndex& new_index);

}  // namespace review_diff

}  // namespace corvelin
