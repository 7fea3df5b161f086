#pragma once
// Which timed backups of a project stay: every backup of the last hour, the newest of each ten-minute
// slot of the last day, the newest of each day of the last 30 days, and never more than 300 in all.
// Slots and days are counted in Unix time (UTC), so they do not move with the local time zone.

#include <cstddef>
#include <set>
#include <vector>

#include "core/time/date.h"

namespace corvelin {

struct BackupPolicy {
  static constexpr std::size_t max_kept = 300;

  // `dates` are the backups' dates, oldest first; the answer holds the indices of those that stay.
  static std::set<std::size_t> keep(const std::vector<Date>& dates, Date now);
};

}  // namespace corvelin
