#include "core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace corvelin {
namespace {

// Held to one processor, the process counts one, whatever the machine has; let go, as many as before.
TEST(UsableCores, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
  const unsigned before = usable_cores();
  EXPECT_EQ(before, static_cast<unsigned>(CPU_COUNT(&all)));
  EXPECT_LE(before, std::max(std::thread::hardware_concurrency(), 1u));

  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  // The mask is the calling thread's: a thread of its own keeps the test's other threads as they were.
  unsigned held = 0;
  std::thread([&] {
    if (::sched_setaffinity(0, sizeof(one), &one) == 0) held = usable_cores();
  }).join();
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(usable_cores(), before);
}

}  // namespace
}  // namespace corvelin
