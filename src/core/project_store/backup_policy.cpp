/*
 * Thins backups by giving each one a bucket name that depends on its age and keeping a single
 * backup per bucket, then trimming to the cap.
 */
#include "core/project_store/backup_policy.h"

#include <string>

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

constexpr double hour = 3'600;
constexpr double day = 86'400;
constexpr double thirty_days = 2'592'000;

// The bucket a backup falls in, or none when it is too old to keep.
std::optional<std::string> bucket_of(std::size_t index, Date date, Date now) {
  const double age = now.seconds - date.seconds;
  const double unix_seconds = date.seconds + Date::unix_offset;
  // The index makes each recent bucket unique; a future date has a negative age and lands here
  // too.
  if (age < hour) return fmt::format("all-{}", index);
  // Unix seconds 1,200 to 1,799 share slot 2, and 1,800 opens slot 3.
  if (age < day) return fmt::format("tenMinutes-{}", saturating_cast<std::int64_t>(unix_seconds / 600));
  if (age < thirty_days) return fmt::format("day-{}", saturating_cast<std::int64_t>(unix_seconds / day));
  return std::nullopt;
}

}  // namespace

std::set<std::size_t> BackupPolicy::keep(const std::vector<Date>& dates, Date now) {
  std::set<std::string> taken;
  // Ordered, so begin() is the oldest and the cap drops the oldest first.
  std::set<std::size_t> kept;
  // Goes from newest to oldest, so the first to claim a bucket is its newest.
  for (std::size_t i = dates.size(); i-- > 0;) {
    std::optional<std::string> bucket = bucket_of(i, dates[i], now);
    if (bucket && taken.insert(std::move(*bucket)).second) kept.insert(i);
  }
  while (kept.size() > max_kept) kept.erase(kept.begin());
  return kept;
}

}  // namespace corvelin
