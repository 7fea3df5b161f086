#include "ui/core/worker_pool.h"

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/log.h"
#include "ui/core/realtime_thread.h"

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
    pool.submit_at(host_now() + std::chrono::hours(1), [captured = std::move(captured)] { ++*captured; });
    EXPECT_GE(fired.get_future().get(), due);
  }
  EXPECT_TRUE(watch.expired());
}

TEST(RealtimeThread, HostThreadRunsTheCallbackOnItsOwnThread) {
  std::vector<std::string> lines;
  std::mutex lock;
  auto previous = set_log_sink([&](LogLevel, std::string_view message, const std::source_location&) {
    std::lock_guard hold(lock);
    lines.emplace_back(message);
  });
  std::promise<std::thread::id> ran_on;
  auto spawned = spawn_realtime_thread([&] { ran_on.set_value(std::this_thread::get_id()); }, host_realtime_system());
  ASSERT_TRUE(spawned.has_value());
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
  set_log_sink(std::move(previous));
  // Granted or refused (most test machines refuse realtime priority), never more than one line.
  EXPECT_LE(lines.size(), 1u);
}

}  // namespace
}  // namespace corvelin::ui
