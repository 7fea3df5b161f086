/*
 * Lays the clips of a cut end to end on one time axis. The usable length of a segment is worked
 * out first from its declared duration, source durations and start offsets; each clip from
 * materialized_clips is then fitted to that length and placed where the previous one ends. The
 * length rule is shared with the clip and region code in edit_segments, so changing it moves them
 * all.
 */
#include "format/recording/editor_timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvelin::format {

double EditorTimelineBuilder::start_offset(std::string_view source, const RecordingSegment& segment) {
  if (!segment.source_start_offsets) return 0;
  const auto it = segment.source_start_offsets->find(std::string(source));
  if (it == segment.source_start_offsets->end()) return 0;
  const double offset = it->second;
  // A negative or non-finite offset counts as none, so subtracting it can never lengthen a source.
  return std::isfinite(offset) && offset > 0 ? offset : 0;
}

// Finds the span that the sources have in common. With 10 s declared, one source of 9 s starting
// at 0.5 and another of 12 s at 0, the values are 8.5 and 12, and the result is 8.5.
double EditorTimelineBuilder::aligned_duration(const RecordingSegment& segment) {
  const double declared = std::isfinite(segment.duration) && segment.duration > 0 ? segment.duration : 0;
  if (!segment.source_durations) return declared;
  std::optional<double> shortest;
  // Only the sources that have a movie count; a duration listed for anything else is ignored.
  for (const auto& [source, path] : segment.files) {
    const auto it = segment.source_durations->find(source);
    if (it == segment.source_durations->end() || !std::isfinite(it->second)) continue;
    double value = it->second;
    if (segment.source_start_offsets) value -= start_offset(source, segment);
    // A source whose offset passes its end counts as 0, which makes the whole segment 0 long.
    if (!(value >= 0)) value = 0;
    shortest = shortest ? std::min(*shortest, value) : value;
  }
  if (!shortest) return declared;
  // A declared 0 stands for no usable duration, so it must not win the minimum.
  return declared == 0 ? *shortest : std::min(declared, *shortest);
}

std::vector<EditorTimelineClip> EditorTimelineBuilder::clips(const RecordingManifest& manifest,
                                                             const EditDocument& document,
                                                             const RecordingIndexMap& recordings) {
  std::map<std::int64_t, const RecordingSegment*> by_index;
  for (const RecordingSegment& segment : manifest.segments) by_index[segment.index] = &segment;

  std::vector<EditorTimelineClip> out;
  double position = 0;
  for (const EditClip& clip : materialized_clips(document, manifest, recordings)) {
    const auto found = by_index.find(clip.segment_index);
    // A skipped clip does not advance the position, so it leaves no gap.
    if (found == by_index.end()) continue;
    const RecordingSegment& segment = *found->second;
    const double length = aligned_duration(segment);
    const auto fitted = clip.clamped(length);
    if (!fitted) continue;
    out.push_back(EditorTimelineClip{
        .chapter = segment.chapter,
        .clip_id = fitted->id.text(),
        .segment_index = fitted->segment_index,
        .take = segment.take,
        .recording_index = fitted->recording_index,
        .start = fitted->start,
        .end = fitted->end,
        .segment_duration = length,
        .timeline_start = position,
        .speed = fitted->speed,
    });
    // The floor keeps the division defined for any speed; fitting already keeps it at 1 or more.
    const double speed = std::max(fitted->speed, std::numeric_limits<double>::min());
    // Time on the axis is source time divided by speed: 10 s at speed 2 moves the next clip by 5
    // s.
    position += std::max(fitted->end - fitted->start, 0.0) / speed;
  }
  return out;
}

}  // namespace corvelin::format
