/*
 * Takes a clip's timing and its pointer source's offset into plain seconds, then uses them to
 * place log times on the timeline.
 */
#include "media/render/pointer/pointer_clip_range.h"

#include <cfloat>

#include "core/editing/clip_timing.h"

namespace corvelin {

PointerClipRange PointerClipRange::of(const Clip& clip, const PointerSource& source) {
  return PointerClipRange{clip.sourceStart.seconds(), (clip.sourceStart + editing::source_span(clip)).seconds(),
                          clip.speed < DBL_MIN ? DBL_MIN : clip.speed, source.offset.seconds(), clip.start.seconds()};
}

std::optional<double> PointerClipRange::timeline_time(double log_time) const {
  const double at = offset + log_time;
  // Written as a negated test so that a NaN time also gives none.
  if (!(in <= at && at < out)) return std::nullopt;
  // With in 10, speed 2 and start 5, recording second 14 lands at (14 - 10) / 2 + 5 = 7.
  return (at - in) / speed + start;
}

}  // namespace corvelin
