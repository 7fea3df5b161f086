#pragma once
// Date: wall-clock time as seconds since 2001-01-01 00:00:00 UTC (a double, negative before it).
// Its JSON form is that plain number. Documents that want readable dates use the ISO-8601 UTC texts
// instead: whole seconds (rounded down) or milliseconds (rounded half up), both with a "Z".

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"

namespace corvelin {

struct Date;

// The clock as a value, so that code taking one can be handed a fixed clock in tests.
using DateClock = std::function<Date()>;

struct Date {
  // Unix time = seconds + unix_offset.
  static constexpr double unix_offset = 978'307'200.0;

  double seconds = 0;

  // The system clock; a clock before 1970 gives the Unix epoch.
  static Date now();
  // now() as a callable value.
  static DateClock clock();
  // The date of a Unix clock reading (seconds and nanoseconds); before 1970 gives the Unix epoch.
  static Date from_unix_clock(std::int64_t unix_seconds, std::int64_t nanoseconds);

  // "2025-03-07T09:05:00Z": rounded down to the second.
  std::string iso8601() const;
  Json to_iso_json() const;
  // "2025-03-07T09:05:00.250Z": rounded to the millisecond, halves up.
  Json to_fractional_json() const;

  // Reads the whole-second text only; "expected a string" or
  // "Expected date string to be ISO8601-formatted.".
  static Result<Date, DecodeError> from_iso_json(const Json& j);
  // Reads the millisecond text and the whole-second text; "expected a string" or
  // "Invalid ISO-8601 date: {text}".
  static Result<Date, DecodeError> from_fractional_json(const Json& j);

  // Strict parsers working on bytes at fixed positions: "YYYY-MM-DDTHH:MM:SS" then "Z" or an offset
  // "+HH:MM"/"-HH:MM". Fields are signed decimals that are not held to their ranges.
  static std::optional<Date> parse_iso8601(std::string_view text);
  // As parse_iso8601, also taking "." and at least one digit before the zone (milliseconds are the
  // first three digits; more are dropped).
  static std::optional<Date> parse_iso8601_fractional(std::string_view text);

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

template <>
struct JsonCodec<Date> {
  static Result<Date, DecodeError> read(const Json& j);
  static Json write(const Date& d);
};

}  // namespace corvelin
