/*
 * Checks frame lengths, rounding to frames and the JSON form of frame rates, then the merging and
 * JSON form of time ranges. The tables hold exact flick counts, so a change in rounding by a
 * single flick shows up. Rows at the 64-bit limits check that results saturate or fall back to
 * zero or the unchanged time.
 */
#include "core/time/frame_rate.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/time/time_range.h"

namespace corvelin {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(FrameRate, FrameDurations) {
  struct Case {
    std::int64_t numerator, denominator, flicks;
  };
  // The NTSC-style rates divide evenly: 1001 × 705,600,000 / 30000 is exactly 23,543,520. At
  // 1,411,200,000 frames a second a frame is half a flick and becomes 1; one more frame a second
  // falls just short of half and gives 0. For 30/-1 the sum is -705,599,985, and dividing by 30
  // truncates toward zero to -23,519,999.
  const Case cases[] = {
      {24, 1, 29'400'000},
      {25, 1, 28'224'000},
      {30, 1, 23'520'000},
      {60, 1, 11'760'000},
      {24000, 1001, 29'429'400},
      {30000, 1001, 23'543'520},
      {60000, 1001, 11'771'760},
      {60, 2, 23'520'000},
      {7, 1, 100'800'000},
      {1'411'200'000, 1, 1},  // half a flick rounds up
      {1'411'200'001, 1, 0},
      // Degenerate rates give zero instead of dividing by zero or overflowing.
      {0, 1, 0},
      {-30, 1, 0},
      {kMin, 1, 0},
      {1, kMax, 0},
      {1, kMin, 0},
      {30, 0, 0},
      {30, -1, -23'519'999},  // the formula as it stands; such a rate is refused by validation
  };
  for (const auto& c : cases)
    EXPECT_EQ((FrameRate{c.numerator, c.denominator}.frame_duration().flicks), c.flicks)
        << c.numerator << "/" << c.denominator;
}

TEST(FrameRate, RoundedToFrame) {
  const FrameRate r30{30, 1};
  struct Case {
    FrameRate rate;
    std::int64_t in, out;
  };
  // Minus 35,280,001 is just over one and a half frames, so it goes to frame -2. At 30000/1001,
  // frame 30 starts at 30 × 23,543,520 = 706,305,600, only 705,600 flicks past one second. The
  // last boundary below kMax is 23,095,807 flicks away and the next one is out of range, so kMax
  // saturates, while a time 12,000,000 earlier is nearer to the lower boundary.
  const Case cases[] = {
      {r30, 0, 0},
      {r30, 11'760'000, 23'520'000},  // exactly half a frame goes away from zero
      {r30, -11'760'000, -23'520'000},
      {r30, 11'759'999, 0},
      {r30, -11'759'999, 0},
      {r30, 23'520'001, 23'520'000},
      {r30, -35'280'001, -47'040'000},
      {{30000, 1001}, 705'600'000, 706'305'600},  // one second is nearest to frame 30 at 29.97
      // Near the ends of the range a boundary beyond it saturates instead of overflowing.
      {r30, kMax, kMax},
      {r30, kMin, kMin},
      {r30, kMax - 12'000'000, kMax - kMax % 23'520'000},
      {{1, 1}, kMax, kMax},
      // Frames shorter than a flick, or rates that are not positive, leave the time as it is.
      {{0, 1}, 12'345, 12'345},
      {{30, 0}, 12'345, 12'345},
      {{-30, 1}, 12'345, 12'345},
      {{30, -1}, 12'345, 12'345},
      {{1, kMax}, 12'345, 12'345},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Time{c.in}.rounded_to_frame(c.rate).flicks, c.out)
        << c.in << " at " << c.rate.numerator << "/" << c.rate.denominator;
}

TEST(FrameRate, EqualityAndJson) {
  EXPECT_NE((FrameRate{30, 1}), (FrameRate{60, 2}));
  // The keys come out in alphabetical order, not in the order in which the codec puts them.
  EXPECT_EQ(to_compact(to_json(FrameRate{30000, 1001})), R"({"denominator":1001,"numerator":30000})");
  // An unknown key is ignored.
  auto r = from_json<FrameRate>(*parse(R"({"numerator":24000,"denominator":1001,"extra":true})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (FrameRate{24000, 1001}));

  struct Case {
    const char* json;
    const char* error;
  };
  // A missing key and an explicit null have separate messages, and a fraction is refused rather
  // than truncated. The text before the colon is the path that to_string adds.
  const Case failures[] = {
      {"[30,1]", "expected an object"},
      {R"({"denominator":1})", "numerator: no value for key \"numerator\""},
      {R"({"numerator":null,"denominator":1})", "numerator: null for key \"numerator\""},
      {R"({"numerator":29.97,"denominator":1})", "numerator: number does not fit in an integer"},
      {R"({"numerator":30,"denominator":"1"})", "denominator: expected an integer"},
  };
  for (const auto& c : failures) {
    auto f = from_json<FrameRate>(*parse(c.json));
    ASSERT_FALSE(f) << c.json;
    EXPECT_EQ(f.error().to_string(), c.error);
  }
}

TEST(TimeRange, Union) {
  constexpr std::int64_t s = Time::per_second;
  auto range = [](std::int64_t start, std::int64_t duration) { return TimeRange{Time{start}, Time{duration}}; };
  struct Case {
    std::vector<TimeRange> in, out;
  };
  // Input order does not matter: the row with four ranges is sorted into a chain from -2 s to 4 s,
  // a length of 6 s. In the last row the second end saturates at kMax, so the merged length is 10
  // and not 102.
  const Case cases[] = {
      {{}, {}},
      {{range(0, 2 * s), range(2 * s, s)}, {range(0, 3 * s)}},  // touching ranges merge
      {{range(5 * s, s), range(0, s)}, {range(0, s), range(5 * s, s)}},
      {{range(s, 3 * s), range(2 * s, s)}, {range(s, 3 * s)}},  // contained
      {{range(0, 2 * s), range(s, 3 * s)}, {range(0, 4 * s)}},  // overlapping
      {{range(s, 0), range(-s, -5), range(0, 0)}, {}},
      {{range(0, s), range(s, 0), range(2 * s, s)}, {range(0, s), range(2 * s, s)}},  // empty ranges never bridge
      {{range(-2 * s, s), range(-s, s), range(3 * s, s), range(0, 3 * s)}, {range(-2 * s, 6 * s)}},
      // Ends that would overflow saturate instead.
      {{range(kMax - 10, 5), range(kMax - 8, 100)}, {range(kMax - 10, 10)}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeRange::union_of(c.in), c.out);
}

TEST(TimeRange, Json) {
  const TimeRange r{Time{352'800'000}, Time{705'600'000}};
  EXPECT_EQ(to_compact(to_json(r)), R"({"duration":1,"start":0.5})");
  auto back = from_json<TimeRange>(*parse(R"({"start":0.5,"duration":1})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  // The start is read first, so its error is reported even though the duration is missing too.
  auto bad = from_json<TimeRange>(*parse(R"({"start":"0"})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "start: expected a number");
  auto missing = from_json<TimeRange>(*parse(R"({"start":0})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "duration: no value for key \"duration\"");
  EXPECT_EQ(from_json<TimeRange>(Json(1.0)).error().message, "expected an object");
}

}  // namespace
}  // namespace corvelin
