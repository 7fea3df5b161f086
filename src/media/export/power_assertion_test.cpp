/*
 * Checks the assertion against a blocker that records what it is asked and counts what it gets
 * back. The cases cover the kind and reason passed on, a single return under competing releases,
 * and a refusal. The last one goes to the real system blocker, where either outcome passes.
 */
#include "media/export/power_assertion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace corvelin::render {
namespace {

struct CountingBlocker final : PowerBlocker {
  bool refuse = false;
  std::string what;
  std::string reason;
  // Atomic because whichever of the releasing threads wins does the counting.
  std::atomic<int> given_back{0};

  std::optional<int> take(std::string_view w, std::string_view r) override {
    what = w;
    reason = r;
    if (refuse) return std::nullopt;
    return 42;
  }
  void give_back(int descriptor) override {
    EXPECT_EQ(descriptor, 42);
    ++given_back;
  }
};

TEST(PowerAssertion, KindFollowsTheDisplayAndTheReasonPassesThrough) {
  CountingBlocker blocker;
  EXPECT_NE(PowerAssertion::create(true, "keeps the picture", blocker), nullptr);
  EXPECT_EQ(blocker.what, "idle");
  EXPECT_EQ(blocker.reason, "keeps the picture");
  EXPECT_NE(PowerAssertion::create(false, "exports", blocker), nullptr);
  EXPECT_EQ(blocker.what, "sleep");
}

TEST(PowerAssertion, ReleasedOnceWhateverTheCallsAndThreads) {
  // Declared before the assertion, which keeps a reference to it and uses it in its destructor.
  CountingBlocker blocker;
  {
    auto assertion = PowerAssertion::create(false, "exports", blocker);
    ASSERT_NE(assertion, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { assertion->release(); });
    for (auto& thread : threads) thread.join();
    assertion->release();
  }
  // Four threads, one direct call and the destructor make six releases, yet one return; the
  // dropped assertion below adds the second.
  EXPECT_EQ(blocker.given_back, 1);

  { auto dropped = PowerAssertion::create(false, "exports", blocker); }
  EXPECT_EQ(blocker.given_back, 2);
}

TEST(PowerAssertion, RefusedGivesNone) {
  CountingBlocker blocker;
  blocker.refuse = true;
  EXPECT_EQ(PowerAssertion::create(false, "exports", blocker), nullptr);
  // A refusal yields no descriptor, so there is nothing to return.
  EXPECT_EQ(blocker.given_back, 0);
}

TEST(PowerAssertion, SystemBlockerIsAbsentOrLiftable) {
  // Containers and CI have no logind: the system then refuses, which callers tolerate.
  auto assertion = PowerAssertion::create(false, "Corvelin test", logind_power_blocker());
  if (assertion) assertion->release();
  SUCCEED();
}

}  // namespace
}  // namespace corvelin::render
