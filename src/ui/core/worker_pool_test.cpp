/*
 * Tests the pool with real threads and the real clock, using promises to wait for the moments that
 * matter instead of sleeping. The first test holds up the only worker to fix the order; the second
 * checks that delayed work is neither early nor kept after the pool.
 */
#include "ui/core/worker_pool.h"

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::ui {
namespace {

TEST(WorkerPool, ServesTheHighestQueueFirst) {
  WorkerPool pool(1);
  std::promise<void> release;
  std::promise<void> blocked;
  pool.submit(
      [&] {
        blocked.set_value();
        release.get_future().wait();
      },
      Priority::low);
  blocked.get_future().wait();  // the only worker is busy: what follows queues up

  std::mutex lock;
  std::vector<std::string> ran;
  std::promise<void> all_ran;
  auto record = [&](std::string name, bool last = false) {
    return [&, name, last] {
      std::lock_guard hold(lock);
      ran.push_back(name);
      if (last) all_ran.set_value();
    };
  };
  // The low work goes in first yet must run last, so it is the one that reports the end. The
  // overdue work joins the high queue behind "high".
  pool.submit(record("low", true), Priority::low);
  pool.submit(record("medium"), Priority::medium);
  pool.submit(record("high"), Priority::high);
  pool.submit_at(host_now() - std::chrono::seconds(1), record("overdue"));
  release.set_value();
  all_ran.get_future().wait();
  EXPECT_EQ(ran, (std::vector<std::string>{"high", "overdue", "medium", "low"}));
}

TEST(WorkerPool, DelayedWorkRunsWhenDueAndIsDroppedWhenThePoolStops) {
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  std::promise<Instant> fired;
  Instant due;
  {
    WorkerPool pool(2);
    due = host_now() + std::chrono::milliseconds(2);
    pool.submit_at(due, [&] { fired.set_value(host_now()); });
    // The closure takes the only owning pointer, so `watch` expires exactly when the pool drops
    // this work, an hour before it is due.
    pool.submit_at(host_now() + std::chrono::hours(1), [captured = std::move(captured)] { ++*captured; });
    EXPECT_GE(fired.get_future().get(), due);
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace corvelin::ui
