/*
 * Checks delay arithmetic and the order in which the test dispatcher runs work on its virtual
 * clock. Each scheduling test queues closures that append to a local list, drives the dispatcher
 * with `run_until_parked` or `advance_clock`, then compares what was recorded. The realtime tests
 * swap in a system whose thread bodies go back into the same dispatcher's queue, so they run at a
 * known point on the test thread.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/test_dispatcher.h"

namespace corvelin::ui {
namespace {

// Whole seconds are an unsigned 64-bit count, so infinite and oversized inputs land on this
// ceiling.
constexpr auto kMaxSeconds = std::numeric_limits<std::uint64_t>::max();

TEST(Delay, DurationsFromCallersSaturate) {
  struct Case {
    Delay delay;
    Delay expected;
  };
  // Negative and NaN inputs become zero. 0.9999999999 s rounds to 1,000,000,000 ns, which has to
  // carry into a full second so that nanoseconds stay below a billion. The last row is capped at
  // the largest signed 64-bit nanosecond count, 9,223,372,036,854,775,807, split into seconds and
  // the remainder; `from_seconds` has the higher ceiling.
  const Case cases[] = {
      {Delay::from_seconds(1.5), {1, 500'000'000}},
      {Delay::from_seconds(0.25), {0, 250'000'000}},
      {Delay::from_seconds(0.9999999999), {1, 0}},
      {Delay::from_seconds(0), {}},
      {Delay::from_seconds(-3), {}},
      {Delay::from_seconds(std::nan("")), {}},
      {Delay::from_seconds(std::numeric_limits<double>::infinity()), {kMaxSeconds, 0}},
      {Delay::from_seconds(1e300), {kMaxSeconds, 0}},
      {Delay::from_milliseconds(250), {0, 250'000'000}},
      {Delay::from_milliseconds(-5), {}},
      {Delay::from_milliseconds(std::numeric_limits<std::int64_t>::max()), {9'223'372'036, 854'775'807}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.delay.seconds, c.expected.seconds);
    EXPECT_EQ(c.delay.nanoseconds, c.expected.nanoseconds);
  }
  EXPECT_EQ((Delay{1, 500'000'000}.total_nanoseconds()), 1'500'000'000);
  // The true total does not fit a signed 64-bit count, so it is clamped instead of wrapping to a
  // negative delay.
  EXPECT_EQ((Delay{kMaxSeconds, 999'999'999}.total_nanoseconds()), std::numeric_limits<std::int64_t>::max());
  // Adding to the latest instant stays there; a wrapped deadline would lie in the past and be due
  // at once.
  EXPECT_EQ(later(Instant::max(), Delay{kMaxSeconds, 0}), Instant::max());
}

TEST(TestDispatcher, MainThreadWorkRunsInOrderBeforeBackgroundWork) {
  TestDispatcher dispatcher;
  std::vector<std::string> ran;
  // Queued first and at high priority, yet expected last: main-thread work is drained before
  // background work starts.
  dispatcher.dispatch(
      [&] {
        ran.push_back("background");
        EXPECT_FALSE(dispatcher.is_main_thread());
      },
      Priority::high);
  dispatcher.dispatch_on_main_thread([&] { ran.push_back("main 1"); });
  // Idle work shares the main queue, so it keeps its place between "main 1" and "main 3".
  dispatcher.dispatch_on_main_thread_when_idle([&] { ran.push_back("idle 2"); });
  dispatcher.dispatch_on_main_thread([&] {
    ran.push_back("main 3");
    EXPECT_TRUE(dispatcher.is_main_thread());
  });
  dispatcher.run_until_parked();
  EXPECT_EQ(ran, (std::vector<std::string>{"main 1", "idle 2", "main 3", "background"}));
  EXPECT_FALSE(dispatcher.idle_time_left().has_value());
}

TEST(TestDispatcher, BackgroundWorkRunsByPriority) {
  TestDispatcher dispatcher;
  std::vector<std::string> ran;
  // The inner closure copies `name`, because the parameter is gone by the time the work runs.
  auto record = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
  dispatcher.dispatch(record("low"), Priority::low);
  dispatcher.dispatch(record("medium 1"), Priority::medium);
  dispatcher.dispatch(record("high"), Priority::high);
  dispatcher.dispatch(record("medium 2"), Priority::medium);
  dispatcher.run_until_parked();
  EXPECT_EQ(ran, (std::vector<std::string>{"high", "medium 1", "medium 2", "low"}));
}

TEST(TestDispatcher, DelayedWorkJoinsTheHighQueueWhenDue) {
  TestDispatcher dispatcher;
  std::vector<std::string> ran;
  Instant start = dispatcher.now();
  dispatcher.dispatch([&] { ran.push_back("medium"); }, Priority::medium);
  // A zero delay is already due, so this enters the high queue and overtakes the medium work
  // queued before it.
  dispatcher.dispatch_after({}, [&] { ran.push_back("no delay"); });
  dispatcher.run_until_parked();
  EXPECT_EQ(ran, (std::vector<std::string>{"no delay", "medium"}));

  // The default instant marks work that has not fired yet.
  Instant fired{};
  dispatcher.dispatch_after({1, 500'000'000}, [&] { fired = dispatcher.now(); });
  // One nanosecond short of the 1.5 s deadline. The next advance lands exactly on it, which shows
  // that work is due when the clock equals the deadline.
  dispatcher.advance_clock(Delay::from_nanoseconds(1'499'999'999));
  EXPECT_EQ(fired, Instant{});
  dispatcher.advance_clock(Delay::from_nanoseconds(1));
  EXPECT_EQ(fired - start, std::chrono::nanoseconds(1'500'000'000));
  EXPECT_EQ(dispatcher.delayed_count(), 0u);
}

// A realtime system that starts its threads as queued work, or fails to as told, and refuses every raise.
realtime::RealtimeSystem refusing_system(TestDispatcher& dispatcher, Result<void, std::string> thread,
                                         std::vector<std::string>& said) {
  realtime::RealtimeSystem system;
  // The outcome is captured by copy because the function is called after `refusing_system` has
  // returned. The dispatcher is captured by reference and must outlive the system's use.
  system.start_thread = [&dispatcher, thread](std::function<void()> body) -> Result<void, std::string> {
    // A successful result queues the body; an error drops it, so the callback can't run later.
    if (thread) dispatcher.dispatch(std::move(body), Priority::high);
    return thread;
  };
  system.say = [&said](std::string_view line) { said.emplace_back(line); };
  return system;
}

TEST(TestDispatcher, ARefusedRealtimeThreadSaysSoAndRunsItsCallbackAsQueuedWork) {
  // Declared before the dispatcher, so it is destroyed after the system that writes to it.
  std::vector<std::string> said;
  TestDispatcher dispatcher;
  dispatcher.set_realtime_system(refusing_system(dispatcher, {}, said));
  int runs = 0;
  EXPECT_TRUE(dispatcher.spawn_realtime([&] { ++runs; }).has_value());
  // Success only means the thread was started; the callback waits for the queue to run.
  EXPECT_EQ(runs, 0);
  dispatcher.run_until_parked();
  EXPECT_EQ(runs, 1);
  // The words "realtime callback" are the value of `kRealtimeThread`, so a change there must be
  // matched here.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "corvelin: the realtime callback thread runs at normal priority (no raised scheduling allowed "
                      "here)"}));
}

TEST(TestDispatcher, RealtimeThreadThatCannotStartIsAnError) {
  std::vector<std::string> said;
  TestDispatcher dispatcher;
  dispatcher.set_realtime_system(
      refusing_system(dispatcher, unexpected(std::string("Resource temporarily unavailable")), said));
  int runs = 0;
  auto spawned = dispatcher.spawn_realtime([&] { ++runs; });
  // Drained before the checks, so a callback wrongly left in the queue would show up in `runs`.
  dispatcher.run_until_parked();
  // This has to stop the test on failure, since the next check reads the error of a result that
  // must hold one.
  ASSERT_FALSE(spawned.has_value());
  EXPECT_EQ(spawned.error(), "failed to spawn thread: Resource temporarily unavailable");
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(said.empty());
}

}  // namespace
}  // namespace corvelin::ui
