/*
 * Reads the monotonic clock and sums whole nanoseconds as integers before a double rounds them
 * into seconds.
 */
#include "core/host_clock.h"

#include <time.h>

#include <cstdint>

namespace corvelin {

double host_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t nanos = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return static_cast<double>(nanos) / 1e9;
}

}  // namespace corvelin
