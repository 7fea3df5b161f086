#pragma once
// A frame rate as the fraction numerator / denominator frames a second (30/1, 30000/1001). It is kept
// exactly as given, never reduced: 30/1 and 60/2 are different values.

#include <cstdint>

#include "core/json/json_codec.h"
#include "core/time/time.h"

namespace corvelin {

struct FrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 0;

  // The length of one frame rounded to the nearest flick (halves up for positive rates): 23,520,000
  // flicks at 30/1. A numerator below 1, or a length beyond the 64-bit range, gives zero.
  Time frame_duration() const;
  // Whether both parts are above 0; frame arithmetic needs it, and validation requires it.
  bool positive() const { return numerator > 0 && denominator > 0; }

  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

template <>
struct JsonCodec<FrameRate> {
  static Result<FrameRate, DecodeError> read(const Json& j);
  static Json write(const FrameRate& rate);
};

}  // namespace corvelin
