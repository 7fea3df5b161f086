/*
 * Lays clips end to end from zero and finds where a stretch of a segment's own time plays on that
 * line. Creating the timeline fixes each span's start and duration as Time values; a query then
 * clips the stretch to each span of the segment and scales the overlap by the span's speed.
 */
#include "format/sv/sv_timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelin::format {

double length_over_speed(double length, double speed) {
  constexpr double smallest = std::numeric_limits<double>::min();
  // Written so that a NaN speed also counts as the smallest one.
  return std::max(length, 0.0) / (speed > smallest ? speed : smallest);
}

SVTimeline SVTimeline::create(std::vector<EditorTimelineClip> clips) {
  SVTimeline timeline;
  timeline.spans.reserve(clips.size());
  Time total;
  for (const EditorTimelineClip& clip : clips) {
    const Time duration = Time::from_seconds(length_over_speed(clip.end - clip.start, clip.speed));
    if (duration.flicks <= 0) continue;
    timeline.spans.push_back(SVSpan{clip.segment_index, clip.start, clip.end, clip.speed, total, duration});
    total += duration;
  }
  return timeline;
}

std::vector<SVPiece> SVTimeline::pieces(std::int64_t segment, double start, double end) const {
  std::vector<SVPiece> found;
  for (const SVSpan& span : spans) {
    if (span.segment != segment) continue;
    const double low = std::max(span.source_start, start);
    const double high = std::min(span.source_end, end);
    // Overlaps of a microsecond or less are dropped, and the negated test also drops a NaN.
    if (!(high - low > 1e-6)) continue;
    const double s = span.start.seconds();
    found.push_back(SVPiece{s + length_over_speed(low - span.source_start, span.speed),
                            s + length_over_speed(high - span.source_start, span.speed)});
  }
  std::stable_sort(found.begin(), found.end(), [](const SVPiece& a, const SVPiece& b) { return a.start < b.start; });

  std::vector<SVPiece> merged;
  for (const SVPiece& piece : found) {
    // Span starts lie on the time grid but piece ends are unrounded, so neighbours may miss each
    // other slightly. Pieces 0 to 2 and 2.001 to 4 become 0 to 4.
    if (!merged.empty() && std::abs(merged.back().end - piece.start) < 0.002) {
      merged.back().end = piece.end;
    } else {
      merged.push_back(piece);
    }
  }
  return merged;
}

}  // namespace corvelin::format
