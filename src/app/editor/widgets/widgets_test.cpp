/*
 * Checks the wording of ages against a fixed now, on both sides of each change of wording, and
 * then with dates far beyond the integer range.
 */
#include "app/editor/widgets/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::app::editor {
namespace {

TEST(Age, WordsForHowLongAgo) {
  const Date now{800'000'000};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> seconds_ago;
    const char* expected;
  };
  // The pairs one second apart pin the limits. A year shows the rounding down: 31,536,000 /
  // 2,592,000 is 12.17, said as 12 months.
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {-1, "just now"},
      {0, "today"},
      {86'399, "today"},
      {86'400, "yesterday"},
      {172'799, "yesterday"},
      {172'800, "2 days ago"},
      {5'183'999, "59 days ago"},
      {5'184'000, "2 months ago"},
      {31'536'000, "12 months ago"},
      {nan, ""},
  };
  for (const Case& c : cases) {
    const std::optional<Date> when =
        c.seconds_ago ? std::optional<Date>(Date{now.seconds - *c.seconds_ago}) : std::nullopt;
    // A case with no date prints as -2, since -1 is a real case.
    EXPECT_EQ(age(when, now), c.expected) << (c.seconds_ago ? *c.seconds_ago : -2);
  }
  // Billions of years ago saturates rather than overflowing into the future.
  EXPECT_TRUE(age(Date{-1e300}, now).ends_with(" months ago"));
  // Elapsed time is infinite here, which the cap brings back to a finite count.
  EXPECT_TRUE(age(Date{-std::numeric_limits<double>::infinity()}, now).ends_with(" months ago"));
}

}  // namespace
}  // namespace corvelin::app::editor
