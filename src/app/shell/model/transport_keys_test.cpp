#include "app/shell/model/transport_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvelin::app::transport_keys {
namespace {

Time seconds(double s) { return Time{static_cast<std::int64_t>(s * 705'600'000)}; }

TEST(Timecode, FramesInSecondsOfTheWholeRate) {
  struct Case {
    Time time;
    FrameRate rate;
    std::string text;
  };
  const std::vector<Case> cases = {
      {seconds(3600), {30, 1}, "1:00:00:00"},
      {seconds(61.5), {25, 1}, "01:01:12"},
      {seconds(-2), {30, 1}, "00:00:00"},
      // Counted at 29.97 a second, grouped in seconds of 30 frames.
      {seconds(10), {30000, 1001}, "00:09:29"},
      // A time exactly on a frame is that frame, not the one before.
      {seconds(1.0 / 3), {30, 1}, "00:00:10"},
      {seconds(36000 + 59 * 60 + 59), {24, 1}, "10:59:59:00"},
      // Rates that are no positive number count nothing.
      {seconds(5), {30, 0}, "00:00:00"},
      {seconds(5), {-30, 1}, "00:00:00"},
      {Time{INT64_MAX}, {1000, 1}, "3631020:06:27:832"},
  };
  for (const Case& c : cases) EXPECT_EQ(timecode(c.time, c.rate), c.text) << c.time.flicks;
}

}  // namespace
}  // namespace corvelin::app::transport_keys
