/*
 * Converts calendar dates to days since 1970-01-01 and Unix seconds to UTC calendar fields, and
 * prints the latter as text. Both directions count years from 1 March, which puts the leap day at
 * the end of the year, and work in eras of 400 years or 146,097 days.
 */
#include "core/time/civil_calendar.h"

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

// Division in C++ truncates toward zero, which would put times before 1970 on the wrong day. For
// -1 second, floor_div gives day -1 and floor_mod second 86,399: 23:59:59 on 31 December 1969.
template <class I>
constexpr I floor_div(I a, I b) {
  const I q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

template <class I>
constexpr I floor_mod(I a, I b) {
  const I r = a % b;
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // 128 bits: any 64-bit fields stay in range until the result is narrowed.
  const __int128 m = month;
  const __int128 y = m <= 2 ? static_cast<__int128>(year) - 1 : static_cast<__int128>(year);
  const __int128 era = floor_div<__int128>(y, 400);
  const __int128 yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 1 January (1530 + 2) / 5 = 306.
  const __int128 doy = (153 * (m <= 2 ? m + 9 : m - 3) + 2) / 5 + day - 1;
  const __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return saturating_narrow(era * 146'097 + doe - 719'468);
}

CivilTime civil_time(std::int64_t unix_seconds) {
  // Days stay below 2^47 in magnitude, so nothing below can overflow.
  const std::int64_t days = floor_div<std::int64_t>(unix_seconds, 86'400);
  const std::int64_t secs = floor_mod<std::int64_t>(unix_seconds, 86'400);
  const std::int64_t z = days + 719'468;
  const std::int64_t era = floor_div<std::int64_t>(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  // Takes the leap days out before dividing by 365. On an era's last day, 146,096, the final term
  // keeps the result at 399 instead of 400.
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day, secs / 3'600, secs / 60 % 60, secs % 60};
}

// millis is printed as given and ignored unless with_millis is set.
std::string civil_text(std::int64_t unix_seconds, bool with_millis, std::int64_t millis) {
  const CivilTime t = civil_time(unix_seconds);
  if (with_millis) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", t.year, t.month, t.day, t.hour, t.minute, t.second,
                       millis);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace corvelin
