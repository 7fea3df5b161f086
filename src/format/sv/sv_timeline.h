#pragma once
// The earlier editor's cut laid on the twin's timeline. The editor times everything but its clips (layout
// regions, zooms, caption words) in a recorded segment's own time; the timeline answers where a stretch
// of a segment plays once the clips are laid end to end.

#include <cstdint>
#include <vector>

#include "core/time/time.h"
#include "format/recording/editor_timeline.h"

namespace corvelin::format {

// One clip of the earlier editor as laid on the twin's timeline.
struct SVSpan {
  std::int64_t segment = 0;
  double source_start = 0;  // seconds of the segment's own time
  double source_end = 0;
  double speed = 1;
  Time start;     // on the twin's timeline
  Time duration;  // positive, a whole number of 1/48000 s steps

  friend bool operator==(const SVSpan&, const SVSpan&) = default;
};

// A stretch of the twin's timeline in seconds, end after start.
struct SVPiece {
  double start = 0;
  double end = 0;

  friend bool operator==(const SVPiece&, const SVPiece&) = default;
};

struct SVTimeline {
  // In the editor's play order, end to end from zero, without gaps.
  std::vector<SVSpan> spans;

  // Clips that last nothing once on the 1/48000 s grid are dropped and leave no gap.
  static SVTimeline create(std::vector<EditorTimelineClip> clips);

  // Where the segment's stretch [start, end] plays, ordered by start; pieces abutting within 2 ms are
  // merged. Unrounded seconds.
  std::vector<SVPiece> pieces(std::int64_t segment, double start, double end) const;

  friend bool operator==(const SVTimeline&, const SVTimeline&) = default;
};

// A length in seconds over a speed, as the twin's timeline counts it: a negative length lasts nothing and
// a speed at or below the smallest normal double counts as that.
double length_over_speed(double length, double speed);

}  // namespace corvelin::format
