/*
 * Asks the kernel for the affinity mask and counts its processors, falling back to the standard
 * library's figure.
 */
#include "core/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace corvelin {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    if (const int count = CPU_COUNT(&set); count > 0) return static_cast<unsigned>(count);
  }
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace corvelin
