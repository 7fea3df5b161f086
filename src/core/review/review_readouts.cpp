/*
 * Works out where the log's changes lie in the project as it is now. Both readouts share
 * each_change, which looks up the recorded ids, passes over clips and transitions that are gone
 * and hands on the rest with their times. review_changes keeps them one by one, while
 * changed_regions sorts the spans and merges close ones.
 */
#include "core/review/review_readouts.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/model/project.h"

namespace corvelin {

namespace {

// Calls visit(kind, id, entry, span) for every change of the log, in the order review_changes lists them.
template <class Visit>
void each_change(const ReviewLog& log, const Project& project, Visit&& visit) {
  // Spares indexing the project when there is nothing to look up.
  if (log.entries.empty()) return;
  const ClipsAndTransitions objects = clips_and_transitions(project);
  for (const ReviewEntry& entry : log.entries) {
    for (const std::string& id : entry.clip_ids()) {
      if (const Clip* clip = objects.clip(id))
        visit(ReviewLogChangeKind::clip, std::string_view(id), entry, ReviewSpan{clip->start, end_of(*clip)});
    }
    for (const std::string& id : entry.transitions) {
      const Transition* transition = objects.transition(id);
      if (!transition) continue;
      if (const std::optional<ReviewSpan> span = transition_span(*transition, objects))
        visit(ReviewLogChangeKind::transition, std::string_view(id), entry, *span);
    }
    for (const ReviewRemoval& removal : entry.removals) {
      const Time at = removal_position(removal, objects);
      // The removed material has no length on the present timeline, so its span is a single point.
      visit(ReviewLogChangeKind::removal, std::string_view(removal.trackID), entry, ReviewSpan{at, at});
    }
  }
}

}  // namespace

std::optional<ReviewSpan> transition_span(const Transition& transition, const ClipsAndTransitions& objects) {
  const Clip* from = transition.fromClipID ? objects.clip(*transition.fromClipID) : nullptr;
  const Clip* to = transition.toClipID ? objects.clip(*transition.toClipID) : nullptr;
  const Time length = transition.duration;
  if (from && to) {
    // Halved toward zero, as the cut sits at the middle of the transition.
    const Time start = end_of(*from) - Time{length.flicks / 2};
    // Adding the full length keeps an odd one intact: a from-clip ending at 100 flicks with a
    // length of 5 gives 98 to 103.
    return ReviewSpan{start, start + length};
  }
  if (from) return ReviewSpan{end_of(*from) - length, end_of(*from)};
  if (to) return ReviewSpan{to->start, to->start + length};
  return std::nullopt;
}

std::vector<ReviewLogChange> review_changes(const ReviewLog& log, const Project& project) {
  std::vector<ReviewLogChange> changes;
  each_change(log, project,
              [&](ReviewLogChangeKind kind, std::string_view id, const ReviewEntry& entry, ReviewSpan span) {
                changes.push_back({kind, std::string(id), entry, span.start, span.end});
              });
  return changes;
}

std::vector<TimeRange> changed_regions(const ReviewLog& log, const Project& project, Time gap) {
  std::vector<ReviewSpan> spans;
  each_change(log, project, [&](ReviewLogChangeKind, std::string_view, const ReviewEntry&, ReviewSpan span) {
    spans.push_back(span);
  });
  // Ordering by start lets a single pass merge the spans, since a later span can only touch the
  // region still open.
  std::sort(spans.begin(), spans.end(), [](const ReviewSpan& a, const ReviewSpan& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  std::vector<TimeRange> regions;
  if (spans.empty()) return regions;
  ReviewSpan region = spans.front();
  for (const ReviewSpan& span : spans) {
    // With a gap of 2 s and a region ending at 5 s, a span starting at 7 s still joins it, and one
    // at 7.5 s opens a new region.
    if (span.start > region.end + gap) {
      regions.push_back({region.start, region.end - region.start});
      region = span;
    } else {
      // A span may end inside the region: 2 to 4 s after 0 to 10 s must leave the end at 10 s.
      region.end = std::max(region.end, span.end);
    }
  }
  // The loop stores a region only when the next one opens, so the last is stored here.
  regions.push_back({region.start, region.end - region.start});
  return regions;
}

}  // namespace corvelin
