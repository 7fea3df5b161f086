/*
 * Builds the pop's keyframes: three at fixed times from the clip's start, and three counted back
 * from its end, which before_end puts on the sample grid.
 */
#include "core/kit/sticker_anchor.h"

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

constexpr std::int64_t kMilli = Time::per_millisecond;

// duration - offset, brought to the nearest 48 kHz sample (halves away from zero).
Time before_end(Time duration, std::int64_t offset_flicks) {
  const std::int64_t t = saturating_sub(duration.flicks, offset_flicks);
  std::int64_t samples = t / Time::per_sample_48k;
  const std::int64_t rest = t % Time::per_sample_48k;
  // Division truncates towards zero, so the remainder has the sign of t and at most one of these
  // two tests holds.
  if (rest * 2 >= Time::per_sample_48k) ++samples;
  if (rest * 2 <= -Time::per_sample_48k) --samples;
  return Time{saturating_mul(samples, Time::per_sample_48k)};
}

}  // namespace

std::vector<Keyframe> sticker_anchor_pop(Time duration, double scale) {
  // The bound keeps the times ascending: at 500 ms the fourth key would fall at 200 ms, before the
  // third at 250 ms.
  if (duration.flicks < 800 * kMilli) return {};
  auto key = [](Time at, double value, Interpolation how) { return Keyframe{at, ParamValue::number(value), how}; };
  return {
      key(Time{0}, scale * 0.01, Interpolation::easeOut),
      key(Time{150 * kMilli}, scale * 1.1, Interpolation::easeInOut),
      key(Time{250 * kMilli}, scale, Interpolation::linear),
      key(before_end(duration, 300 * kMilli), scale, Interpolation::linear),
      key(before_end(duration, 200 * kMilli), scale * 1.1, Interpolation::easeIn),
      key(before_end(duration, 50 * kMilli), scale * 0.01, Interpolation::linear),
  };
}

}  // namespace corvelin
