#include "media/sound/decode/frame_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace corvelin::av::audio::portable {
namespace {

TEST(FramesAtRate, ConvertsRoundingHalvesAwayFromZeroAndSaturating) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t time;
    std::int64_t timescale;
    double rate;
    std::int64_t want;
  };
  const std::vector<Case> cases = {
      {1234, 0, 48'000, 1234},        // no timescale: the time itself
      {1234, -5, 48'000, 1234},       //
      {1234, 44'100, 44'100, 1234},   // same scale
      {600, 600, 48'000, 48'000},     // one second
      {1, 2, 3, 2},                   // 1.5 rounds up
      {-1, 2, 3, -2},                 // -1.5 rounds away from zero
      {1, 3, 4, 1},                   // 1.33
      {2, 3, 4, 3},                   // 2.67
      {kMax, 1, 48'000, kMax},        // saturates
      {-kMax, 1, 48'000, -kMax - 1},  //
      {3, 4, 44'100.5, 33'075},       // fractional rate: 33075.375
      {1000, 1000, std::nan(""), 0},  // a rate that is no number gives 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frames_at_rate(c.time, c.timescale, c.rate), c.want)
        << c.time << " in " << c.timescale << " at " << c.rate;
  }
}

TEST(FramesOfFlicks, FloorForTheFirstFrameCeilForTheEnd) {
  constexpr std::int64_t F = 705'600'000;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t rate;
    std::int64_t flicks;
    std::int64_t first;
    std::int64_t end;
  };
  const std::vector<Case> cases = {
      {48'000, 0, 0, 0},
      {48'000, F / 100, 480, 480},                // on a frame
      {48'000, F / 100 + 1, 480, 481},            // just after it
      {44'100, -1, -1, 0},                        // before 0: floor goes down, ceil up to 0
      {44'100, -F, -44'100, -44'100},             //
      {std::int64_t{1} << 40, kMax, kMax, kMax},  // 128-bit product, saturated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_frame_at(c.rate, c.flicks), c.first) << c.flicks << " at " << c.rate;
    EXPECT_EQ(end_frame_at(c.rate, c.flicks), c.end) << c.flicks << " at " << c.rate;
  }
}

}  // namespace
}  // namespace corvelin::av::audio::portable
