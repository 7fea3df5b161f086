#pragma once
// Time: a signed count of flicks, 705,600,000 to the second. The usual frame lengths and one sample at
// 48 kHz are whole numbers of flicks, so positions and lengths are exact integers.
//
// JSON form: a number of seconds. Writing rounds to the microsecond; reading lands on the 48 kHz grid
// (a multiple of 14,700 flicks), so a time that is not on that grid moves when written and read back.

#include <compare>
#include <cstdint>
#include <string>

#include "core/json/json_codec.h"
#include "core/numeric/saturating.h"

namespace corvelin {

struct FrameRate;

struct Time {
  static constexpr std::int64_t per_second = 705'600'000;
  static constexpr std::int64_t per_millisecond = 705'600;
  static constexpr std::int64_t per_sample_48k = 14'700;

  std::int64_t flicks = 0;

  // The count in seconds, as a double.
  double seconds() const { return static_cast<double>(flicks) / static_cast<double>(per_second); }

  // Seconds brought to the nearest 48 kHz sample (halves away from zero), the way JSON is read.
  // Saturates for seconds beyond the 64-bit range; NaN gives zero.
  static Time from_seconds(double seconds);

  // The frame boundary nearest to this time (halfway goes away from zero). A rate whose frame lasts
  // less than one flick leaves the time unchanged.
  Time rounded_to_frame(const FrameRate& rate) const;

  friend constexpr bool operator==(Time, Time) = default;
  friend constexpr auto operator<=>(Time, Time) = default;

  // Sums and differences saturate instead of overflowing.
  friend constexpr Time operator+(Time a, Time b) { return Time{saturating_add(a.flicks, b.flicks)}; }
  friend constexpr Time operator-(Time a, Time b) { return Time{saturating_sub(a.flicks, b.flicks)}; }
  constexpr Time& operator+=(Time b) { return *this = *this + b; }
  constexpr Time& operator-=(Time b) { return *this = *this - b; }
};

// The seconds written to JSON: the count in seconds rounded to whole microseconds (halves away from
// zero); a small negative time gives -0.0.
double json_seconds(Time t);

// "01:05.500", "-00:02.000", "1:02:05.250": minutes and seconds below an hour, hours from an hour on.
std::string display_text(Time t);

// "Time { flicks: 705600000 }".
std::string debug_text(Time t);
// The multi-line debug form: "Time {\n    flicks: 705600000,\n}".
std::string debug_text_multiline(Time t);

template <>
struct JsonCodec<Time> {
  static Result<Time, DecodeError> read(const Json& j);
  static Json write(Time t);
};

}  // namespace corvelin
