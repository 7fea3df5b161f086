#include "core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "core/testing/held_to_cores.h"

namespace corvelin {
namespace {

// Held to one processor, the process counts one, whatever the machine has; let go, as many as before.
TEST(UsableCores, FollowsTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
  const unsigned before = usable_cores();
  EXPECT_EQ(before, static_cast<unsigned>(CPU_COUNT(&all)));
  EXPECT_LE(before, std::max(std::thread::hardware_concurrency(), 1u));

  unsigned held = 0;
  ASSERT_TRUE(testing_support::held_to_cores(1, [&] { held = usable_cores(); }));
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(usable_cores(), before);
}

}  // namespace
}  // namespace corvelin
