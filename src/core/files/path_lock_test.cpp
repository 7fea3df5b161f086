/*
 * Checks mutual exclusion by counting how many threads hold the lock at once: eight threads use
 * two spellings of one path, and the highest count must be 1.
 */
#include "core/files/path_lock.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(PathLock, TwoSpellingsOfOnePathTakeTurnsAndOtherPathsDoNot) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 200; ++round) {
        PathLock lock(i % 2 ? "/tmp/x/../lock-target" : "/tmp/./lock-target");
        const int now = ++inside;
        int seen = most.load();
        // A failed exchange reloads seen, so the loop ends once a count at least as high is
        // stored.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --inside;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(most.load(), 1);

  // A different file is not held up by the first.
  PathLock first("/tmp/lock-a");
  // Sharing a lock with the first path would block this thread forever, so getting past this line
  // is the check.
  PathLock second("/tmp/lock-b");
  SUCCEED();
}

}  // namespace
}  // namespace corvelin
