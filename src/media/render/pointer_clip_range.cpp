/*
 * Maps times in a recorded pointer log onto the timeline: `of` works out which stretch of the
 * source a clip plays, and `timeline_time` tests a log time against it.
 */
#include "media/render/pointer_clip_range.h"

#include <cfloat>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

constexpr std::int64_t kFlicksPerSample = 14'700;  // one sample at 48 kHz
constexpr double kSamplesPerSecond = 48'000;

}  // namespace

PointerClipRange PointerClipRange::of(const Clip& clip, const PointerSource& source) {
  // Rounded to whole samples: 2 s at speed 1.5 is 144,000 samples, 3 s of source.
  const std::int64_t span = saturating_mul(
      round_half_away<std::int64_t>(clip.speed * clip.duration.seconds() * kSamplesPerSecond), kFlicksPerSample);
  // The floor keeps the division in `timeline_time` from ever being by zero or a negative speed.
  return PointerClipRange{clip.sourceStart.seconds(), (clip.sourceStart + Time{span}).seconds(),
                          clip.speed < DBL_MIN ? DBL_MIN : clip.speed, source.offset.seconds(), clip.start.seconds()};
}

std::optional<double> PointerClipRange::timeline_time(double log_time) const {
  const double at = offset + log_time;
  // The end is exclusive, so a time right on a cut belongs to the later stretch alone.
  if (!(in <= at && at < out)) return std::nullopt;
  return (at - in) / speed + start;
}

}  // namespace corvelin
