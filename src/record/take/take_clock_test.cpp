/*
 * Checks that times land on whole 48 kHz ticks, with a table for rounding, input that is not
 * finite and both ends of the range, and that the host clock follows `host_seconds`.
 */
#include "record/take/take_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/host_clock.h"

namespace corvelin::record {
namespace {

TEST(TakeClock, SecondsLandOnWholeTicksOfTheSoundGrid) {
  constexpr std::int64_t kLastTick = std::numeric_limits<std::int64_t>::max() / Time::per_sample_48k;
  const struct {
    double seconds;
    std::int64_t flicks;
  } cases[] = {
      {1.00001, 705'600'000},                  // 48,000.48 ticks
      {1.0 + 0.51 / 48'000, 705'614'700},      // past half a tick: the next one
      {-(1.0 + 0.51 / 48'000), -705'614'700},  // the same below zero
      {0.25, 176'400'000},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e300, kLastTick * Time::per_sample_48k},  // saturates on the grid
      {-1e300, -kLastTick * Time::per_sample_48k},
  };
  // The first two rows lie on either side of half a tick: 48,000.48 rounds to 48,000 × 14,700 =
  // 705,600,000, and 48,000.51 to 48,001 × 14,700 = 705,614,700.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const Time t = take_time_of_seconds(c.seconds);
    EXPECT_EQ(t.flicks, c.flicks);
    EXPECT_EQ(t.flicks % Time::per_sample_48k, 0);
  }
}

TEST(TakeClock, TheHostClockIsTheMonotonicClockOnTheGrid) {
  const HostClock clock;
  const double before = host_seconds();
  const Time now = clock.now();
  const double after = host_seconds();
  EXPECT_EQ(now.flicks % Time::per_sample_48k, 0);
  // Rounding can move a reading by up to half a tick either way, so one tick of slack is allowed.
  EXPECT_GE(now.seconds(), before - 1.0 / 48'000);
  EXPECT_LE(now.seconds(), after + 1.0 / 48'000);
  EXPECT_LE(now, clock.now());
}

}  // namespace
}  // namespace corvelin::record
