#include "core/files/local_clock.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Tests run with TZ=UTC, so local time is UTC here.
Date unix(double seconds) { return Date{seconds - Date::unix_offset}; }

TEST(LocalClock, StampsAndClockParts) {
  const struct {
    double unix_seconds;
    const char* stamp;
  } cases[] = {
      {1'741'338'300.0, "2025-03-07 09.05.00"},
      {1'741'338'300.999, "2025-03-07 09.05.00"},
      {978'307'200.0, "2001-01-01 00.00.00"},
      {-0.5, "1969-12-31 23.59.59"},  // brought down, not toward zero
      {0.0, "1970-01-01 00.00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(backup_stamp(unix(c.unix_seconds)), c.stamp) << c.unix_seconds;

  EXPECT_EQ(local_clock(unix(1'741'338'300.0)), (LocalClock{2025, 65, 5, 9, 5}));
  // Truncated toward zero: half a second before 1970 still reads 1970.
  EXPECT_EQ(local_clock(unix(-0.5)), (LocalClock{1970, 0, 4, 0, 0}));
}

}  // namespace
}  // namespace corvelin
