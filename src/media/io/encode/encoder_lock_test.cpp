/*
 * Checks the lock's free, queued and granted states, using real threads as waiters and a test
 * accessor for the private state. Each test takes the lock first, so that the threads have to
 * queue, and polls until they do before it goes on. The polling replaces fixed sleeps and makes
 * the order of arrival certain.
 */
#include "media/io/encode/encoder_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "media/jobs/testing/job_test_support.h"

namespace corvelin {

namespace {

using Access = EncoderLockTestAccess;
using testing::eventually;

TEST(EncoderLock, ReleaseWithoutWaitersLeavesItFree) {
  EncoderLock lock;
  lock.acquire(0);
  EXPECT_TRUE(Access::held(lock));
  lock.release();
  EXPECT_FALSE(Access::held(lock));
  lock.acquire(10);  // at once
  lock.release();
}

TEST(EncoderLock, UrgentWaitersFirstThenArrivalOrder) {
  EncoderLock lock;
  lock.acquire(0);
  std::mutex mutex;
  std::vector<std::string> order;
  std::vector<std::thread> waiters;
  const std::vector<std::pair<std::string, std::uint8_t>> arrivals = {{"job 1", 0}, {"job 2", 0}, {"export", 10}};
  for (const auto& [name, priority] : arrivals) {
    // The next thread starts only once this one is queued; otherwise "job 2" could arrive ahead of
    // "job 1" and the expected order would be down to chance.
    const std::size_t before = Access::waiting(lock);
    waiters.emplace_back([&, name, priority] {
      lock.acquire(priority);
      {
        std::lock_guard guard(mutex);
        order.push_back(name);
      }
      lock.release();
    });
    ASSERT_TRUE(eventually([&] { return Access::waiting(lock) == before + 1; }));
  }
  EXPECT_TRUE(lock.has_waiters_above(0));
  EXPECT_FALSE(lock.has_waiters_above(10));
  lock.release();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<std::string>{"export", "job 1", "job 2"}));
  EXPECT_FALSE(Access::held(lock));
}

TEST(EncoderLock, WaitersAboveCountsOnlyUngrantedWaiters) {
  EncoderLock lock;
  lock.acquire(0);
  std::thread job([&] {
    lock.acquire(0);
    lock.release();
  });
  ASSERT_TRUE(eventually([&] { return Access::waiting(lock) == 1; }));
  EXPECT_FALSE(lock.has_waiters_above(0));  // only priority 0 waits
  lock.release();
  job.join();

  // An entry already granted but not yet erased has its turn, so it mustn't make a holder hand
  // over.
  EncoderLock granted;
  Access::add_granted(granted, 10);
  EXPECT_FALSE(granted.has_waiters_above(0));
}

}  // namespace
}  // namespace corvelin
