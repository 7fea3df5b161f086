#include "media/image/cpu/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace corvelin::image {
namespace {

// Many short jobs back to back, of sizes below, at and past the worker count: every task of every job runs
// exactly once, within its own job, and no two tasks run on one worker at once. A worker that wakes after its
// job has ended must neither hold the job up nor run the old job's tasks in the next one.
TEST(WorkerPool, EveryTaskOfEveryJobRunsOnceOnItsOwnWorker) {
  for (const unsigned workers : {1u, 2u, 8u}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    ASSERT_GE(pool.size(), 1u);
    ASSERT_LE(pool.size(), workers == 0 ? 1u : workers);
    std::vector<std::atomic<int>> in_use(pool.size());
    for (int round = 0; round < 3000; ++round) {
      const std::size_t count = static_cast<std::size_t>(round % 19);
      auto runs = std::make_unique<std::atomic<int>[]>(count + 1);
      std::atomic<bool> clash = false;
      pool.run(count, [&](std::size_t task, unsigned worker) {
        if (worker >= in_use.size() || in_use[worker].fetch_add(1) != 0) clash = true;
        runs[task].fetch_add(1);
        if (worker < in_use.size()) in_use[worker].fetch_sub(1);
      });
      ASSERT_FALSE(clash) << "round " << round;
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "round " << round << ", task " << i;
    }
  }
}

}  // namespace
}  // namespace corvelin::image
