#include "core/project_store/backup_policy.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr double minute = 60;

// A present time `into_slot` seconds after a UTC midnight (so also after a ten-minute slot's start).
Date now_at(double into_slot) { return Date{20'834.0 * 86'400 - Date::unix_offset + into_slot}; }

std::vector<Date> aged(Date now, std::vector<double> ages_oldest_first) {
  std::vector<Date> dates;
  for (double age : ages_oldest_first) dates.push_back(Date{now.seconds - age});
  return dates;
}

TEST(BackupPolicy, ThinsByHourTenMinuteSlotAndDay) {
  const std::vector<double> ages = {40 * 1440 * minute, 120 * minute, 65 * minute,
                                    61 * minute,        50 * minute,  10 * minute};
  // 61 and 65 minutes back fall in different ten-minute slots when the present is 3 minutes into one.
  EXPECT_EQ(BackupPolicy::keep(aged(now_at(3 * minute), ages), now_at(3 * minute)),
            (std::set<std::size_t>{1, 2, 3, 4, 5}));
  // Nine minutes into a slot both lie in one slot, and only the newer (61 minutes) stays.
  EXPECT_EQ(BackupPolicy::keep(aged(now_at(9 * minute), ages), now_at(9 * minute)),
            (std::set<std::size_t>{1, 3, 4, 5}));
}

TEST(BackupPolicy, KeepsNewestOfEachUtcDayAndDropsThirtyDaysOrOlder) {
  const Date now = now_at(0);  // midnight UTC
  const std::vector<double> ages = {
      31 * 1440 * minute,              // too old
      30 * 1440 * minute,              // exactly thirty days: too old
      2 * 1440 * minute + 5,           // alone in its day, three days back
      2 * 1440 * minute - 5 * minute,  // two days back, beaten by the next one of the same day
      1440 * minute + 10 * minute,     // two days back, newest of that day
      23 * 60 * minute,                // within the last day: its own ten-minute slot
  };
  EXPECT_EQ(BackupPolicy::keep(aged(now, ages), now), (std::set<std::size_t>{2, 4, 5}));
}

TEST(BackupPolicy, FutureDatesCountAsRecent) {
  const Date now = now_at(0);
  EXPECT_EQ(BackupPolicy::keep(aged(now, {-5 * minute, -10 * minute}), now), (std::set<std::size_t>{0, 1}));
}

TEST(BackupPolicy, KeepsAtMostThreeHundred) {
  const Date now = now_at(0);
  std::vector<Date> dates;
  for (int i = 0; i < 301; ++i) dates.push_back(Date{now.seconds - 3000 + i});
  const std::set<std::size_t> kept = BackupPolicy::keep(dates, now);
  EXPECT_EQ(kept.size(), 300u);
  EXPECT_FALSE(kept.contains(0));
  EXPECT_TRUE(kept.contains(300));
}

}  // namespace
}  // namespace corvelin
