#include "core/time/time.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/json/number_text.h"

namespace corvelin {

Time Time::from_seconds(double seconds) {
  // The last sample in range stands for every time past it, so the largest time, written to the
  // microsecond, reads back as itself rather than as that sample.
  constexpr std::int64_t kLastSample = std::numeric_limits<std::int64_t>::max() / per_sample_48k;
  const std::int64_t samples = round_half_away<std::int64_t>(seconds * 48'000.0);
  if (samples >= kLastSample) return Time{std::numeric_limits<std::int64_t>::max()};
  if (samples <= -kLastSample) return Time{std::numeric_limits<std::int64_t>::min()};
  return Time{samples * per_sample_48k};
}

double json_seconds(Time t) {
  const double seconds = static_cast<double>(t.flicks) / static_cast<double>(Time::per_second);
  return std::round(seconds * 1'000'000.0) / 1'000'000.0;
}

std::string display_text(Time t) { return flicks_display_text(t.flicks); }

std::string debug_text(Time t) { return fmt::format("Time {{ flicks: {} }}", t.flicks); }

std::string debug_text_multiline(Time t) { return fmt::format("Time {{\n    flicks: {},\n}}", t.flicks); }

Result<Time, DecodeError> JsonCodec<Time>::read(const Json& j) {
  const double seconds = TRY(JsonCodec<double>::read(j));
  if (!std::isfinite(seconds)) return unexpected(DecodeError::create("number out of range"));
  return Time::from_seconds(seconds);
}

Json JsonCodec<Time>::write(Time t) { return Json(Num::floating(json_seconds(t))); }

}  // namespace corvelin
