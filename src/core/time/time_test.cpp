/*
 * Checks how times are read from and written to JSON, their debug and display texts, and their
 * saturating arithmetic. Reading and writing round to different steps, 14,700 flicks and one
 * microsecond, so each has its own table and a further test sends times through both. Failures are
 * compared by message, and inside containers also by path.
 */
#include "core/time/time.h"

#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// A text that fails to parse marks the test as failed but still yields a default Json, so the
// caller can go on without dereferencing an error.
Json parsed(std::string_view text) {
  auto r = parse(text);
  EXPECT_TRUE(r) << text;
  return r ? *r : Json();
}

TEST(TimeJson, Reading) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* json;
    std::int64_t flicks;
  };
  // 0.033367 s times 48,000 is 1,601.6 samples, which rounds to 1,602, and 1,602 × 14,700 gives
  // 23,549,400. The 64-bit range ends near 1.3e10 seconds, so 1e12 already saturates.
  const Case cases[] = {
      {"1.0", 705'600'000},
      {"1", 705'600'000},
      {"0.1", 70'560'000},
      {"0.00001", 0},        // 0.48 of a grid step
      {"0.000015", 14'700},  // 0.72 of a step
      {"-0.000015", -14'700},
      {"0.033367", 23'549'400},  // one 30000/1001 frame after a write: 1,602 steps
      {"-0", 0},
      {"-2.5", -1'764'000'000},
      // Beyond the 64-bit range the count saturates instead of overflowing.
      {"1e12", kMax},
      {"-1e12", kMin},
      {"1e300", kMax},
      {"-1e300", kMin},
      {"1e-400", 0},
  };
  for (const auto& c : cases) {
    auto t = from_json<Time>(parsed(c.json));
    ASSERT_TRUE(t) << c.json;
    EXPECT_EQ(t->flicks, c.flicks) << c.json;
  }
  // Half a grid step rounds away from zero, either sign (1/96,000 s is not exact as a double, so the
  // product is formed directly).
  EXPECT_EQ(from_json<Time>(Json(0.5 / 48'000.0))->flicks, 14'700);
  EXPECT_EQ(Time::from_seconds(0.5 / 48'000.0).flicks, 14'700);
  EXPECT_EQ(Time::from_seconds(-0.5 / 48'000.0).flicks, -14'700);
  // Time::from_seconds maps NaN to zero, whereas the JSON reader refuses it, as the next test
  // shows.
  EXPECT_EQ(Time::from_seconds(std::nan("")).flicks, 0);
}

TEST(TimeJson, ReadingFailures) {
  struct Case {
    Json json;
    const char* message;
  };
  const Case cases[] = {
      {Json(std::string("1.0")), "expected a number"},
      {Json(), "expected a number"},
      {Json(true), "expected a number"},
      {parsed("1e400"), "number out of range"},
      {parsed("-1e400"), "number out of range"},
      {Json(std::nan("")), "number out of range"},
      {Json(std::numeric_limits<double>::infinity()), "number out of range"},
  };
  for (const auto& c : cases) {
    auto t = from_json<Time>(c.json);
    ASSERT_FALSE(t) << to_compact(c.json);
    EXPECT_EQ(t.error().message, c.message);
  }
}

TEST(TimeJson, Writing) {
  struct Case {
    std::int64_t flicks;
    const char* text;
  };
  // A microsecond is 705.6 flicks, so half of one is 352.8: 352 rounds to zero and 353 to one
  // microsecond. Negative counts that round to zero keep their sign and are written as "-0".
  const Case cases[] = {
      {705'600'000, "1"},
      {352'800'000, "0.5"},
      {23'543'520, "0.033367"},  // one 30000/1001 frame
      {1, "0"},
      {-1, "-0"},
      {-352, "-0"},
      {-353, "-1e-06"},  // 0.50028 µs rounds away from zero
      {352, "0"},
      {353, "1e-06"},
      {-1'764'000'000, "-2.5"},
      {std::numeric_limits<std::int64_t>::max(), "13071672387.832731"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_compact(to_json(Time{c.flicks})), c.text) << c.flicks;
  // The sign bit is tested because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(json_seconds(Time{-1})));
}

TEST(TimeJson, WriteThenReadLandsOnTheGrid) {
  for (std::int64_t flicks : {0LL, 14'700LL, 705'600'000LL, -705'600'000LL, 123 * 14'700LL, -1LL, 23'543'520LL}) {
    auto back = from_json<Time>(parsed(to_compact(to_json(Time{flicks}))));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->flicks % Time::per_sample_48k, 0) << flicks;
    // For the 30000/1001 frame the trip moves 23,543,520 to 23,549,400, a shift of 5,880 flicks
    // and within half a grid step of 7,350.
    EXPECT_LE(std::abs(back->flicks - flicks), Time::per_sample_48k / 2) << flicks;
    if (flicks % Time::per_sample_48k == 0) {
      // Writing moves a time by at most 352.8 flicks, far less than half a grid step, so a time
      // already on the grid returns to the same sample.
      EXPECT_EQ(back->flicks, flicks);
    }
  }
}

TEST(TimeJson, InsideContainers) {
  const std::map<std::string, Time> marks{{"half", Time{352'800'000}}, {"one", Time{705'600'000}}};
  EXPECT_EQ(to_compact(to_json(marks)), R"({"half":0.5,"one":1})");
  auto back = from_json<std::map<std::string, Time>>(parsed(R"({"half":0.5,"one":1})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, marks);

  auto bad = from_json<std::vector<Time>>(parsed(R"([1, "2"])"));
  ASSERT_FALSE(bad);
  // The error carries the index of the element that failed, counted from zero.
  EXPECT_EQ(bad.error().to_string(), "[1]: expected a number");
}

TEST(Time, DebugTexts) {
  EXPECT_EQ(debug_text(Time{705'600'000}), "Time { flicks: 705600000 }");
  EXPECT_EQ(debug_text(Time{-1}), "Time { flicks: -1 }");
  EXPECT_EQ(debug_text_multiline(Time{705'600'000}), "Time {\n    flicks: 705600000,\n}");
  // 65.5 seconds split into one minute, five seconds and 500 milliseconds.
  EXPECT_EQ(display_text(Time{65 * Time::per_second + Time::per_second / 2}), "01:05.500");
}

TEST(Time, ArithmeticSaturates) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ((Time{kMax} + Time{1}).flicks, kMax);
  EXPECT_EQ((Time{kMin} - Time{1}).flicks, kMin);
  EXPECT_EQ((Time{kMin} + Time{-1}).flicks, kMin);
  // Negating kMin would give one more than kMax, so the difference saturates.
  EXPECT_EQ((Time{0} - Time{kMin}).flicks, kMax);
  EXPECT_EQ((Time{5} - Time{7}).flicks, -2);
  EXPECT_LT(Time{-1}, Time{0});
}

}  // namespace
}  // namespace corvelin
