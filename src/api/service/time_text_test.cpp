/*
 * Pins the accepted and refused spellings of a time with exact flick counts, then the text chosen
 * for a duration. Both tests are tables, and each failure prints the input that caused it.
 */
#include "api/service/time_text.h"

#include <gtest/gtest.h>

namespace corvelin::time_text {
namespace {

// Expected values are built from whole and half seconds in integers, so no floating-point error
// enters the expectations.
constexpr std::int64_t kSecond = Time::per_second;

// The two tiny values straddle the rounding point of the grid: 1/96,000 s is half a sample and
// goes up to one sample of 14,700 flicks, while 0.00001 s is 0.48 of a sample and goes to 0.
TEST(TimeText, Parse) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> flicks;
  } cases[] = {
      {"83.5", 83 * kSecond + kSecond / 2},
      {"83.5s", 83 * kSecond + kSecond / 2},
      {" 83.5\t", 83 * kSecond + kSecond / 2},
      {"\u00A083.5\u3000", 83 * kSecond + kSecond / 2},
      {"01:23.500", 83 * kSecond + kSecond / 2},
      {"1:23.5", 83 * kSecond + kSecond / 2},
      {"1:02:03.5", 3723 * kSecond + kSecond / 2},
      {"90:00", 5400 * kSecond},
      {"125.5", 125 * kSecond + kSecond / 2},
      {"-2.5s", -(2 * kSecond + kSecond / 2)},
      {".5", kSecond / 2},
      {"5.", 5 * kSecond},
      {"0.0000104166666666666667", 14'700},  // 1/96,000 s rounds up to one sample
      {"0.00001", 0},
      {"1:75", std::nullopt},
      {"1.5:30", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"1:", std::nullopt},
      {":30", std::nullopt},
      {"-", std::nullopt},
      {"s", std::nullopt},
      {"-s", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"1e3", std::nullopt},
      {"+5", std::nullopt},
      {"1 :30", std::nullopt},
      {"12 s", std::nullopt},
      {"12ss", std::nullopt},
      {"12\n", std::nullopt},  // line breaks are not trimmed
      {"1.2.3", std::nullopt},
      {"..", std::nullopt},
      {"²", std::nullopt},
      {"99999999999999999999", std::nullopt},  // beyond the range of Time
  };
  for (const Case& c : cases) {
    const auto time = parse(c.text);
    // Comparing optionals lets one check cover both a wrong time and a text that should have been
    // refused.
    EXPECT_EQ(time ? std::optional(time->flicks) : std::nullopt, c.flicks) << c.text;
  }
}

// 59.9996 s is below a minute, so it keeps the seconds form although three decimals print it as
// "60.000s"; exactly 60 s switches to "01:00.000".
TEST(TimeText, DurationChoosesItsFormOnTheUnroundedSeconds) {
  struct Case {
    Time t;
    std::string_view text;
  } cases[] = {
      {Time{0}, "0.000s"},
      {Time{12 * kSecond + kSecond / 2}, "12.500s"},
      {Time{-(3 * kSecond + kSecond / 4)}, "-3.250s"},
      {Time::from_seconds(59.9996), "60.000s"},
      {Time{60 * kSecond}, "01:00.000"},
      {Time{83 * kSecond + kSecond / 2}, "01:23.500"},
      {Time{3723 * kSecond + kSecond / 2}, "1:02:03.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(duration(c.t), c.text) << c.t.flicks;
}

}  // namespace
}  // namespace corvelin::time_text
