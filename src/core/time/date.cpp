/*
 * Converts a count of seconds since 2001 to and from the system clock, UTC text and a plain JSON
 * number. Writing shifts the count to Unix time, floors it into 64-bit integers and leaves the
 * calendar to civil_text. Reading cuts fields at fixed byte positions and adds them up through
 * days_from_civil; the fractional parser removes its digits first and hands the rest to
 * parse_iso8601. The parsers answer a refusal with nullopt, which the JSON readers turn into a
 * message.
 */
#include "core/time/date.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/numeric/saturating.h"
#include "core/time/civil_calendar.h"

namespace corvelin {

namespace {

// The integer form of Date::unix_offset, 11,323 days of 86,400 seconds, so that parsed dates are
// summed exactly before they become a double.
constexpr std::int64_t kUnixOffset = 978'307'200;

// A field at bytes [at, at + len): an optional sign and then digits only.
std::optional<std::int64_t> field(std::string_view text, std::size_t at, std::size_t len) {
  // The sign takes up one of the len bytes, so "+1" fills a two-byte field. substr throws when at
  // lies past the end; callers check the length first.
  return parse_decimal_i64(text.substr(at, len), /*allow_plus=*/true);
}

}  // namespace

Date Date::from_unix_clock(std::int64_t unix_seconds, std::int64_t nanoseconds) {
  if (unix_seconds < 0) return Date{-unix_offset};
  return Date{static_cast<double>(unix_seconds) + static_cast<double>(nanoseconds) / 1e9 - unix_offset};
}

Date Date::now() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return Date{-unix_offset};
  return from_unix_clock(ts.tv_sec, ts.tv_nsec);
}

DateClock Date::clock() {
  return [] { return Date::now(); };
}

std::string Date::iso8601() const {
  // A date beyond the 64-bit range of seconds is clamped (NaN gives the Unix epoch).
  const std::int64_t unix_seconds = saturating_floor<std::int64_t>(seconds + unix_offset);
  return civil_text(unix_seconds, false, 0);
}

Json Date::to_iso_json() const { return Json(iso8601()); }

Json Date::to_fractional_json() const {
  const std::int64_t total = saturating_floor<std::int64_t>((seconds + unix_offset) * 1'000.0 + 0.5);
  // Floor division and a remainder of 0 to 999, also before 1970.
  const std::int64_t rest = total % 1'000;
  // Division truncates toward zero, so a negative rest borrows a second: a total of -250 becomes
  // whole -1 and millis 750.
  const std::int64_t whole = total / 1'000 - (rest < 0 ? 1 : 0);
  const std::int64_t millis = rest < 0 ? rest + 1'000 : rest;
  return Json(civil_text(whole, true, millis));
}

std::optional<Date> Date::parse_iso8601(std::string_view t) {
  // Twenty bytes is the shortest accepted text, and this check makes the fixed indexes up to t[19]
  // valid.
  if (t.size() < 20) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
  const auto year = field(t, 0, 4), month = field(t, 5, 2), day = field(t, 8, 2);
  const auto hour = field(t, 11, 2), minute = field(t, 14, 2), second = field(t, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::int64_t offset = 0;
  if (t.size() == 20) {
    if (t[19] != 'Z') return std::nullopt;
  } else if (t.size() == 25) {
    if (t[19] != '+' && t[19] != '-') return std::nullopt;
    const auto off_hours = field(t, 20, 2), off_minutes = field(t, 23, 2);
    if (!off_hours || !off_minutes) return std::nullopt;
    // The offset says how far local time is ahead of UTC, so it is subtracted below:
    // 02:00:00+02:00 becomes 00:00:00 UTC.
    offset = *off_hours * 3'600 + *off_minutes * 60;
    if (t[19] == '-') offset = -offset;
  } else {
    return std::nullopt;
  }
  // Every field has at most four bytes, so these sums stay far inside 64 bits.
  const std::int64_t total =
      days_from_civil(*year, *month, *day) * 86'400 + *hour * 3'600 + *minute * 60 + *second - offset - kUnixOffset;
  return Date{static_cast<double>(total)};
}

std::optional<Date> Date::parse_iso8601_fractional(std::string_view t) {
  if (t.size() <= 20 || t[19] != '.') return parse_iso8601(t);
  std::size_t end = 20;
  while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
  const std::size_t digits = end - 20;
  if (digits == 0 || end == t.size()) return std::nullopt;
  std::int64_t millis = 0;
  // Missing digits count as zeros: .5 gives 500, .25 gives 250 and .123456 gives 123.
  for (std::size_t i = 0; i < 3; ++i) millis = millis * 10 + (i < digits ? t[20 + i] - '0' : 0);
  std::string whole(t.substr(0, 19));
  whole.append(t.substr(end));
  const auto date = parse_iso8601(whole);
  if (!date) return std::nullopt;
  // The parsed seconds are whole, so the sum stays in integers until the division. Millis count
  // forward before 2001 too: 2000-12-31T23:59:59.500Z is -1 s plus 500 ms, or -0.5.
  const std::int64_t total_ms = round_half_away<std::int64_t>(date->seconds) * 1'000 + millis + kUnixOffset * 1'000;
  return Date{static_cast<double>(total_ms) / 1'000.0 - unix_offset};
}

Result<Date, DecodeError> Date::from_iso_json(const Json& j) {
  const auto* s = j.as_string();
  if (!s) return unexpected(DecodeError::create("expected a string"));
  if (auto d = parse_iso8601(*s)) return *d;
  return unexpected(DecodeError::create("Expected date string to be ISO8601-formatted."));
}

Result<Date, DecodeError> Date::from_fractional_json(const Json& j) {
  const auto* s = j.as_string();
  if (!s) return unexpected(DecodeError::create("expected a string"));
  if (auto d = parse_iso8601_fractional(*s)) return *d;
  return unexpected(DecodeError::create(fmt::format("Invalid ISO-8601 date: {}", *s)));
}

Result<Date, DecodeError> JsonCodec<Date>::read(const Json& j) {
  return JsonCodec<double>::read(j).transform([](double s) { return Date{s}; });
}

Json JsonCodec<Date>::write(const Date& d) { return Json(Num::floating(d.seconds)); }

}  // namespace corvelin
