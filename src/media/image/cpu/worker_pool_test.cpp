#include "media/image/cpu/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace corvelin::image {
namespace {

// Many short jobs back to back, of sizes below, at and past the worker count: every task of every job runs
// exactly once, within its own job, and no two tasks run on one worker at once. A worker that wakes after its
// job has ended must neither hold the job up nor run the old job's tasks in the next one.
TEST(WorkerPool, EveryTaskOfEveryJobRunsOnceOnItsOwnWorker) {
  // Fifteen workers wake in a tree three deep.
  for (const unsigned workers : {1u, 2u, 8u, 15u}) {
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

// Threads asking for jobs at once, some between jobs long enough for the workers to fall asleep: the jobs run one
// after the other, each task once, and no job returns before its last task has finished.
TEST(WorkerPool, JobsAskedForAtOnceRunOneAfterTheOther) {
  WorkerPool pool(6);
  std::array<std::atomic<int>, 2> in_flight{};  // tasks running of each asking thread's job
  std::atomic<bool> overlap = false;
  std::atomic<bool> lost = false;
  const auto ask = [&](std::size_t asker, bool pause) {
    for (int round = 0; round < 1500; ++round) {
      const std::size_t count = 2 + static_cast<std::size_t>(round % 23);
      std::vector<std::atomic<int>> runs(count);
      pool.run(count, [&](std::size_t task, unsigned) {
        in_flight[asker].fetch_add(1);
        if (in_flight[1 - asker].load() != 0) overlap = true;
        in_flight[asker].fetch_sub(1);
        runs[task].fetch_add(1);
      });
      for (const std::atomic<int>& r : runs) {
        if (r.load() != 1) lost = true;
      }
      if (pause && round % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  std::thread other(ask, 1, true);
  ask(0, false);
  other.join();
  EXPECT_FALSE(overlap);
  EXPECT_FALSE(lost);
}

// A thread that never waits runs its job's tasks itself while another thread's job holds the pool, and spreads
// its job over the pool's workers when the pool is free.
TEST(WorkerPool, AThreadThatNeverWaitsRunsItsJobAloneWhileThePoolIsTaken) {
  WorkerPool pool(4);
  const WorkerPool::NeverWait never_waits;
  std::promise<void> holding;
  std::promise<void> alone_done;
  std::shared_future<void> done = alone_done.get_future().share();
  std::atomic<bool> waited_out = false;
  std::thread holder([&] {
    std::atomic<bool> told = false;
    pool.run(8, [&](std::size_t, unsigned) {
      if (!told.exchange(true)) holding.set_value();
      if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) waited_out = true;
    });
  });
  holding.get_future().wait();
  const std::thread::id here = std::this_thread::get_id();
  std::vector<std::thread::id> ran_on(10);
  std::vector<unsigned> workers(10, 99);
  pool.run(10, [&](std::size_t task, unsigned worker) {
    ran_on[task] = std::this_thread::get_id();
    workers[task] = worker;
  });
  alone_done.set_value();
  holder.join();
  EXPECT_FALSE(waited_out);
  EXPECT_EQ(ran_on, std::vector<std::thread::id>(10, here));
  EXPECT_EQ(workers, std::vector<unsigned>(10, 0u));

  std::atomic<bool> elsewhere = false;
  for (int round = 0; round < 200 && !elsewhere; ++round) {
    pool.run(64, [&](std::size_t, unsigned worker) {
      if (worker != 0) elsewhere = true;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
  }
  EXPECT_TRUE(elsewhere);
}

// A pool ended straight after it was made, before its threads may have started, or straight after a job: the
// end reaches every worker.
TEST(WorkerPool, APoolEndsWhetherOrNotItsThreadsHaveStarted) {
  for (int round = 0; round < 200; ++round) {
    WorkerPool idle(8);
    WorkerPool used(8);
    std::atomic<int> runs = 0;
    used.run(20, [&](std::size_t, unsigned) { runs.fetch_add(1); });
    EXPECT_EQ(runs.load(), 20);
  }
}

}  // namespace
}  // namespace corvelin::image
