/*
 * Turns a frame rate into a frame length in flicks, snaps times to multiples of that length, and
 * maps the rate to a JSON object.
 */
#include "core/time/frame_rate.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Time FrameRate::frame_duration() const {
  if (numerator < 1) return Time{0};
  // 128 bits hold denominator × 705,600,000 for any 64-bit denominator.
  const __int128 length = (static_cast<__int128>(denominator) * Time::per_second + numerator / 2) / numerator;
  if (length > INT64_MAX || length < INT64_MIN) return Time{0};
  return Time{static_cast<std::int64_t>(length)};
}

Time Time::rounded_to_frame(const FrameRate& rate) const {
  const std::int64_t f = rate.frame_duration().flicks;
  if (f < 1) return *this;
  const __int128 half = f / 2;
  const __int128 t = flicks;
  // Both branches divide a sum that is not negative, because division truncates toward zero:
  // -11,760,000 at 30/1 gives -(23,520,000 / 23,520,000) = -1.
  const __int128 n = t >= 0 ? (t + half) / f : -((half - t) / f);
  // Near the ends of the range the nearest boundary may not fit in 64 bits.
  return Time{saturating_narrow(n * f)};
}

Result<FrameRate, DecodeError> JsonCodec<FrameRate>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  FrameRate rate;
  rate.numerator = TRY(o.req<std::int64_t>("numerator"));
  rate.denominator = TRY(o.req<std::int64_t>("denominator"));
  return rate;
}

Json JsonCodec<FrameRate>::write(const FrameRate& rate) {
  return Json::from(ObjOut().put("numerator", rate.numerator).put("denominator", rate.denominator));
}

}  // namespace corvelin
