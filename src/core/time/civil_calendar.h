#pragma once
// The proleptic Gregorian calendar in UTC, in 64-bit integer arithmetic with floor division
// (400-year eras of 146,097 days, years counted from March). Fields are never checked against their
// ranges: month 13 is January of the next year, day 0 the last day of the month before.

#include <cstdint>
#include <string>

namespace corvelin {

// Days from 1970-01-01 to the given date (negative before it). Saturates far outside any real date.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

// A moment's date and time of day in UTC.
struct CivilTime {
  std::int64_t year = 1970;
  std::int64_t month = 1;  // 1 to 12
  std::int64_t day = 1;    // 1 to 31
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The date and time of day of Unix seconds, for any 64-bit count.
CivilTime civil_time(std::int64_t unix_seconds);

// "YYYY-MM-DDTHH:MM:SSZ" for Unix seconds (the year zero-padded to at least four digits), with
// ".mmm" before the "Z" when with_millis is set (millis taken as given, 0 to 999).
std::string civil_text(std::int64_t unix_seconds, bool with_millis, std::int64_t millis);

}  // namespace corvelin
