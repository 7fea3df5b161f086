#pragma once
// Where a clip's recorded pointer events land on the timeline: the stretch of the recording the clip plays
// (its length counted in whole 48 kHz samples) and the mapping of a log time into timeline seconds.

#include <optional>

#include "core/look/pointer.h"
#include "core/model/clip.h"

namespace corvelin {

struct PointerClipRange {
  double in = 0;      // recording seconds, start included
  double out = 0;     // end excluded
  double speed = 1;   // at least the smallest positive normal number
  double offset = 0;  // added to a log time to give the recording time
  double start = 0;   // the clip's start on the timeline

  static PointerClipRange of(const Clip& clip, const PointerSource& source);
  // The timeline seconds of an event logged at `log_time`, or none when the clip doesn't play that moment.
  std::optional<double> timeline_time(double log_time) const;
};

}  // namespace corvelin
