#pragma once
// One planned stretch of one media file: the picture, matte or sound a render reads, where it sits on the
// timeline, where it reads in the file, and for sound its gain envelope and loudness levelling. Plain values,
// made by the render planner and read by the assembly and the mixes.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time.h"

namespace corvelin::render {

enum class SegmentKind {
  Picture,        // the clip's own picture
  Matte,          // the person matte of the clip's picture
  FileSound,      // the media file's own sound
  IsolatedVoice,  // the media's isolated-voice render
};

// A point of a planned gain curve: timeline time and a linear factor (1 leaves the sound as it is).
struct GainPoint {
  Time time;
  double gain = 1.0;

  friend bool operator==(const GainPoint&, const GainPoint&) = default;
};

// The loudness levelling a voice-chain render applies to a sound segment.
struct SegmentNormalization {
  double target_lufs = 0;
  double strength = 0;
  double applied_db = 0;

  friend bool operator==(const SegmentNormalization&, const SegmentNormalization&) = default;
};

struct PlannedSegment {
  std::string clip_id;
  std::string media_id;  // the media item's id, not its path
  SegmentKind kind = SegmentKind::Picture;
  Time start;         // on the timeline, extensions included
  Time duration;      // on the timeline, extensions included
  Time source_start;  // the media time read at `start`; may be negative for pictures
  double speed = 1.0;
  bool freeze_frame = false;  // the media time stays at source_start
  bool has_alpha = false;
  std::size_t lane = 0;
  // Segments share a lane only when has_alpha and this key are equal.
  std::string lane_key;
  std::vector<GainPoint> gain_points;  // sound only; empty keeps a sound segment silent
  double gain_db = 0;
  std::optional<SegmentNormalization> normalization;

  // A segment with these fields and every other one at its default.
  static PlannedSegment create(std::string clip_id, std::string media_id, SegmentKind kind, Time start, Time duration,
                               Time source_start, double speed, bool freeze_frame) {
    PlannedSegment s;
    s.clip_id = std::move(clip_id);
    s.media_id = std::move(media_id);
    s.kind = kind;
    s.start = start;
    s.duration = duration;
    s.source_start = source_start;
    s.speed = speed;
    s.freeze_frame = freeze_frame;
    return s;
  }

  friend bool operator==(const PlannedSegment&, const PlannedSegment&) = default;
};

}  // namespace corvelin::render
