#include "api/session/session_timer.h"

#include <thread>

#include <gtest/gtest.h>

namespace corvelin::session {
namespace {

// What a session looks like to its timers: an action that can be made to fail, and a count of runs.
struct Owner {
  std::mutex mutex;
  std::condition_variable ran;
  int runs = 0;
  bool failing = false;
  bool closed = false;

  std::optional<bool> act() {
    std::lock_guard guard(mutex);
    if (closed) return std::nullopt;
    ++runs;
    ran.notify_all();
    return !failing;
  }
  // Waits (bounded in real time, as a guard against a hang) until the action has run `n` times.
  int runs_reaching(int n) {
    std::unique_lock lock(mutex);
    ran.wait_for(lock, std::chrono::seconds(5), [&] { return runs >= n; });
    return runs;
  }
};

struct Timer {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<TimerSignal> signal = std::make_shared<TimerSignal>(clock);
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();

  Timer() {
    TimerSignal::run<Owner>(
        signal, owner, [](Owner& o) { return o.act(); }, [](Owner&) { return 5.0; });
  }
  ~Timer() { signal->stop(); }

  // After a failed run the timer schedules its retry from the clock's time then; moving the clock before
  // that would move the retry too.
  void await_retry() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!signal->pending() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  }
};

TEST(SessionTimer, FiresOnceAfterTheLastPokeOfABurst) {
  Timer t;
  for (int i = 0; i < 10; ++i) {
    t.signal->poke(1.0);
    t.clock->advance(0.5);
  }
  t.clock->advance(0.5);  // 1.0 s after the last poke
  EXPECT_EQ(t.owner->runs_reaching(1), 1);
  t.clock->advance(10);
  t.signal->poke(-3);  // a negative delay fires at once
  EXPECT_EQ(t.owner->runs_reaching(2), 2);
}

TEST(SessionTimer, RetriesAFailureUntilItSucceedsUnlessAPokeComesFirst) {
  Timer t;
  t.owner->failing = true;
  t.signal->poke(1.0);
  t.clock->advance(1.0);
  EXPECT_EQ(t.owner->runs_reaching(1), 1);
  t.await_retry();
  t.clock->advance(5.0);  // the retry
  EXPECT_EQ(t.owner->runs_reaching(2), 2);
  t.await_retry();
  // A change moves the next attempt to 1.0 s after it.
  t.signal->poke(1.0);
  t.clock->advance(1.0);
  EXPECT_EQ(t.owner->runs_reaching(3), 3);
  t.await_retry();
  {
    std::lock_guard guard(t.owner->mutex);
    t.owner->failing = false;
  }
  t.clock->advance(5.0);
  EXPECT_EQ(t.owner->runs_reaching(4), 4);
  t.clock->advance(60.0);  // succeeded: nothing more is due
  t.signal->poke(0);
  EXPECT_EQ(t.owner->runs_reaching(5), 5);
}

TEST(SessionTimer, NeverKeepsItsOwnerAliveAndEndsWhenStopped) {
  Timer t;
  std::weak_ptr<Owner> weak = t.owner;
  t.owner.reset();
  EXPECT_TRUE(weak.expired());  // the thread holds only a weak reference
  t.signal->poke(0);
  t.signal->stop();
  t.signal->poke(0);  // a stopped timer fires no more; the test ends without a hang
}

}  // namespace
}  // namespace corvelin::session
