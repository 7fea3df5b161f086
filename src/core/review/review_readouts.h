#pragma once
// The review log as places on the current timeline: each reviewable change of every entry with the time
// it covers now, and those times merged into regions, for the review bar, the timeline's review marks
// and the engine's review operations. Also the time a transition covers.

#include <optional>
#include <string>
#include <vector>

#include "core/review/review_log.h"
#include "core/review/review_records.h"
#include "core/review/review_span.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

enum class ReviewLogChangeKind { clip, transition, removal };

// One reviewable change.
struct ReviewLogChange {
  ReviewLogChangeKind kind = ReviewLogChangeKind::clip;
  std::string id;     // the clip or transition id; for a removal, the id of its track
  ReviewEntry entry;  // the entry the change belongs to
  Time start;
  Time end;  // equal to start for a removal

  friend bool operator==(const ReviewLogChange&, const ReviewLogChange&) = default;
};

// The time a transition covers: centred on the from-clip's end when both clips exist, the last stretch
// of the from-clip or the first of the to-clip when only one does, none when neither does.
std::optional<ReviewSpan> transition_span(const Transition& transition, const ClipsAndTransitions& objects);

// For each entry in log order: its clips that the project has, then its transitions that the project
// has and that cover some time, then its removals at their present positions.
std::vector<ReviewLogChange> review_changes(const ReviewLog& log, const Project& project);

// How far apart two changes may lie and still share a region, unless a caller says otherwise.
inline constexpr Time review_region_gap{2 * Time::per_second};

// The changes' times sorted and joined into disjoint regions; a change that starts no later than `gap`
// after a region's end (inclusive) extends it.
std::vector<TimeRange> changed_regions(const ReviewLog& log, const Project& project, Time gap = review_region_gap);

}  // namespace corvelin
