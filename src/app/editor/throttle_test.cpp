/*
 * Checks the period to the nanosecond, and what the flag and the last-seen value refuse, on
 * instants made by hand, so no test sleeps or reads a clock.
 */
#include "app/editor/throttle.h"

#include <gtest/gtest.h>

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;

TEST(EditorThrottle, NeverJustBeforeAndExactlyAtThePeriod) {
  const Instant start{1s};
  Throttle throttle;
  EXPECT_TRUE(throttle.due(start, 500ms));  // never ran
  EXPECT_TRUE(throttle.take(start, 500ms));
  struct Case {
    std::chrono::nanoseconds after;
    bool due;
  };
  for (const Case& c : {Case{0ns, false}, Case{499'999'999ns, false}, Case{500ms, true}, Case{2s, true}}) {
    EXPECT_EQ(throttle.due(start + c.after, 500ms), c.due) << c.after.count();
  }
  // The refused take must leave the stored instant at `start`: had it moved to 499 ms, the take at
  // 500 ms would be refused too.
  EXPECT_FALSE(throttle.take(start + 499ms, 500ms));
  EXPECT_TRUE(throttle.take(start + 500ms, 500ms));  // takes the instant it ran at
  EXPECT_FALSE(throttle.due(start + 999ms, 500ms));
  throttle.force();
  EXPECT_TRUE(throttle.never());
  // Only 1 ms after the run at 500 ms, so it is due just because forcing cleared that instant.
  EXPECT_TRUE(throttle.due(start + 501ms, 500ms));
}

TEST(EditorThrottle, RunningFlagAndLastSeenValue) {
  RunningFlag flag;
  EXPECT_TRUE(flag.start());
  EXPECT_FALSE(flag.start());  // a second start while the first has not reported back
  flag.finish();
  EXPECT_TRUE(flag.start());

  LastSeen<int> revision;
  EXPECT_TRUE(revision.changed(3));  // nothing seen yet
  EXPECT_FALSE(revision.changed(3));
  EXPECT_TRUE(revision.changed(4));
  revision.forget();
  EXPECT_TRUE(revision.changed(4));
}

}  // namespace
}  // namespace corvelin::app::editor
