/*
 * Pins the exact text number formatters produce and the exact values number readers accept, down
 * to the last digit, sign and exponent. The tests are table-driven: a row pairs an input with its
 * expected result, and a loop calls the functions under test on it. The checks are EXPECT macros,
 * so a failing row is reported and the remaining rows still run. The functions are called with
 * plain values and the tests share nothing but the flicks-per-second constant, so they can run in
 * any order. Many rows sit on either side of a threshold, so moving a limit or a rounding step
 * should break a specific row.
 */
#include "core/json/number_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Flicks in one second, so 705,600 make a millisecond and 352,800 half of one. The 64-bit type
// matters: products such as 3600 * kSecond, about 2.5e12, would overflow a 32-bit int. Halves,
// quarters and sixteenths divide without remainder, so rows built from them are exact.
constexpr std::int64_t kSecond = 705'600'000;

TEST(ParseDecimalI64, SignedWithPlusTable) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The magnitude of the minimum is one more than the maximum, so reading the digits as a positive
  // 64-bit value and negating afterwards would lose this valid input.
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // An empty optional marks text that must be refused, which keeps a refusal distinct from a
  // parsed 0. The rows just past both limits must give none, not a wrapped or clamped value.
  const std::pair<std::string_view, std::optional<std::int64_t>> rows[] = {
      {"0", 0},
      {"007", 7},
      {"-5", -5},
      {"+7", 7},
      {"-0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"+9223372036854775807", kMax},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"1.0", std::nullopt},
      {"١", std::nullopt},  // a digit, but not an ASCII one
  };
  // Passing true for allow_plus is what makes the "+7" row valid. The quotes in the failure
  // message make the empty text and the rows with leading or trailing spaces recognisable.
  for (const auto& [text, value] : rows) EXPECT_EQ(parse_decimal_i64(text, true), value) << '"' << text << '"';
}

