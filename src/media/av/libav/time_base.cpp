/*
 * Converts libav time stamps to flicks with one rounding, done in 128 bits so that the product
 * does not overflow before the division.
 */
#include "media/av/libav/time_base.h"

#include <algorithm>
#include <limits>

namespace corvelin::av::libav {

Time flicks_of(std::int64_t value, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return Time{};
  const __int128 scaled = static_cast<__int128>(value) * numerator * Time::per_second;
  // Rounding the magnitude treats both signs alike: 7 / 2 gives (7 + 1) / 2 = 4, and -7 / 2 gives
  // -4.
  const __int128 magnitude = ((scaled < 0 ? -scaled : scaled) + denominator / 2) / denominator;
  const __int128 rounded = scaled < 0 ? -magnitude : magnitude;
  return Time{static_cast<std::int64_t>(std::clamp<__int128>(rounded, std::numeric_limits<std::int64_t>::min(),
                                                             std::numeric_limits<std::int64_t>::max()))};
}

}  // namespace corvelin::av::libav
