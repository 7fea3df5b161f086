/*
 * Tests the reading, showing and frame snapping of times, mostly with tables that pair an input
 * with an exact count of flicks or a text. Expected values are built from one second's worth of
 * flicks, so they are integers and need no tolerance. The last test reads fields from one JSON
 * object and checks values, error paths and wording together.
 */
#include "api/codecs/time_text.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::time_text {
namespace {

// One second is 705,600,000 flicks, which divides by two and four without remainder, so the halves
// and quarters below are exact.
constexpr std::int64_t kSecond = Time::per_second;

TEST(TimeText, Parse) {
  // A missing count means that the text must be refused.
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
  // Two cases sit on either side of half a sample: 1/96,000 s is 0.5 samples and rounds up to one,
  // 14,700 flicks, while 0.00001 s is 0.48 samples and rounds to 0.
  for (const Case& c : cases) {
    const auto time = parse(c.text);
    EXPECT_EQ(time ? std::optional(time->flicks) : std::nullopt, c.flicks) << c.text;
  }
}

TEST(TimeText, DurationChoosesItsFormOnTheUnroundedSeconds) {
  // 59.9996 s is below a minute, so it keeps the short form even though its rounded digits read
  // "60.000s". Exactly 60 s takes the form with a colon.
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

TEST(TimeText, FileSafeAndFrameSnapping) {
  EXPECT_EQ(file_safe(Time{83 * kSecond + kSecond / 2}), "01.23.500");
  EXPECT_EQ(file_safe(Time{3723 * kSecond + kSecond / 2}), "1.02.03.500");
  // A frame at this rate lasts 23,520,000 flicks, so 1.01 s lies between frame 30 at 705,600,000
  // and frame 31 at 729,120,000.
  const FrameRate thirty{30, 1};
  struct Case {
    double seconds;
    std::int64_t floor;
    std::int64_t ceil;
  } cases[] = {
      {1.01, 705'600'000, 729'120'000},
      {-0.01, -23'520'000, 0},
      {1.0, 705'600'000, 705'600'000},
      {-1.0, -705'600'000, -705'600'000},
      {0, 0, 0},
  };
  // Times already on a frame start, such as 1.0 and -1.0, must come back unchanged from both
  // functions.
  for (const Case& c : cases) {
    EXPECT_EQ(floor_to_frame(Time::from_seconds(c.seconds), thirty).flicks, c.floor) << c.seconds;
    EXPECT_EQ(ceil_to_frame(Time::from_seconds(c.seconds), thirty).flicks, c.ceil) << c.seconds;
  }
  // A frame at 24000/1001 lasts 29,429,400 flicks, so a time one flick later must fall back to
  // that start.
  EXPECT_EQ(floor_to_frame(Time{29'429'401}, FrameRate{24000, 1001}).flicks, 29'429'400);
}

TEST(TimeText, FieldReaders) {
  // One object holds good, bad, null and wrongly typed fields; "missing" and "gone" are left out
  // on purpose for the absent-key cases.
  const Json value = *corvelin::parse(
      R"({"n":83.5,"t":"01:23.500","bad":" 1:75","flag":true,"tiny":0.000010416666666666667,"huge":1e300,)"
      R"("list":[1,"00:02",null],"notlist":"3","times":[1,"2.5"],"ref":12,"refs":"abc","frac":1.5,"nul":null})");
  const Obj o = *Obj::of(value);
  // Flattens the three outcomes to one string: the error with its path, the count of flicks, or
  // "none" for a field without a time.
  const auto flicks = [](const Result<std::optional<Time>, DecodeError>& r) -> std::string {
    if (!r) return r.error().to_string();
    return *r ? std::to_string((*r)->flicks) : "none";
  };
  // The number and the text form of 83.5 s must give the same flicks: 83.5 times 705,600,000.
  EXPECT_EQ(flicks(decode_time(o, "n")), "58917600000");
  EXPECT_EQ(flicks(decode_time(o, "t")), "58917600000");
  EXPECT_EQ(flicks(decode_time(o, "tiny")), "14700");
  EXPECT_EQ(flicks(decode_time(o, "missing")), "none");
  EXPECT_EQ(flicks(decode_time(o, "nul")), "none");
  // The leading space is still in the quoted text, although parse trims it before reading.
  EXPECT_EQ(flicks(decode_time(o, "bad")), "bad: \" 1:75\" isn't a time. Use seconds (83.5) or mm:ss.mmm (01:23.500).");
  EXPECT_EQ(flicks(decode_time(o, "flag")), "flag: expected a string");
  // Only the start is compared, so the test does not depend on how the number 1e300 is spelled in
  // the message.
  EXPECT_TRUE(flicks(decode_time(o, "huge")).starts_with("huge: \"")) << flicks(decode_time(o, "huge"));
  // A null field means no time, but a null inside a list is an error, reported at its index.
  EXPECT_EQ(decode_times(o, "list").error().to_string(), "list.[2]: expected a string");
  EXPECT_EQ(decode_times(o, "notlist").error().to_string(), "notlist: expected an array");
  EXPECT_EQ(decode_times(o, "times")->value(), (std::vector<Time>{Time{kSecond}, Time{5 * kSecond / 2}}));
  EXPECT_EQ(decode_seconds(o, "n")->value(), 83.5);
  EXPECT_EQ(decode_reference(o, "ref").value_or(""), "12");
  EXPECT_EQ(decode_reference(o, "refs").value_or(""), "abc");
  // 1.5 is not an integer, so it is treated as a wrongly typed text and not shortened to "1".
  EXPECT_EQ(decode_reference(o, "frac").error().message, "expected a string");
  // Unlike decode_time, a reference is required, so null and a missing key fail, each with its own
  // message.
  EXPECT_EQ(decode_reference(o, "nul").error().message, "null for key \"nul\"");
  EXPECT_EQ(decode_reference(o, "gone").error().message, "no value for key \"gone\"");
}

}  // namespace
}  // namespace corvelin::time_text
