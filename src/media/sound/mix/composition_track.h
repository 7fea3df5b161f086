#pragma once
// A track's sound layout rebuilt from the edits a caller would make to a mutable composition track: file
// ranges and gaps laid end to end from time 0, and ranges scaled to another length on the 48 kHz grid.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/time/time.h"

namespace corvelin::av::audio::mix {

struct TrackEdit {
  // A range of a file placed at a composition time.
  struct Insert {
    std::string path;
    Time source_start;
    Time duration;
    Time at;
    friend bool operator==(const Insert&, const Insert&) = default;
  };
  struct InsertEmpty {
    Time at;
    Time duration;
    friend bool operator==(const InsertEmpty&, const InsertEmpty&) = default;
  };
  // The composition range [start, start + duration) made to last `to_duration`.
  struct Scale {
    Time start;
    Time duration;
    Time to_duration;
    friend bool operator==(const Scale&, const Scale&) = default;
  };
  std::variant<Insert, InsertEmpty, Scale> value;

  friend bool operator==(const TrackEdit&, const TrackEdit&) = default;
};

struct Segment {
  std::optional<std::string> path;  // none: a gap
  Time source_start;
  Time source_duration;
  Time start;
  Time duration;
  bool scaled = false;  // its composition duration may differ from its source duration

  friend bool operator==(const Segment&, const Segment&) = default;
};

struct CompositionTrack {
  std::vector<Segment> segments;

  static CompositionTrack from_edits(const std::vector<TrackEdit>& edits);
  // Places the segment, pushing later ones back; a leading gap becomes a gap segment.
  void insert(Segment segment);
  // Splits the segment straddling `time`; the index of the first segment starting at or after it.
  std::size_t cut(Time time);
  void scale(const TrackEdit::Scale& edit);

  friend bool operator==(const CompositionTrack&, const CompositionTrack&) = default;
};

// Mix frames: 48,000 a second, 14,700 flicks each.
inline constexpr std::int64_t kMixRate = 48'000;
inline constexpr std::int64_t kFlicksPerFrame = Time::per_second / kMixRate;

// round(time x 48,000 / 705,600,000), halves away from zero, in doubles.
std::int64_t mix_frame(Time time);

}  // namespace corvelin::av::audio::mix
