/*
 * Converts libav tick counts to flicks and finds a stream's start and duration through the same
 * conversion, which saturates where a result would not fit.
 */
#include "media/io/libav/time_base.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace corvelin::av::libav {

Time flicks_of(std::int64_t value, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return Time{};
  // A 63-bit value times a 31-bit numerator times 705,600,000 flicks a second stays below 2^127,
  // but would overflow 64 bits.
  const __int128 scaled = static_cast<__int128>(value) * numerator * Time::per_second;
  // Division truncates, so half the denominator is added to the magnitude and the sign put back
  // after.
  const __int128 magnitude = ((scaled < 0 ? -scaled : scaled) + denominator / 2) / denominator;
  const __int128 rounded = scaled < 0 ? -magnitude : magnitude;
  return Time{static_cast<std::int64_t>(std::clamp<__int128>(rounded, std::numeric_limits<std::int64_t>::min(),
                                                             std::numeric_limits<std::int64_t>::max()))};
}

TimeRange stream_time_range(const AVFormatContext& context, const AVStream& stream) {
  const AVRational base = stream.time_base;
  const Time start = stream.start_time == AV_NOPTS_VALUE ? Time{} : flicks_of(stream.start_time, base.num, base.den);
  if (stream.duration != AV_NOPTS_VALUE) return {start, flicks_of(stream.duration, base.num, base.den)};
  if (context.duration != AV_NOPTS_VALUE) return {start, flicks_of(context.duration, 1, AV_TIME_BASE)};
  return {start, Time{}};
}

}  // namespace corvelin::av::libav
