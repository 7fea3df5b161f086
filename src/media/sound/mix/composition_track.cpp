/*
 * Replays edits in order to build a track's segments, so each edit's times refer to the track as
 * the edits before it left it. Inserting and scaling both call `cut` first, which puts a segment
 * boundary at the wanted time and gives its index; they then change or move whole segments from
 * there on. Sums of times saturate instead of wrapping. Proportional lengths go through doubles
 * and are rounded to whole mix frames.
 */
#include "media/sound/mix/composition_track.h"

#include <algorithm>

#include "core/numeric/saturating.h"

namespace corvelin::av::audio::mix {
namespace {

constexpr double kPerSecond = static_cast<double>(Time::per_second);

double seconds(Time time) { return static_cast<double>(time.flicks) / kPerSecond; }

// Whole mix frames as flicks.
Time frames_time(double frames) { return Time{saturating_mul(round_half_away<std::int64_t>(frames), kFlicksPerFrame)}; }

Time end_of(const Segment& segment) { return Time{saturating_add(segment.start.flicks, segment.duration.flicks)}; }

void move_by(Segment& segment, std::int64_t flicks) {
  segment.start = Time{saturating_add(segment.start.flicks, flicks)};
}

}  // namespace

std::int64_t mix_frame(Time time) {
  // One frame is 14,700 flicks, so 7,350 flicks round to frame 1 and 7,349 to frame 0.
  return round_half_away<std::int64_t>(static_cast<double>(time.flicks) * static_cast<double>(kMixRate) / kPerSecond);
}

CompositionTrack CompositionTrack::from_edits(const std::vector<TrackEdit>& edits) {
  CompositionTrack track;
  for (const TrackEdit& edit : edits) {
    if (const auto* insert = std::get_if<TrackEdit::Insert>(&edit.value)) {
      track.insert(Segment{insert->path, insert->source_start, insert->duration, insert->at, insert->duration, false});
    } else if (const auto* empty = std::get_if<TrackEdit::InsertEmpty>(&edit.value)) {
      track.insert(Segment{std::nullopt, Time{0}, Time{0}, empty->at, empty->duration, false});
    } else {
      track.scale(std::get<TrackEdit::Scale>(edit.value));
    }
  }
  return track;
}

void CompositionTrack::insert(Segment segment) {
  // Tested before the padding below, so an empty insert far past the end adds no gap either.
  if (segment.duration.flicks <= 0) return;
  const Time last_end = segments.empty() ? Time{0} : end_of(segments.back());
  // Padding keeps the track continuous: an insert at 10 s into an empty track first gets a gap
  // from 0 to 10 s.
  if (last_end < segment.start)
    segments.push_back(Segment{std::nullopt, Time{0}, Time{0}, last_end,
                               Time{saturating_sub(segment.start.flicks, last_end.flicks)}, false});
  const std::size_t at = cut(segment.start);
  // Runs before the new segment goes in at `at`, or the new one would be moved too.
  for (std::size_t k = at; k < segments.size(); ++k) move_by(segments[k], segment.duration.flicks);
  segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(at), std::move(segment));
}

std::size_t CompositionTrack::cut(Time time) {
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const Segment& whole = segments[k];
    // Both comparisons are strict, so a time on an edge splits nothing and neither half can be
    // empty.
    if (!(whole.start < time && time < end_of(whole))) continue;
    const std::int64_t d = time.flicks - whole.start.flicks;
    // Both halves are copied before the vector changes, because `whole` refers to one of its
    // elements.
    Segment first = whole;
    Segment second = whole;
    first.duration = Time{d};
    second.start = time;
    second.duration = Time{whole.duration.flicks - d};
    if (whole.path) {
      // A scaled segment gives up source in proportion: 4 s of source lasting 2 s, cut at 0.5 s,
      // has a head of 0.5 / 2 x 4 = 1 s and leaves 3 s. An unscaled one gives up exactly `d`.
      const Time head = whole.scaled ? frames_time(seconds(Time{d}) / seconds(whole.duration) *
                                                   seconds(whole.source_duration) * static_cast<double>(kMixRate))
                                     : Time{d};
      first.source_duration = head;
      second.source_start = Time{saturating_add(whole.source_start.flicks, head.flicks)};
      second.source_duration = Time{saturating_sub(whole.source_duration.flicks, head.flicks)};
    }
    segments[k] = std::move(first);
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(k + 1), std::move(second));
    return k + 1;
  }
  // With starts in ascending order, the number of earlier starts is the index wanted; past the
  // last start it is the segment count.
  return static_cast<std::size_t>(
      std::count_if(segments.begin(), segments.end(), [time](const Segment& s) { return s.start < time; }));
}

void CompositionTrack::scale(const TrackEdit::Scale& edit) {
  if (edit.duration.flicks <= 0) return;
  const Time end{saturating_add(edit.start.flicks, edit.duration.flicks)};
  // The start is cut first: the later cut at `end` can only add a segment after `i`, whereas the
  // reverse order could leave `j` one short.
  const std::size_t i = cut(edit.start);
  const std::size_t j = cut(end);
  const double ratio = seconds(edit.to_duration) / seconds(edit.duration);
  for (std::size_t k = i; k < j; ++k) {
    Segment& segment = segments[k];
    // Offsets count from the scale's start, so rounding doesn't build up from piece to piece.
    // Scaling 2-6 s to 2 s puts a piece at 4 s at 2 + 0.5 x 2 = 3 s.
    const double offset = seconds(Time{segment.start.flicks - edit.start.flicks});
    segment.start =
        Time{saturating_add(edit.start.flicks, frames_time(ratio * offset * static_cast<double>(kMixRate)).flicks)};
    segment.duration = frames_time(ratio * seconds(segment.duration) * static_cast<double>(kMixRate));
    segment.scaled = true;
  }
  // Later segments move by the exact difference, without rounding to frames.
  const std::int64_t moved = saturating_sub(edit.to_duration.flicks, edit.duration.flicks);
  for (std::size_t k = j; k < segments.size(); ++k) move_by(segments[k], moved);
}

}  // namespace corvelin::av::audio::mix
