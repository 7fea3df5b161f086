/*
 * Runs task coroutines on a `TestApp`, whose dispatcher runs main-thread and background work on
 * the test thread against a virtual clock. A spawned task does nothing until the test steps the
 * dispatcher. The bodies append to a `Log` as they go and `Held` adds a line when a frame releases
 * its locals, so one comparison covers what resumed, what was released and in which order. The
 * last test instead expects the process to die.
 */
#include "ui/core/task.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/executor.h"
#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

using Log = std::vector<std::string>;

// A local of a task's frame that reports when the frame lets it go.
struct Held {
  // The log must outlive the frame, since the destructor writes to it.
  Log* log;
  std::string name;
  ~Held() { log->push_back(name + " released"); }
};

constexpr Delay k50ms = Delay{0, 50'000'000};

// Checks both sides of the due instant. `advance_clock` first runs the queued start at 0 ms, so
// the timer falls due at 50; moving to 49 wakes nothing, and the last 1 ms resumes the task.
TEST(Task, TimerResumesTheTaskOnTheMainThreadWhenDue) {
  TestApp t;
  Log log;
  Instant start = t.dispatcher->now();
  auto task = t.app->spawn([&](App& app) -> Task<void> {
    log.push_back("started");
    co_await app.background().timer(k50ms);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(app.dispatcher().now() - start);
    log.push_back("woke after " + std::to_string(waited.count()) +
                  " ms on the main thread: " + (app.dispatcher().is_main_thread() ? "yes" : "no"));
  });
  EXPECT_TRUE(log.empty());  // a spawned task starts from the main queue, not inside `spawn`
  t.dispatcher->advance_clock(Delay::from_milliseconds(49));
  EXPECT_EQ(log, Log{"started"});
  t.dispatcher->advance_clock(Delay::from_milliseconds(1));
  EXPECT_EQ(log, (Log{"started", "woke after 50 ms on the main thread: yes"}));
  EXPECT_TRUE(task.is_done());
}

Task<int> twice(App& app, int value) {
  co_await app.background().timer({});
  co_return 2 * value;
}

TEST(Task, BackgroundWorkAndOtherTasksHandTheirResultsBack) {
  TestApp t;
  Log log;
  auto spawned = t.app->foreground().spawn(twice(*t.app, 5));
  // The work gives 42, `twice(app, 42)` gives 84 and the spawned `twice` of 5 gives 10, so `outer`
  // logs 94.
  auto task = t.app->spawn([&](App& app) -> Task<int> {
    int worked = co_await app.background().spawn([&app] {
      EXPECT_FALSE(app.dispatcher().is_main_thread());
      return 6 * 7;
    });
    EXPECT_TRUE(app.dispatcher().is_main_thread());
    int called = co_await twice(app, worked);  // not spawned: starts here, as a call
    int awaited = co_await std::move(spawned);
    co_return called + awaited;
  });
  // Mutable, because moving the captured task out needs a non-const capture; the await then owns
  // that task.
  auto outer = t.app->spawn([&, task = std::move(task)](App&) mutable -> Task<void> {
    log.push_back(std::to_string(co_await std::move(task)));
  });
  t.dispatcher->run_until_parked();
  EXPECT_EQ(log, Log{"94"});
}

TEST(Task, DroppingATaskCancelsIt) {
  TestApp t;
  Log log;
  std::optional<Task<void>> on_timer = t.app->spawn([&](App& app) -> Task<void> {
    Held held{&log, "timer task"};
    co_await app.background().timer(k50ms);
    log.push_back("timer task resumed");
  });
  std::optional<Task<void>> on_work = t.app->spawn([&](App& app) -> Task<void> {
    Held held{&log, "work task"};
    co_await app.background().spawn([&] { log.push_back("work ran"); });
    log.push_back("work task resumed");
  });
  // Both start and suspend; the work is queued behind them.
  ASSERT_TRUE(t.dispatcher->run_one());
  // Main-thread work goes before background work, so this second step starts `on_work` and leaves
  // the job it queues alone.
  ASSERT_TRUE(t.dispatcher->run_one());
  on_timer.reset();
  on_work.reset();
  EXPECT_EQ(log, (Log{"timer task released", "work task released"}));
  // Dropping a task does not withdraw the work it queued: the job still runs, but the anchor has
  // lost its frame, so nothing is resumed.
  t.dispatcher->advance_clock(Delay::from_seconds(1));
  EXPECT_EQ(log, (Log{"timer task released", "work task released", "work ran"}));
}

