/*
 * Checks the date parsers, the text and JSON forms, the clocks and the calendar functions beneath
 * them. Most tests run a table through one loop and stream the row's input into the failure
 * message. In the parser tables an empty optional means that the text must be refused. ASSERT
 * guards the dereference of a result, while EXPECT lets the remaining rows run.
 */
#include "core/time/date.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/time/civil_calendar.h"

namespace corvelin {
namespace {

// The placeholder turns a value of the wrong type into a readable mismatch instead of a null
// dereference.
std::string text_of(const Json& j) { return j.as_string() ? std::string(*j.as_string()) : "<not a string>"; }

TEST(Date, WholeSecondParser) {
  const std::optional<double> refused;
  // 8,766 days after 2001-01-01 (24 years, six of them leap years) times 86,400 seconds.
  const double y2025 = 757'382'400.0;  // 2025-01-01T00:00:00Z
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  // Day 0 of January 2024 is 2023-12-31, which lies 367 days before 2025 because 2024 has 366
  // days. The rows with a two-byte character keep the accepted lengths of 20 and 25 bytes, so they
  // are refused for a field that is not a number, not for their size.
  const Case cases[] = {
      {"2001-01-01T00:00:00Z", 0.0},
      {"1970-01-01T00:00:00Z", -978'307'200.0},
      {"2025-01-01T00:00:00Z", y2025},
      {"2025-01-01T02:00:00+02:00", y2025},
      {"2024-12-31T22:00:00-02:00", y2025},
      {"2025-01-01T02:30:00+02x30", y2025},  // the separator inside the offset is not examined
      {"2024-13-01T00:00:00Z", y2025},       // fields are not held to their ranges
      {"2024-01-00T00:00:00Z", 757'382'400.0 - 367 * 86'400.0},
      {"2024-12-31T24:00:00Z", y2025},
      {"2024-12-31T23:59:60Z", y2025},
      {"+024-+1-+1T+0:-0:00Z", static_cast<double>(days_from_civil(24, 1, 1)) * 86'400 - 978'307'200.0},
      {"2000-12-31T23:59:59Z", -1.0},
      {"2025-01-01T00:00:00+0200", refused},  // 24 bytes
      {"2025-01-01T00:00:00z", refused},
      {"2025-01-01 00:00:00Z", refused},
      {"2025-01-01t00:00:00Z", refused},
      {"20250101T000000Z", refused},
      {"2025-01-01T00:00:00.250Z", refused},
      {"2025-01-01T00:00:00", refused},
      {"2025-01-01T00:00:00ZZ", refused},
      {"2025-01-01T00:00:00*02:00", refused},
      {"2025-01-01T00:00:00+0a:00", refused},
      {"2025-1a-01T00:00:00Z", refused},
      {"2025- 1-01T00:00:00Z", refused},
      {"2025-+-01T00:00:00Z", refused},
      {"20\xC3\xA9-01-01T00:00:00Z", refused},
      {"2025-01-01T00:00:00+02\xC3\xA9"
       "0",
       refused},
      {"", refused},
  };
  for (const auto& c : cases) {
    auto d = Date::parse_iso8601(c.text);
    ASSERT_EQ(d.has_value(), c.seconds.has_value()) << c.text;
    if (d) {
      // Exact comparison is right here: the parser yields whole seconds, and a double holds whole
      // numbers of this size exactly.
      EXPECT_EQ(d->seconds, *c.seconds) << c.text;
    }
  }
}

TEST(Date, FractionalParser) {
  const std::optional<double> refused;
  // y2025 plus 65 days (5,616,000 s) plus 9 hours 5 minutes (32,700 s).
  const double at = 763'031'100.0;  // 2025-03-07T09:05:00Z
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  // Digits past the third are cut, not rounded, so .9999 stays at 0.999. With the fraction
  // removed, the "+0200" row is left with 24 bytes and the "x" row with a bad zone, and
  // parse_iso8601 refuses both. The comma row goes to that parser whole and fails on its length of
  // 23.
  const Case cases[] = {
      {"2025-03-07T09:05:00Z", at},
      {"2025-03-07T09:05:00.250Z", at + 0.25},
      {"2025-03-07T09:05:00.5Z", at + 0.5},
      {"2025-03-07T09:05:00.25Z", at + 0.25},
      {"2025-03-07T09:05:00.123456Z", at + 0.123},
      {"2025-03-07T09:05:00.9999Z", at + 0.999},
      {"2025-03-07T11:05:00.250+02:00", at + 0.25},
      {"2000-12-31T23:59:59.500Z", -0.5},
      {"2025-03-07T09:05:00.5", refused},  // no zone after the digits
      {"2025-03-07T09:05:00.Z", refused},  // no digits
      {"2025-03-07T09:05:00.", refused},
      {"2025-03-07T09:05:00.25+0200", refused},
      {"2025-03-07T09:05:00.25x", refused},
      {"2025-03-07T09:05:00,25Z", refused},
  };
  for (const auto& c : cases) {
    auto d = Date::parse_iso8601_fractional(c.text);
    ASSERT_EQ(d.has_value(), c.seconds.has_value()) << c.text;
    if (d) {
      // A fraction such as 0.123 has no exact double and passes through a division and a
      // subtraction, so a difference in the last bits is tolerated.
      EXPECT_DOUBLE_EQ(d->seconds, *c.seconds) << c.text;
    }
  }
}

TEST(Date, TextForms) {
  constexpr double kHuge = 1e300;
  struct Case {
    double seconds;
    const char* whole;
    const char* millis;
  };
  // The two texts round differently, so they can name different seconds: -0.0004 floors to
  // 23:59:59 in the whole form but rounds up to 2001 in the millisecond form. The row for year 999
  // checks the zero padding, and the row for year 10000 checks that a fifth digit is kept.
  const Case cases[] = {
      {0.0, "2001-01-01T00:00:00Z", "2001-01-01T00:00:00.000Z"},
      {0.9996, "2001-01-01T00:00:00Z", "2001-01-01T00:00:01.000Z"},
      {-0.5, "2000-12-31T23:59:59Z", "2000-12-31T23:59:59.500Z"},
      {-0.0004, "2000-12-31T23:59:59Z", "2001-01-01T00:00:00.000Z"},
      {763'031'100.25, "2025-03-07T09:05:00Z", "2025-03-07T09:05:00.250Z"},
      {12.9, "2001-01-01T00:00:12Z", "2001-01-01T00:00:12.900Z"},
      {-978'307'200.0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
      {-978'307'200.25, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.750Z"},
      {-31'620'067'199.0, "0999-01-01T00:00:01Z", "0999-01-01T00:00:01.000Z"},
      {253'402'300'800.0 - 978'307'200.0, "10000-01-01T00:00:00Z", "10000-01-01T00:00:00.000Z"},
      {-26'524'800.0, "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    const Date d{c.seconds};
    EXPECT_EQ(d.iso8601(), c.whole) << c.seconds;
    EXPECT_EQ(text_of(d.to_iso_json()), c.whole) << c.seconds;
    EXPECT_EQ(text_of(d.to_fractional_json()), c.millis) << c.seconds;
  }
  // Dates far outside the calendar saturate instead of overflowing; NaN lands on the Unix epoch.
  for (double weird : {kHuge, -kHuge, std::numeric_limits<double>::infinity(), std::nan("")}) {
    // Here it is enough that some text comes back; the exact results for NaN and the largest value
    // are checked below.
    EXPECT_FALSE(Date{weird}.iso8601().empty());
    EXPECT_FALSE(text_of(Date{weird}.to_fractional_json()).empty());
  }
  EXPECT_EQ(Date{std::nan("")}.iso8601(), "1970-01-01T00:00:00Z");
  EXPECT_EQ(Date{kHuge}.iso8601(), civil_text(std::numeric_limits<std::int64_t>::max(), false, 0));
}

TEST(Date, TextFormsReadBack) {
  // These fractions are both whole milliseconds and exact in binary, so writing to the millisecond
  // loses nothing.
  for (double s : {0.0, -0.5, 763'031'100.25, -978'307'200.75, 1e10 + 0.125}) {
    auto back = Date::from_fractional_json(Date{s}.to_fractional_json());
    ASSERT_TRUE(back) << s;
    EXPECT_DOUBLE_EQ(back->seconds, s);
    auto whole = Date::from_iso_json(Date{s}.to_iso_json());
    ASSERT_TRUE(whole) << s;
    // The whole-second text rounds down, so -0.5 reads back as -1 and not as 0.
    EXPECT_EQ(whole->seconds, std::floor(s));
  }
}

TEST(Date, JsonReaders) {
  auto ok = Date::from_fractional_json(Json("2025-03-07T09:05:00.250Z"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->seconds, 763'031'100.25);
  ASSERT_TRUE(Date::from_fractional_json(Json("2025-03-07T09:05:00Z")));

  struct Case {
    Result<Date, DecodeError> result;
    const char* message;
  };
  // The whole-second reader refuses milliseconds, although the fractional reader takes both forms.
  // A value that is not a string gets the same message from either reader, before any parsing.
  const Case failures[] = {
      {Date::from_iso_json(Json("2025-03-07T09:05:00.250Z")), "Expected date string to be ISO8601-formatted."},
      {Date::from_iso_json(Json(5.0)), "expected a string"},
      {Date::from_fractional_json(Json("yesterday")), "Invalid ISO-8601 date: yesterday"},
      {Date::from_fractional_json(Json()), "expected a string"},
  };
  for (const auto& c : failures) {
    ASSERT_FALSE(c.result) << c.message;
    EXPECT_EQ(c.result.error().to_string(), c.message);
  }
}

TEST(Date, PlainJsonNumber) {
  EXPECT_EQ(to_compact(to_json(Date{763'031'100.25})), "763031100.25");
  EXPECT_EQ(to_compact(to_json(Date{-0.5})), "-0.5");
  EXPECT_EQ(from_json<Date>(*parse("12"))->seconds, 12.0);
  // A string of digits is not converted to a number.
  EXPECT_EQ(from_json<Date>(Json("12")).error().message, "expected a number");
  // The parser accepts 1e400 as a number; the refusal comes when it is read as a double.
  EXPECT_EQ(from_json<Date>(*parse("1e400")).error().message, "number out of range");
}

TEST(Date, Clocks) {
  EXPECT_EQ(Date::from_unix_clock(978'307'200, 500'000'000).seconds, 0.5);
  // The nanoseconds are dropped along with the negative second, so a reading just before 1970
  // still gives the epoch itself.
  EXPECT_EQ(Date::from_unix_clock(-1, 999'999'999).seconds, -978'307'200.0);
  const Date before = Date::now();
  const DateClock clock = Date::clock();
  const Date during = clock();
  // Equal readings are allowed, since two calls may fall on the same tick. The check assumes that
  // the system clock is not set back between them.
  EXPECT_LE(before, during);
  EXPECT_GT(during.seconds, 700'000'000.0);  // after 2023
  const DateClock fixed = [] { return Date{42.0}; };
  EXPECT_EQ(fixed().seconds, 42.0);
}

TEST(CivilCalendar, DaysFromCivil) {
  struct Case {
    std::int64_t y, m, d, days;
  };
  // Pairs of rows show fields carrying over: month 13 of 2024 equals January 2025, and day 0 of
  // March 2024 equals February 29. 1900 has no leap day, and March of year -400 lies one full era
  // of 146,097 days before March of year 0.
  const Case cases[] = {
      {1970, 1, 1, 0},        {2001, 1, 1, 11'323},     {2000, 3, 1, 11'017}, {2000, 2, 29, 11'016},
      {1969, 12, 31, -1},     {1900, 3, 1, -25'508},    {0, 1, 1, -719'528},  {-1, 12, 31, -719'529},
      {2024, 13, 1, 20'089},  {2025, 1, 1, 20'089},     {2024, 3, 0, 19'782}, {2024, 2, 29, 19'782},
      {-400, 3, 1, -865'565}, {10000, 1, 1, 2'932'897},
  };
  for (const auto& c : cases) EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
  // Whatever the fields, nothing overflows.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(days_from_civil(kMax, kMax, kMax), kMax);
  EXPECT_EQ(days_from_civil(-kMax, 1, 1), std::numeric_limits<std::int64_t>::min());
}

TEST(CivilCalendar, CivilText) {
  EXPECT_EQ(civil_text(0, false, 0), "1970-01-01T00:00:00Z");
  // Millis count forward from the floored second, so second -1 with 999 is one millisecond before
  // 1970.
  EXPECT_EQ(civil_text(-1, true, 999), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(civil_text(951'782'400, true, 5), "2000-02-29T00:00:00.005Z");
  EXPECT_EQ(civil_text(-62'167'219'200, false, 0), "0000-01-01T00:00:00Z");
  // The minus sign takes one of the four padded places, giving "-001".
  EXPECT_EQ(civil_text(-62'167'219'201, false, 0), "-001-12-31T23:59:59Z");
}

}  // namespace
}  // namespace corvelin
