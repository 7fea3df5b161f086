#pragma once
// Dates read on the local wall clock (the system's time zone): the parts the scheduler and the
// statistics need, and the stamp that names project backups ("2025-03-07 09.05.00").

#include <cstdint>
#include <string>

#include "core/time/date.h"

namespace corvelin {

struct LocalClock {
  std::int32_t year = 0;         // 2025
  std::int32_t day_of_year = 0;  // 0 is 1 January
  std::int32_t weekday = 0;      // 0 is Sunday
  std::int32_t hour = 0;
  std::int32_t minute = 0;

  friend bool operator==(const LocalClock&, const LocalClock&) = default;
};

// The date truncated toward zero to whole seconds, in local time.
LocalClock local_clock(Date date);
// The date brought down to a whole second, in local time, as "YYYY-MM-DD HH.MM.SS" (19 characters).
std::string backup_stamp(Date date);

}  // namespace corvelin