TEST(Task, ATaskThatDropsItsOwnHandleEndsAtItsNextSuspension) {
  TestApp t;
  Log log;
  std::optional<Task<void>> self;
  self = t.app->spawn([&](App& app) -> Task<void> {
    Held held{&log, "frame"};
    co_await app.background().timer({});
    // The task is running, so `drop` only marks it cancelled. At the next await `Guarded` does not
    // ask whether the timer is ready and destroys the frame in `await_suspend`.
    self.reset();
    log.push_back("runs on until it suspends");
    co_await app.background().timer({});
    log.push_back("never");
  });
  t.dispatcher->advance_clock(Delay::from_seconds(1));
  EXPECT_EQ(log, (Log{"runs on until it suspends", "frame released"}));
}

// After `detach` no handle owns the frame. "finished" comes first because locals are released when
// the body ends.
TEST(Task, ADetachedTaskRunsToItsEndWithoutItsHandle) {
  TestApp t;
  Log log;
  t.app
      ->spawn([&](App& app) -> Task<void> {
        Held held{&log, "frame"};
        co_await app.background().timer(k50ms);
        log.push_back("finished");
      })
      .detach();
  t.dispatcher->advance_clock(k50ms);
  EXPECT_EQ(log, (Log{"finished", "frame released"}));
}

// Background work that ends after the task found it unfinished but before the task registered to wait: the
// task goes on at once with the result, its frame untouched.
TEST(Task, WorkThatEndsJustAsTheTaskWaitsResumesItAtOnce) {
  struct EndsInBetween {
    std::shared_ptr<detail::JobState<int>> state;
    BackgroundJob<int> job;
    bool await_ready() {
      // Asked before `finish`, so the await is told the job is not ready and goes on to `suspend`.
      // In the other order `suspend` would not be reached.
      const bool ready = job.await_ready();
      state->finish(7);
      return ready;
    }
    std::coroutine_handle<> suspend(std::coroutine_handle<> self, detail::PromiseBase& promise) {
      return job.suspend(self, promise);
    }
    int await_resume() { return job.await_resume(); }
  };
  TestApp t;
  Log log;
  t.app
      ->spawn([&](App& app) -> Task<void> {
        Held held{&log, "frame"};
        auto state = std::make_shared<detail::JobState<int>>();
        const int got = co_await EndsInBetween{state, BackgroundJob<int>(state, app.dispatcher())};
        log.push_back(std::to_string(got));
      })
      .detach();
  t.dispatcher->run_until_parked();
  EXPECT_EQ(log, (Log{"7", "frame released"}));
}

TEST(Task, DetachedTasksStillWaitingEndWithTheApp) {
  // Declared outside the block, as the frames still write to it while the `TestApp` is torn down.
  Log log;
  {
    TestApp t;
    t.app
        ->spawn([&](App& app) -> Task<void> {
          Held held{&log, "on a timer"};
          co_await app.background().timer(Delay::from_seconds(60));
        })
        .detach();
    t.app
        ->spawn([&](App& app) -> Task<void> {
          Held held{&log, "on work"};
          co_await app.background().spawn([] { return 1; });
        })
        .detach();
    // Both start and suspend; the work stays queued.
    ASSERT_TRUE(t.dispatcher->run_one());
    ASSERT_TRUE(t.dispatcher->run_one());
    EXPECT_TRUE(log.empty());
  }
  // The dispatcher drops delayed work before background work, and each dropped wake-up destroys
  // its detached task, hence this order.
  EXPECT_EQ(log, (Log{"on a timer released", "on work released"}));
}

TEST(TaskDeathTest, WorkThatThrowsEndsTheProcessWithALogLine) {
  EXPECT_DEATH(
      {
        TestApp t;
        auto task = t.app->spawn([](App& app) -> Task<void> {
          co_await app.background().spawn([]() -> int { throw std::runtime_error("disk gone"); });
        });
        t.dispatcher->run_until_parked();
      },
      "a task failed: disk gone");
}

}  // namespace
}  // namespace corvelin::ui
