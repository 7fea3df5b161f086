/*
 * Checks adding and removing stretches with tables of whole-second ranges. The expected lists are
 * compared in order, so they also fix where adding sorts and removing does not.
 */
#include "core/look/time_ranges.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// The second argument is a length, not an end: secs(3, 1) runs from 3 s to 4 s.
TimeRange secs(std::int64_t start, std::int64_t duration) {
  return TimeRange{Time{start * Time::per_second}, Time{duration * Time::per_second}};
}

using List = std::vector<TimeRange>;

TEST(TimeRanges, Adding) {
  struct Case {
    const char* label;
    List list;
    TimeRange added;
    List expected;
  };
  // Touching is enough to merge: 1 to 4 s joins 0 to 1 and 4 to 5 into 0 to 5. Ranges of zero or
  // negative length add nothing.
  const Case cases[] = {
      {"touching merges, a gap keeps apart", {secs(0, 1), secs(3, 1)}, secs(2, 1), {secs(0, 1), secs(2, 2)}},
      {"end to start", {secs(0, 1)}, secs(1, 1), {secs(0, 2)}},
      {"zero length to nothing", {}, secs(5, 0), {}},
      {"negative length dropped", {secs(0, 1)}, secs(0, -3), {secs(0, 1)}},
      {"inside", {secs(0, 10)}, secs(2, 1), {secs(0, 10)}},
      {"unsorted input is sorted and merged",
       {secs(8, 1), secs(0, 2), secs(1, 3)},
       secs(20, 1),
       {secs(0, 4), secs(8, 1), secs(20, 1)}},
      {"bridging", {secs(0, 1), secs(4, 1)}, secs(1, 3), {secs(0, 5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeRanges::adding(c.list, c.added), c.expected) << c.label;
}

TEST(TimeRanges, Removing) {
  struct Case {
    const char* label;
    List list;
    TimeRange removed;
    List expected;
  };
  // One cut can trim two stretches: 1 to 4 s taken from 0 to 2 and 3 to 5 leaves 0 to 1 and 4 to
  // 5.
  const Case cases[] = {
      {"middle cut", {secs(0, 4)}, secs(1, 1), {secs(0, 1), secs(2, 2)}},
      {"touching stays", {secs(0, 4)}, secs(4, 1), {secs(0, 4)}},
      {"touching before stays", {secs(2, 2)}, secs(0, 2), {secs(2, 2)}},
      {"inside goes", {secs(1, 1)}, secs(0, 4), {}},
      {"head and tail", {secs(0, 2), secs(3, 2)}, secs(1, 3), {secs(0, 1), secs(4, 1)}},
      {"order kept, nothing merged",
       {secs(9, 1), secs(0, 1), secs(1, 1)},
       secs(20, 1),
       {secs(9, 1), secs(0, 1), secs(1, 1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeRanges::removing(c.list, c.removed), c.expected) << c.label;
}

}  // namespace
}  // namespace corvelin
