#pragma once
// A track's gain over composition time as the mixes apply it: linear ramps, each with the playback speed of
// the segment it comes from, and silence outside every ramp.

#include <cstddef>
#include <span>
#include <vector>

#include "core/time/time.h"
#include "media/plan/planned_segment.h"

namespace corvelin::render {

struct GainPiece {
  double start = 0;  // seconds of composition time
  double end = 0;
  double speed = 1;  // source playback speed over the piece, always above 0
  float from = 1;    // linear gains at start and end, linear in time between
  float to = 1;

  friend bool operator==(const GainPiece&, const GainPiece&) = default;
};

struct TrackGain {
  // Ordered by the start of the segments they come from and, within one, by time; they don't overlap.
  std::vector<GainPiece> pieces;

  // The pieces of a track's planned sound segments. `frame_duration` is one project frame: a held-frame
  // segment plays that much source over its whole duration.
  static TrackGain create(std::span<const PlannedSegment> segments, Time frame_duration);

  // Multiplies `frames` frames in place, frame k of channel c being samples[channel_offsets[c] + k × stride],
  // starting at `time` seconds of composition time at `rate` frames a second. Inside a piece the clock runs at
  // the piece's speed (a frame of source advances it 1 / (rate × speed)); outside every piece the sound is
  // cleared. The caller makes sure every addressed sample lies inside `samples`. Returns the clock after the
  // last frame, for a caller that goes on from there.
  double apply(std::span<float> samples, std::span<const std::size_t> channel_offsets, std::size_t stride,
               std::size_t frames, double time, double rate) const;

  friend bool operator==(const TrackGain&, const TrackGain&) = default;
};

// The unity-gain copy of a segment: its gain points, when it has any, become 1 at its start and at its end.
// A segment without points stays silent.
PlannedSegment flattened(const PlannedSegment& segment);

}  // namespace corvelin::render
