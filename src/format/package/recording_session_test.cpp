/*
 * Checks the package names and the two date-field readers against tables of inputs and exact
 * expected text. The name tests pass a fixed offset, so their results do not depend on the
 * machine; the time zone test instead switches the process's TZ through LocalZone, which restores
 * it when the test ends. Dates are built from seconds counted from 2001-01-01 00:00 UTC, so small
 * numbers land near that midnight. The reader test parses one small JSON object and reads good,
 * null, missing and malformed fields from it.
 */
#include "format/package/recording_session.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

using Name = RecordingSessionFolderName;

// The capitals matter: names must end in the first eight digits in small letters, "0a1b2c3d".
const Uuid kSessionId = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");

// Control characters are replaced, not treated as white space: the trailing "\r\n" of one case
// becomes "--" instead of being trimmed. In the first case "/" and ":" turn into "-", while the
// runs of spaces shrink to one.
TEST(RecordingSessionFolderName, SanitizeTitleTable) {
  struct Case {
    std::string_view title, clean;
  } cases[] = {
      {"  Q3 / Q4:  plans ", "Q3 - Q4- plans"},
      {"Q3/Q4", "Q3-Q4"},
      {"a\tb", "a-b"},
      {"line\nbreak\r\n", "line-break--"},
      {"   ", "Untitled Recording"},
      {"", "Untitled Recording"},
      {"/", "-"},
      {"one\u200Btwo", "one-two"},                         // zero-width space is a format character
      {"a\u00A0\u3000b\u2028c", "a b c"},                  // Unicode white space splits
      {"caf\u00E9 \u2014 talk", "caf\u00E9 \u2014 talk"},  // other characters are kept
      {"x\u0085y\u009Fz\x7F", "x-y-z-"},                   // C1 controls and DEL
      {"\U000E0041tag", "-tag"},                           // tag characters
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},  // bad bytes read as U+FFFD
  };
  // PrintToString escapes control characters, so a failing title can be read in the test output.
  for (const Case& c : cases)
    EXPECT_EQ(Name::sanitize_title(c.title), c.clean) << testing::PrintToString(std::string(c.title));
}

TEST(RecordingSessionFolderName, ShortSessionId) { EXPECT_EQ(Name::short_session_id(kSessionId), "0a1b2c3d"); }

TEST(RecordingSessionFolderName, MakeWithFixedOffsets) {
  struct Case {
    double date;
    std::int64_t offset;
    std::string_view prefix;
  } cases[] = {
      {0, 3600, "2001-01-01 010000"},
      {0, -3600, "2000-12-31 230000"},
      {-0.0004, 0, "2000-12-31 235959"},  // rounds down to the second before midnight
      {86399.9996, 0, "2001-01-01 235959"},
      {-978307200.5, 0, "1969-12-31 235959"},  // before 1970, still towards earlier time
      {1234.0, 19800, "2001-01-01 055034"},
  };
  // For the last row, 1234 s is 00:20:34, and 19800 s adds 5 h 30 min, giving 05:50:34.
  for (const Case& c : cases) {
    const std::string name = Name::make(Date{c.date}, "Talk", kSessionId, TimeZone{c.offset});
    EXPECT_EQ(name, std::string(c.prefix) + " \u2014 Talk \u2014 0a1b2c3d") << c.date << " " << c.offset;
  }
  EXPECT_EQ(Name::make(Date{0}, "  ", kSessionId, TimeZone{0}),
            "2001-01-01 000000 \u2014 Untitled Recording \u2014 0a1b2c3d");
}

TEST(RecordingSessionFolderName, MakeNeverFailsOnOutlandishDates) {
  const double dates[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300};
  for (double d : dates) {
    // The largest offset is combined with extreme dates to reach the overflow cases. Only the
    // ending is checked, because the date part has no meaningful value here.
    const std::string name = Name::make(Date{d}, "T", kSessionId, TimeZone{std::numeric_limits<std::int64_t>::max()});
    EXPECT_TRUE(name.ends_with(" \u2014 T \u2014 0a1b2c3d")) << name;
  }
  // A date that is not a number counts as Unix second 0.
  EXPECT_TRUE(Name::make(Date{std::nan("")}, "T", kSessionId, TimeZone{0}).starts_with("1970-01-01 000000"));
}

// Switches the process's zone for one test and puts the previous one back.
class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    // The old value is copied into a string first, since setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~LocalZone() {
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    // tzset then makes the C library read the restored value.
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(TimeZone, SecondsFromGmt) {
  EXPECT_EQ(TimeZone{-18000}.seconds_from_gmt(0), -18000);
  EXPECT_EQ(TimeZone{-18000}.seconds_from_gmt(std::numeric_limits<std::int64_t>::max()), -18000);

  // A POSIX zone rule, whose sign counts west of UTC: "-1" is one hour east, with summer time from
  // the last Sunday of March to the last Sunday of October.
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const TimeZone local;
  EXPECT_EQ(local.seconds_from_gmt(1736899200), 3600);  // 2025-01-15, winter
  EXPECT_EQ(local.seconds_from_gmt(1752537600), 7200);  // 2025-07-15, summer
  // A moment the C library cannot convert counts as UTC.
  EXPECT_EQ(local.seconds_from_gmt(std::numeric_limits<std::int64_t>::max()), 0);
  // Names follow the zone at the start moment: 2001-07-01 00:00 UTC is 02:00 in summer time.
  const double july = 181 * 86400.0;
  // January to June 2001 have 181 days, hence the factor above.
  EXPECT_TRUE(Name::make(Date{july}, "T", kSessionId, local).starts_with("2001-07-01 020000"));
}

TEST(FractionalDateFields, ReadersAndMessages) {
  const Json doc = parse(R"({"at":"2001-01-01T00:00:01.500Z","nil":null,"bad":"yesterday","num":3})").value();
  const Obj o = Obj::of(doc).value();

  EXPECT_EQ(fractional_date_req(o, "at").value(), Date{1.5});
  EXPECT_EQ(fractional_date_opt(o, "at").value(), Date{1.5});
  EXPECT_EQ(fractional_date_opt(o, "nil").value(), std::nullopt);
  EXPECT_EQ(fractional_date_opt(o, "missing").value(), std::nullopt);

  struct Case {
    std::string_view key, message;
  } failures[] = {
      {"nil", "no value for key \"nil\""},
      {"missing", "no value for key \"missing\""},
      {"bad", "Invalid ISO-8601 date: yesterday"},
      {"num", "expected a string"},
  };
  for (const Case& c : failures) {
    auto r = fractional_date_req(o, c.key);
    ASSERT_FALSE(r) << c.key;
    EXPECT_TRUE(r.error().path.empty()) << c.key;  // no key in the path
    EXPECT_EQ(r.error().message, c.message);
  }
  // The optional reader forgives only missing and null; a malformed date fails just as in the
  // required one.
  EXPECT_EQ(fractional_date_opt(o, "bad").error().message, "Invalid ISO-8601 date: yesterday");
}

}  // namespace
}  // namespace corvelin::format
