/*
 * Tables that pin the number texts at the values where their form changes: unit boundaries,
 * rounding edges, the hour mark and the limits of the number types. Failures print the input
 * value.
 */
#include "app/export_model/number_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>

namespace corvelin::app::exporting {
namespace {

TEST(ExportNumberTexts, SizesAtEachUnitsBoundary) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {std::numeric_limits<std::int64_t>::min(), "under 1 MB"},
      {-5, "under 1 MB"},
      {0, "under 1 MB"},
      {999'999, "under 1 MB"},
      {1'000'000, "1 MB"},
      {5'400'000, "5 MB"},
      {999'400'000, "999 MB"},
      {999'999'999, "1000 MB"},  // still below 1,000 MB, so megabytes, rounded
      {1'000'000'000, "1.0 GB"},
      {1'500'000'000, "1.5 GB"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036.9 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(byte_text(bytes), text) << bytes;
}

// -23.04 is not whole, so it keeps a decimal even though that rounds to zero. Negative zero counts
// as whole and keeps its sign.
TEST(ExportNumberTexts, LoudnessWritesWholeTargetsWithoutDecimalsAndATrueMinus) {
  const std::pair<double, const char*> cases[] = {
      {-14.0, "\u221214"}, {-16.5, "\u221216.5"}, {-23.04, "\u221223.0"}, {6.0, "6"}, {-0.0, "\u22120"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(lufs(value), text) << value;
}

// 59.996 is 0.004 from 60 and loses its decimals; 59.994 is 0.006 away and keeps them.
TEST(ExportNumberTexts, FrameRatesNearAWholeNumberLoseTheirDecimals) {
  const std::pair<double, const char*> cases[] = {
      {30.0, "30"},      {30.0001, "30"}, {29.97, "29.97"}, {23.976, "23.98"},
      {59.994, "59.99"}, {59.996, "60"},  {24.01, "24.01"}, {0.0, "0"},
  };
  for (const auto& [fps, text] : cases) EXPECT_EQ(fps_text(fps), text) << fps;
}

// The columns differ at 59.5 and 3599.5: clock_text rounds up, while the chapter column gets the
// seconds already truncated by the cast.
TEST(ExportNumberTexts, ClockTimesRoundToWholeSecondsAndShowHoursFromAnHourOn) {
  const std::tuple<double, const char*, const char*> cases[] = {
      // seconds, clock_text, chapter_time of the whole seconds
      {0, "0:00", "00:00"},
      {-3, "0:00", "00:00"},
      {59.4, "0:59", "00:59"},
      {59.5, "1:00", "00:59"},
      {65, "1:05", "01:05"},
      {3599.4, "59:59", "59:59"},
      {3599.5, "1:00:00", "59:59"},
      {3725, "1:02:05", "1:02:05"},
      {36000, "10:00:00", "10:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00", "00:00"},
  };
  for (const auto& [seconds, clock, chapter] : cases) {
    // Only NaN differs from itself. It is replaced by 0 here because casting it to an integer is
    // undefined.
    EXPECT_EQ(clock_text(seconds), clock) << seconds;
    EXPECT_EQ(chapter_time(static_cast<std::int64_t>(seconds == seconds ? seconds : 0)), chapter) << seconds;
  }
  // 1e300 saturates at the largest 64-bit integer, 9223372036854775807 seconds, which leaves 1807
  // seconds after the whole hours: 30:07.
  EXPECT_EQ(clock_text(1e300), "2562047788015215:30:07");
}

// Two minus signs become "--16", which does not parse; "\xE2\x88" is U+2212 without its last byte,
// so it is not replaced and fails too.
TEST(ExportNumberTexts, TypedNumbersReadWithEitherMinusAndNothingAround) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"\u221216", -16.0},
      {" -16.5\n", -16.5},
      {"-5", -5.0},
      {"14", 14.0},
      {"\u2212", std::nullopt},
      {"", std::nullopt},
      {"-1 6", std::nullopt},
      {"16 LUFS", std::nullopt},
      {"\u2212\u221216", std::nullopt},
      {"\xE2\x88", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(read_number(text), value) << text;
}

}  // namespace
}  // namespace corvelin::app::exporting
