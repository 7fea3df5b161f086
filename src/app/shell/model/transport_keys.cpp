/*
 * Converts a time to a whole frame count, then splits that count into hours, minutes, seconds and
 * frames.
 */
#include "app/shell/model/transport_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin::app::transport_keys {

std::string timecode(Time time, FrameRate rate) {
  double per_second = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  // A zero denominator gives infinity or NaN here, and both become a rate of zero.
  if (!std::isfinite(per_second) || per_second < 0) per_second = 0;
  // At least 1, since the count is divided by it below.
  const std::int64_t counting = std::max<std::int64_t>(round_half_away<std::int64_t>(per_second), 1);
  const double seconds = std::max(time.seconds(), 0.0);
  // The small nudge keeps a time that lands exactly on a frame from falling one frame short.
  const std::int64_t frames =
      std::max<std::int64_t>(saturating_floor<std::int64_t>(per_second * seconds + 0.000001), 0);
  // 10 s at 30000/1001 is 299 frames: 299 % 30 = 29, and 299 / 30 = 9 seconds.
  const std::int64_t frame = frames % counting;
  const std::int64_t whole = frames / counting;
  const std::int64_t hours = whole / 3600;
  const std::int64_t minutes = (whole / 60) % 60;
  const std::int64_t secs = whole % 60;
  if (hours == 0) return fmt::format("{:02}:{:02}:{:02}", minutes, secs, frame);
  return fmt::format("{}:{:02}:{:02}:{:02}", hours, minutes, secs, frame);
}

}  // namespace corvelin::app::transport_keys
