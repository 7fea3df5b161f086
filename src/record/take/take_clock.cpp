/*
 * Converts seconds to flicks on the 48 kHz grid and reads the host clock through that conversion.
 */
#include "record/take/take_clock.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/host_clock.h"
#include "core/numeric/saturating.h"

namespace corvelin::record {

Time take_time_of_seconds(double seconds) {
  if (!std::isfinite(seconds)) return Time{0};
  // Ticks are held within this count on both sides, so the multiplication at the end cannot
  // overflow.
  constexpr std::int64_t kLastTick = std::numeric_limits<std::int64_t>::max() / Time::per_sample_48k;
  std::int64_t ticks = round_half_away<std::int64_t>(seconds * 48'000.0);
  if (ticks > kLastTick) ticks = kLastTick;
  if (ticks < -kLastTick) ticks = -kLastTick;
  return Time{ticks * Time::per_sample_48k};
}

Time HostClock::now() const { return take_time_of_seconds(host_seconds()); }

}  // namespace corvelin::record