// The time has to be rounded to whole milliseconds before it is split into fields, since a carry
// can reach the hour: 3,599.9996 s becomes 3,600,000 ms and so "1:00:00.000", not "59:60.000". The
// sign also depends on the rounded value, so -352,799 flicks loses it and -352,800 keeps it. The
// minimum row needs care because its magnitude does not fit a signed 64-bit integer.
TEST(FlicksDisplayText, Table) {
  struct Case {
    std::int64_t flicks;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00.000"},
      {65 * kSecond + kSecond / 2, "01:05.500"},
      {-2 * kSecond, "-00:02.000"},
      {3725 * kSecond + kSecond / 4, "1:02:05.250"},
      {3600 * kSecond, "1:00:00.000"},
      {-3600 * kSecond, "-1:00:00.000"},
      // 3,599.9994 s keeps below the hour, 3,599.9996 s rounds up to it.
      {3599 * kSecond + 999 * 705'600 + 282'240, "59:59.999"},
      {3599 * kSecond + 999 * 705'600 + 423'360, "1:00:00.000"},
      // Half a millisecond rounds away from zero; below half rounds to zero and loses its sign.
      {352'800, "00:00.001"},
      {-352'800, "-00:00.001"},
      {-352'799, "00:00.000"},
      {-1, "00:00.000"},
      {100 * 3600 * kSecond, "100:00:00.000"},
      {std::numeric_limits<std::int64_t>::max(), "3631020:06:27.833"},
      {std::numeric_limits<std::int64_t>::min(), "-3631020:06:27.833"},
  };
  for (const auto& c : cases) EXPECT_EQ(flicks_display_text(c.flicks), c.text) << c.flicks;
}

TEST(DebugAndDisplayDoubleText, Table) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* debug;
    const char* display;
  };
  // 9999999999999998 is the last double before 1e16, as neighbours there are 2 apart, so it and
  // the 1e16 row pin the debug switch to exponent form from both sides.
  const Case cases[] = {
      {0.0, "0.0", "0"},
      {-0.0, "-0.0", "-0"},
      {64, "64.0", "64"},
      {0.5, "0.5", "0.5"},
      {-3, "-3.0", "-3"},
      {120, "120.0", "120"},
      {100.5, "100.5", "100.5"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      // Exponent form in debug texts from 1e16 and below 1e-4; display texts never use it.
      {1e16, "1e16", "10000000000000000"},
      {9999999999999998.0, "9999999999999998.0", "9999999999999998"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1.5e20, "1.5e20", "150000000000000000000"},
      {-2.5e-5, "-2.5e-5", "-0.000025"},
      {0.0001, "0.0001", "0.0001"},
      {0.00005, "5e-5", "0.00005"},
      {5e-324, "5e-324", nullptr},  // display text checked below
      {std::nan(""), "NaN", "NaN"},
      {kInf, "inf", "inf"},
      {-kInf, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_double_text(c.x), c.debug) << c.debug;
    // A null expectation skips the comparison, because comparing a std::string with a null pointer
    // is undefined behaviour.
    if (c.display) {
      EXPECT_EQ(display_double_text(c.x), c.display) << c.debug;
    }
  }
  // The smallest positive double has its one shortest digit at the 324th decimal place, hence 323
  // zeros before the 5. A small fixed-size buffer could not hold this text.
  EXPECT_EQ(display_double_text(5e-324), "0." + std::string(323, '0') + "5");
  // The largest double is about 1.8 times 10^308, so its whole part has 309 digits; the length
  // alone also shows that no fraction or exponent was added.
  EXPECT_EQ(display_double_text(1.7976931348623157e308).size(), 309u);
  // A float takes the shortest digits that read back as that float, not as the double it widens to.
  const std::pair<float, const char*> floats[] = {{700.0f, "700.0"}, {0.1f, "0.1"}, {-1.5f, "-1.5"}, {3e20f, "3e20"}};
  for (const auto& [x, text] : floats) {
    // A new string for each row is needed because the function appends and would otherwise add to
    // the previous text.
    std::string out;
    append_debug_float(out, x);
    EXPECT_EQ(out, text);
  }
}

// The two columns treat the same value differently: the message text keeps all the digits needed
// to read the double back, while the short text keeps two decimals. The short form has to round
// the stored binary value directly: 2.675 * 100 comes out as exactly 267.5 in double arithmetic,
// so scaling first would give 2.68 instead of the expected 2.67.
TEST(MessageNumberTextAndShortNumber, Table) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* message;
    const char* short_text;
  };
  const Case cases[] = {
      {100, "100.0", "100"},
      {2, "2.0", "2"},
      {-2.5, "-2.5", "-2.5"},
      {1234.5, "1234.5", "1234.5"},
      {0.1, "0.1", "0.1"},
      {0.00012, "0.00012", "0"},
      {0.000012, "1.2e-05", "0"},
      {1e16, "1e+16", "10000000000000000"},
      {1e21, "1e+21", "1000000000000000000000"},
      {1.5e300, "1.5e+300", nullptr},
      {9007199254740992.0, "9.007199254740992e+15", "9007199254740992"},
      {9007199254740991.0, "9007199254740991.0", "9007199254740991"},
      {0.1 + 0.2, "0.30000000000000004", "0.3"},
      {0.0, "0.0", "0"},
      {-0.0, "-0.0", "-0"},
      {0.4, "0.4", "0.4"},
      {1.25, "1.25", "1.25"},
      {0.004, "0.004", "0"},
      {0.005, "0.005", "0.01"},  // 0.005 is stored just above the half
      {2.675, "2.675", "2.67"},  // and 2.675 just below it
      {0.9, "0.9", "0.9"},
      {std::nan(""), "nan", "nan"},
      {kInf, "inf", "inf"},
      {-kInf, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_number_text(c.x), c.message) << c.message;
    if (c.short_text) {
      EXPECT_EQ(short_number(c.x), c.short_text) << c.message;
    }
  }
  EXPECT_EQ(short_number(1.7976931348623157e308).size(), 309u);
}

