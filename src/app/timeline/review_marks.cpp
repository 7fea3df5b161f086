/*
 * Turns the review log into marks on the timeline, and gathers the stretches of the project that
 * were played. Marks::make places each change as a span, sorts the spans, then sweeps them once to
 * build regions and stops. Watched::tick is fed playhead readings one after another and keeps the
 * last one between calls, so each accepted pair adds a stretch to its ranges.
 */
#include "app/timeline/review_marks.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "core/model/project.h"
#include "core/review/review_log.h"
#include "core/review/review_readouts.h"

namespace corvelin::app::timeline::review {

namespace {

// In seconds and inclusive: a span starting exactly 2 s later still joins.
constexpr double gap = 2.0;

// A total order even for NaN, which plain < would not give and std::stable_sort needs.
bool before(double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; }

Edit edit_of(const Span& span) { return Edit{span.author, span.label, span.revision, span.date}; }

// On the 48 kHz grid, halves away from zero.
std::int64_t samples(double seconds) { return Time::from_seconds(seconds).flicks / Time::per_sample_48k; }

}  // namespace

Edit Edit::of(const ReviewEntry& entry) { return Edit{entry.author, entry.label, entry.revision, entry.date.seconds}; }

Marks Marks::make(const ReviewLog& log, const Project& project) {
  Marks marks;
  if (log.entries.empty()) return marks;
  marks.edits.reserve(log.entries.size());
  // Taken from the log itself, so an entry whose clips have left the project still counts here.
  for (const ReviewEntry& entry : log.entries) marks.edits.push_back(Edit::of(entry));

  for (const ReviewLogChange& change : review_changes(log, project)) {
    Span span{change.entry.author, change.entry.label,     change.entry.revision, change.entry.date.seconds,
              std::nullopt,        change.start.seconds(), change.end.seconds(),  false};
    switch (change.kind) {
      case ReviewLogChangeKind::clip:
        marks.clips.insert(change.id);
        span.clip = change.id;
        break;
      case ReviewLogChangeKind::transition: break;
      // For a removal the change's id is the track's, not a clip's.
      case ReviewLogChangeKind::removal:
        span.removal = true;
        marks.removals.push_back({change.id, span.start});
        break;
    }
    marks.spans.push_back(std::move(span));
  }
  // The sweep below compares each span only with the last region and stop, so it depends on this
  // order by start.
  std::stable_sort(marks.spans.begin(), marks.spans.end(), [](const Span& a, const Span& b) {
    if (before(a.start, b.start)) return true;
    if (before(b.start, a.start)) return false;
    if (before(a.end, b.end)) return true;
    if (before(b.end, a.end)) return false;
    return a.revision < b.revision;
  });

  // Regions measure the gap from their furthest end, stops from their first start. Spans 0 to 5
  // and 6 to 7 make one region, 0 to 7, but two stops, at 0 and 6.
  for (const Span& span : marks.spans) {
    if (marks.regions.empty() || span.start > marks.regions.back().second + gap) {
      marks.regions.emplace_back(span.start, std::max(span.start, span.end));
    } else {
      // A long span can outlast later ones: after 0 to 10, a span 1 to 2 must leave the end at 10.
      marks.regions.back().second = std::max(marks.regions.back().second, span.end);
    }
    if (marks.stops.empty() || span.start > marks.stops.back().at + gap) {
      marks.stops.push_back({{edit_of(span)}, span.start});
    } else {
      // One edit can own several spans in a stop, so it is added once per revision.
      std::vector<Edit>& edits = marks.stops.back().edits;
      if (std::none_of(edits.begin(), edits.end(), [&](const Edit& e) { return e.revision == span.revision; })) {
        edits.push_back(edit_of(span));
      }
    }
  }
  for (Stop& stop : marks.stops) {
    // Dates that cannot be compared (NaN) count as equal.
    std::stable_sort(stop.edits.begin(), stop.edits.end(), [](const Edit& a, const Edit& b) {
      if (a.date < b.date) return true;
      if (b.date < a.date) return false;
      return a.revision < b.revision;
    });
  }
  return marks;
}

std::optional<std::vector<TimeRange>> Watched::tick(bool playing, const void* project_identity, double at) {
  if (!playing) {
    last.reset();
    return std::nullopt;
  }
  const std::optional<double> previous = last;
  last = at;
  // The reading is already stored, so after a seek the next tick measures from the new place. The
  // negated comparisons also turn away NaN.
  if (!previous || !(at > *previous) || !(at - *previous < 1.0)) return std::nullopt;
  // The identity is only compared, never read through. Old ranges stay until the first accepted
  // stretch on the new snapshot.
  if (project_identity != project) {
    ranges.clear();
    project = project_identity;
  }
  // Both ends are rounded before subtracting, so the next stretch starts on the very sample where
  // this one ends. From 10.0 to 10.05 is sample 480,000 to 482,400.
  const std::int64_t from = samples(*previous);
  const std::int64_t to = samples(at);
  std::vector<TimeRange> grown = ranges;
  grown.push_back(TimeRange{Time{from * Time::per_sample_48k}, Time{(to - from) * Time::per_sample_48k}});
  grown = TimeRange::union_of(grown);
  // Watching a stretch again adds nothing to report.
  if (grown == ranges) return std::nullopt;
  ranges = std::move(grown);
  return ranges;
}

}  // namespace corvelin::app::timeline::review
