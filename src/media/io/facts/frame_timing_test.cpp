/*
 * Drives FrameTiming::create with short hand-made time lists and long generated ones, and
 * snap_frame_rate with single figures. The first test covers the measured rate, the second the
 * limit for variable timing, the third the snapping. Gap lists become times through times_from,
 * because create takes times and derives the gaps itself.
 */
#include "media/io/facts/frame_timing.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Gives one more time than there are gaps: {20, 20} from 0 becomes {0, 20, 40}.
std::vector<std::int64_t> times_from(const std::vector<std::int64_t>& gaps, std::int64_t start = 0) {
  std::vector<std::int64_t> times{start};
  for (const std::int64_t gap : gaps) times.push_back(times.back() + gap);
  return times;
}

std::vector<std::int64_t> repeated(std::int64_t gap, std::size_t count) {
  return std::vector<std::int64_t>(count, gap);
}

TEST(FrameTiming, MeasuresTheRateAroundTheMostCommonInterval) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    std::int32_t scale;
    std::optional<FrameRate> rate;
    std::uint64_t irregular, intervals;
    bool variable;
  } cases[] = {
      {"steady", {0, 20, 40, 60}, 600, FrameRate{30, 1}, 0, 3, false},
      {"ntsc", times_from(repeated(1001, 20)), 30000, FrameRate{30000, 1001}, 0, 20, false},
      {"equal times skipped", {0, 0, 20, 20, 40}, 600, FrameRate{30, 1}, 0, 2, false},
      {"all equal", {5, 5, 5}, 600, std::nullopt, 0, 0, false},
      {"single", {5}, 600, std::nullopt, 0, 0, false},
      {"no scale", {0, 20, 40}, 0, std::nullopt, 0, 2, false},
      {"negative scale", {0, 20, 40}, -600, std::nullopt, 0, 2, false},
      // A tie goes to the smaller interval: 10 wins over 30, and 30 lies outside its window.
      {"tie", {0, 10, 20, 50, 80}, 600, FrameRate{60, 1}, 2, 4, false},
      // The window keeps 15 and 25 around 20 (twice the distance equals the mode) and drops 31.
      {"window", times_from({20, 20, 15, 25, 20, 31}), 600, FrameRate{30, 1}, 1, 6, false},
      {"extreme gap",
       {std::numeric_limits<std::int64_t>::min(), 0, std::numeric_limits<std::int64_t>::max()},
       1,
       FrameRate{0, 1},
       0,
       2,
       false},
  };
  for (const Case& c : cases) {
    // In the extreme row the gaps are 2^63 and 2^63 - 1; the smaller wins the tie, both fit the
    // window, and a rate of about 1e-19 snaps to 0/1.
    const FrameTiming t = FrameTiming::create(c.times, c.scale);
    EXPECT_EQ(t.rate, c.rate) << c.name;
    EXPECT_EQ(t.irregular, c.irregular) << c.name;
    EXPECT_EQ(t.intervals, c.intervals) << c.name;
    EXPECT_EQ(t.variable, c.variable) << c.name;
  }
}

TEST(FrameTiming, VariableAboveTheLargerOfTwoAndOneInTwoHundred) {
  struct Case {
    std::size_t total, outside;
    bool variable;
  } cases[] = {{1000, 5, false}, {1000, 6, true}, {300, 2, false}, {300, 3, true}, {10, 3, true}};
  for (const Case& c : cases) {
    // The regular gaps outnumber the others in every row (7 against 3 at the closest), so 100
    // stays the most common.
    std::vector<std::int64_t> gaps = repeated(100, c.total - c.outside);
    // 1000 is 900 away from 100, far outside the window of 50 either way.
    for (std::size_t i = 0; i < c.outside; ++i) gaps.push_back(1000);
    const FrameTiming t = FrameTiming::create(times_from(gaps), 3000);
    EXPECT_EQ(t.intervals, c.total);
    EXPECT_EQ(t.irregular, c.outside);
    EXPECT_EQ(t.variable, c.variable) << c.total << " " << c.outside;
    // The outliers stay out of the mean, so 3000 / 100 gives 30 whatever their number.
    EXPECT_EQ(t.rate, (FrameRate{30, 1}));
  }
}

TEST(FrameTiming, SnapsToWholeNtscOrHundredths) {
  struct Case {
    double fps;
    FrameRate rate;
  } cases[] = {
      {25, {25, 1}},   {59.94, {60000, 1001}}, {29.97, {30000, 1001}}, {23.976, {24000, 1001}}, {14.985, {15000, 1001}},
      {12.5, {25, 2}}, {30.01, {30, 1}},       {7.3, {73, 10}},        {0.5, {1, 2}},           {33.33, {3333, 100}},
  };
  // 30.01 is 0.033 % off 30 and becomes whole. 7.3 misses both the whole and the 1000/1001 rates,
  // and 730/100 reduces to 73/10.
  for (const Case& c : cases) EXPECT_EQ(snap_frame_rate(c.fps), c.rate) << c.fps;
  // Outside figures give some rate without failing.
  for (const double odd : {0.0, -25.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) snap_frame_rate(odd);
}

}  // namespace
}  // namespace corvelin