TEST(PlainNumberText, Table) {
  struct Case {
    double x;
    const char* text;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  // 999999999999999 is the last whole number below the 10^15 limit, and negative zero takes the
  // integer path, which drops its sign.
  const Case cases[] = {
      {24, "24"},
      {-18, "-18"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {12.5, "12.5"},
      {999999999999999, "999999999999999"},
      {1e15, "1000000000000000"},  // from 10^15 on: the shortest text
      {1e16, "1e+16"},
      {-1e15, "-1000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::nan(""), "nan"},
      {-kInf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_number_text(c.x), c.text) << c.text;
}

TEST(GraphicNumberText, Table) {
  struct Case {
    double x;
    const char* text;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  // The integer path matches plain_number_text below 10^15; the two part at 1e15, where this one
  // falls back to the message form.
  const Case cases[] = {
      {3, "3"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {999999999999999, "999999999999999"},
      {1e15, "1000000000000000.0"},  // from 10^15 on: the message form, with its ".0"
      {9007199254740992.0, "9.007199254740992e+15"},
      {1e-7, "1e-07"},
      {std::nan(""), "nan"},
      {kInf, "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(graphic_number_text(c.x), c.text) << c.text;
}

TEST(TypedDecimalToDouble, Table) {
  const double kInf = std::numeric_limits<double>::infinity();
  const std::pair<std::string_view, std::optional<double>> rows[] = {
      {"12.5", 12.5},
      {"+7", 7},
      {"-3e2", -300},
      {".5", 0.5},
      {"5.", 5},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"inf", kInf},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"++1", std::nullopt},
      {"0x10", std::nullopt},
      {" 1", std::nullopt},
      {"1px", std::nullopt},
      {"1,5", std::nullopt},
  };
  // Comparing optionals tells a refused text from a zero result, so "1e-400" must succeed with 0
  // and "+" must give none. Overflow likewise counts as success with an infinity.
  for (const auto& [text, value] : rows) EXPECT_EQ(typed_decimal_to_double(text), value) << '"' << text << '"';
  // NaN compares unequal even to itself, so it cannot be a table row. The fallback of 0 makes a
  // refused text fail this check too.
  EXPECT_TRUE(std::isnan(typed_decimal_to_double("nan").value_or(0)));
}

TEST(ChangeNumberText, Table) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  };
  // Whether a number is whole is judged before rounding: -0.0 is whole already and gives "0",
  // while -0.00001 is not, rounds to negative zero and gives "-0". Two roundings can apply in
  // turn: 0.33333 is cut to four decimals, and 12345.67 passes that step unchanged but is then cut
  // to six significant digits, "12345.7". The integer path keeps all nine digits of 999999999,
  // which the six-digit form would turn into 1e+09.
  const Case cases[] = {
      {3, "3"},
      {-2, "-2"},
      {0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {1.5, "1.5"},
      {0.0012, "0.0012"},
      {0.33333, "0.3333"},
      {0.00004, "0"},
      {-0.00004, "-0"},
      {-0.00001, "-0"},
      {0.00025, "0.0003"},  // four decimals first, halves away from zero
      {-0.00005, "-0.0001"},
      {12345.67, "12345.7"},
      {123456.78, "123457"},
      {999999.96, "1e+06"},  // the exponent is taken after rounding to six digits
      {1234567.25, "1.23457e+06"},
      {999999999, "999999999"},
      {1e9, "1e+09"},
      {-1e9, "-1e+09"},
      {1e300, "1e+300"},
      {1.7976931348623157e308, "1.79769e+308"},
      {std::nan(""), "nan"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(change_number_text(c.x), c.text) << c.text;
}

TEST(SecondsText, Table) {
  struct Case {
    std::int64_t flicks;
    const char* signed_text;
    const char* unsigned_text;
  };
  // Seconds are not split into minutes or hours, so an hour stays "3600.000s". The extra 14,700
  // flicks there are about 0.02 ms and must round away, while 352,800 is an exact half millisecond
  // and rounds up.
  const Case cases[] = {
      {3 * kSecond / 2, "+1.500s", "1.500s"},
      {-kSecond / 4, "-0.250s", "-0.250s"},
      {0, "+0.000s", "0.000s"},
      {352'800, "+0.001s", "0.001s"},
      {kSecond * 3600 + 14'700, "+3600.000s", "3600.000s"},
      {std::numeric_limits<std::int64_t>::max(), "+13071672387.833s", "13071672387.833s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signed_seconds_text(c.flicks), c.signed_text) << c.flicks;
    EXPECT_EQ(unsigned_seconds_text(c.flicks), c.unsigned_text) << c.flicks;
  }
}

TEST(TrimmedFixedText, Table) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  // Trimming must stop at the decimal point: 120 is first written "120.000000" and has to end as
  // "120", not "12". With 0 decimals there is no point, so nothing may be trimmed. A small
  // negative number keeps its sign after rounding to zero, giving "-0".
  const Case cases[] = {
      {1.5, 6, "1.5"}, {2, 6, "2"},     {1.0 / 3, 6, "0.333333"}, {-0.25, 6, "-0.25"},        {0, 6, "0"},
      {120, 6, "120"}, {1e-7, 6, "0"},  {-1e-7, 6, "-0"},         {0.0000015, 6, "0.000002"}, {12.0, 0, "12"},
      {100, 2, "100"}, {0.004, 2, "0"}, {std::nan(""), 6, "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed_fixed_text(c.x, c.decimals), c.text) << c.text;
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

TEST(ReadOutNumberTexts, RoundedWholeOrGTable) {
  struct Case {
    double x;
    int decimals;
    const char* text;
  };
  const double kInf = std::numeric_limits<double>::infinity();
  // Rounding comes before the whole-number test, so 89.9996 becomes 90 and is written as an
  // integer, and -0.0004 becomes negative zero and loses its sign; change_number_text keeps the
  // sign in that case. For -3.25 with one decimal the steps are -32.5, then -33, then -3.3.
  const Case cases[] = {
      {1.23456, 3, "1.235"},     {89.9996, 3, "90"},
      {2.0004, 3, "2"},          {0.1234, 3, "0.123"},
      {1.5, 3, "1.5"},           {-0.0004, 3, "0"},   // rounds to -0, written as a whole number
      {0.0005, 3, "0.001"},      {-3.25, 1, "-3.3"},  // halves away from zero, where printf would give -3.2
      {0.25, 1, "0.3"},          {-16, 1, "-16"},
      {123456.789, 3, "123457"},                                               // format_g's six digits
      {1e20, 3, "1e+20"},        {1.7976931348623157e308, 3, "1.79769e+308"},  // not scaled into an infinity
      {std::nan(""), 3, "nan"},  {-kInf, 1, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(rounded_g_text(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
  EXPECT_EQ(whole_or_g_text(1.23456), "1.23456");  // no rounding before format_g
  EXPECT_EQ(whole_or_g_text(2), "2");
  // 1e15 is the first whole number past the integer path, so it takes format_g's exponent form.
  EXPECT_EQ(whole_or_g_text(1e15), "1e+15");
}

TEST(ReadOutNumberTexts, DurationTable) {
  struct Case {
    std::int64_t flicks;
    const char* text;
  };
  // The 42,335,717,760 row is 59.9996 s, 0.4 ms short of a minute: it stays in the seconds form
  // and then rounds up to "60.000s", while exactly 60 s switches to "01:00.000". The limit applies
  // to the magnitude, so -75 s also takes the minutes form. One sixteenth of a second is 62.5 ms,
  // which rounds to 63.
  const Case cases[] = {
      {kSecond / 2, "0.500s"},
      {3 * kSecond + kSecond / 4, "3.250s"},
      {-(3 * kSecond + kSecond / 4), "-3.250s"},
      {42'335'717'760, "60.000s"},  // the 60 s test is made before rounding
      {kSecond / 16, "0.063s"},     // an exact half rounds away from zero
      {-100, "0.000s"},
      {60 * kSecond, "01:00.000"},
      {75 * kSecond, "01:15.000"},
      {7200 * kSecond, "2:00:00.000"},
      {-75 * kSecond, "-01:15.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(flicks_duration_text(c.flicks), c.text) << c.flicks;
}

}  // namespace
}  // namespace corvelin
