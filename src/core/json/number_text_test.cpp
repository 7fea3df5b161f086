#include "core/json/number_text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr std::int64_t kSecond = 705'600'000;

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

}  // namespace
}  // namespace corvelin
