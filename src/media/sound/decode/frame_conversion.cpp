/*
 * Scales times to whole sample frames by multiplying before dividing, so that precision is lost
 * only in one final rounding; the functions differ in which way that rounding goes.
 */
#include "media/sound/decode/frame_conversion.h"

#include <cmath>

#include "core/numeric/saturating.h"
#include "core/time/time.h"

namespace corvelin::av::audio::portable {

std::int64_t frames_at_rate(std::int64_t time, std::int64_t timescale, double rate) {
  if (timescale <= 0 || static_cast<double>(timescale) == rate) return time;
  // Whole rates (all real ones) are exact; a fractional rate goes through doubles.
  if (std::isfinite(rate) && rate == std::trunc(rate) && std::fabs(rate) < 9.0e15) {
    const __int128 product = static_cast<__int128>(static_cast<std::int64_t>(rate)) * time;
    const __int128 remainder = product % timescale;
    __int128 rounded = product / timescale;
    // Division truncates toward zero and the remainder takes the product's sign. For -1 x 3 / 2
    // that is -1 remainder -1; doubled, 2 >= 2, so the result becomes -2.
    if (2 * (remainder < 0 ? -remainder : remainder) >= timescale) rounded += product < 0 ? -1 : 1;
    return saturating_narrow(rounded);
  }
  return round_half_away<std::int64_t>(rate * static_cast<double>(time) / static_cast<double>(timescale));
}

std::int64_t first_frame_at(std::int64_t rate, std::int64_t flicks) {
  const __int128 product = static_cast<__int128>(rate) * flicks;
  __int128 quotient = product / Time::per_second;
  // Truncation is already the floor except for a negative inexact quotient: -1 flick at 44,100
  // gives 0, then -1.
  if (product % Time::per_second != 0 && product < 0) --quotient;
  return saturating_narrow(quotient);
}

std::int64_t end_frame_at(std::int64_t rate, std::int64_t flicks) {
  const __int128 product = static_cast<__int128>(rate) * flicks;
  __int128 quotient = product / Time::per_second;
  // Truncation is already the ceiling except for a positive inexact quotient.
  if (product % Time::per_second != 0 && product > 0) ++quotient;
  return saturating_narrow(quotient);
}

}  // namespace corvelin::av::audio::portable
