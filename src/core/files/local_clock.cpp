/*
 * Shifts a Date to Unix seconds and has localtime_r split it into local calendar fields. Both
 * public functions take that path but round differently: in UTC, half a second before 1970 is
 * still 1970 to local_clock, while backup_stamp gives 1969-12-31 23.59.59.
 */
#include "core/files/local_clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

std::tm local_time(std::int64_t unix_seconds) {
  std::tm parts{};
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  // A null return means the year does not fit tm_year; zeroing the parts again keeps callers from
  // reading half-filled fields.
  if (::localtime_r(&t, &parts) == nullptr) parts = std::tm{};
  return parts;
}

// tm_year counts from 1900; the sum is taken wide so that the far ends of the range cannot overflow.
std::int64_t full_year(const std::tm& t) { return static_cast<std::int64_t>(t.tm_year) + 1900; }

}  // namespace

LocalClock local_clock(Date date) {
  const std::tm t = local_time(saturating_cast<std::int64_t>(date.seconds + Date::unix_offset));
  // tm_year near its maximum plus 1900 exceeds 32 bits, so the wide sum is clamped before
  // narrowing.
  const std::int32_t year = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      full_year(t), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return LocalClock{year, t.tm_yday, t.tm_wday, t.tm_hour, t.tm_min};
}

std::string backup_stamp(Date date) {
  const std::tm t = local_time(saturating_floor<std::int64_t>(date.seconds + Date::unix_offset));
  return fmt::format("{:04}-{:02}-{:02} {:02}.{:02}.{:02}", full_year(t), t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                     t.tm_sec);
}

}  // namespace corvelin
