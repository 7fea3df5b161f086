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
    EXPECT_EQ(age(when, now), c.expected) << (c.seconds_ago ? *c.seconds_ago : -2);
  }
  // Billions of years ago saturates rather than overflowing into the future.
  EXPECT_TRUE(age(Date{-1e300}, now).ends_with(" months ago"));
  EXPECT_TRUE(age(Date{-std::numeric_limits<double>::infinity()}, now).ends_with(" months ago"));
}

TEST(PaintSummary, PercentilesOfTheSortedSamples) {
  EXPECT_EQ(paint_summary("checks", {}), std::nullopt);
  const std::vector<float> one = {4.5f};
  EXPECT_EQ(paint_summary("checks", one), "1 checks, p50 4.50 / p95 4.50 / p99 4.50 ms");
  const std::vector<float> three = {9, 1, 5};
  // Index round(2 × 0.95) = 2 for p95 and p99; round(1) for p50.
  EXPECT_EQ(paint_summary("builds", three), "3 builds, p50 5.00 / p95 9.00 / p99 9.00 ms");
  std::vector<float> ten;
  for (int i = 10; i >= 1; --i) ten.push_back(static_cast<float>(i));
  // round(4.5) = 5 (halves away from zero), round(8.55) = 9, round(8.91) = 9.
  EXPECT_EQ(paint_summary("frames", ten), "10 frames, p50 6.00 / p95 10.00 / p99 10.00 ms");
  std::vector<float> twenty_one;
  for (int i = 20; i >= 0; --i) twenty_one.push_back(static_cast<float>(i) + 0.25f);
  // p95 at index 19, p99 at index 20.
  EXPECT_EQ(paint_summary("frames", twenty_one), "21 frames, p50 10.25 / p95 19.25 / p99 20.25 ms");
}

TEST(PaintSummary, NotANumberSortsLastAndNeverCrashes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> samples = {nan, 1, 2};
  EXPECT_EQ(paint_summary("x", samples), "3 x, p50 2.00 / p95 nan / p99 nan ms");
}

}  // namespace
}  // namespace corvelin::app::editor
