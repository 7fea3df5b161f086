#include "record/sound/grid_mix.h"

#include <gtest/gtest.h>

namespace corvelin::record::sound {
namespace {

constexpr double kFrame = 1.0 / 48'000;

Time at_frame(std::int64_t frame) { return Time{frame * Time::per_sample_48k}; }

TEST(GridMix, AStreamsFragmentsFollowEachOtherThroughItsJitter) {
  GridMix mix(2'400);
  const std::vector<float> fragment(960, 0.5f);  // 480 frames
  const double jitter[] = {0, 0.013, -0.009, 0.019, -0.015};
  std::vector<SoundChunk> out;
  for (int i = 0; i < 5; ++i) {
    mix.add(1, fragment, 10.0 + i * 0.01 + jitter[i]);
    for (auto& chunk : mix.take()) out.push_back(std::move(chunk));  // one stream: out at once
  }
  ASSERT_EQ(out.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i].time, at_frame(480'000 + 480 * i)) << i;
  // Straying more than 20 ms starts the stream afresh at the measured time.
  mix.add(1, fragment, 10.05 + 0.025);
  const auto moved = mix.take();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].time, at_frame(482'400 + 1'200));
}

TEST(GridMix, StreamsAreSummedOnceEachHadItsChance) {
  GridMix mix(100);
  mix.add(1, std::vector<float>(400, 0.25f), 1.0);                // frames 48000..48200
  mix.add(2, std::vector<float>(200, 0.5f), 1.0 + 100 * kFrame);  // frames 48100..48200
  // Two streams: frames go out only 100 frames behind the newest.
  auto out = mix.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, at_frame(48'000));
  EXPECT_EQ(out[0].samples, std::vector<float>(200, 0.25f));
  out = mix.drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, at_frame(48'100));
  EXPECT_EQ(out[0].samples, std::vector<float>(200, 0.75f));
}

TEST(GridMix, UncoveredStretchesAndLateFramesStayOut) {
  GridMix mix(0);
  mix.add(1, std::vector<float>(20, 1.0f), 2.0);                // frames 96000..96010
  mix.add(2, std::vector<float>(20, 1.0f), 2.0 + 30 * kFrame);  // 96030..96040
  auto out = mix.take();
  ASSERT_EQ(out.size(), 2u);  // the hole between them is left to the take
  EXPECT_EQ(out[1].time, at_frame(96'030));
  // Frames before what already went out are dropped; the rest is laid.
  mix.add(3, std::vector<float>(40, 1.0f), 2.0 + 20 * kFrame);  // 96020..96040: all gone out
  mix.add(3, std::vector<float>(40, 1.0f), 2.0 + 40 * kFrame);  // 96040..96060
  out = mix.drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, at_frame(96'040));
  EXPECT_EQ(out[0].samples.size(), 40u);
}

TEST(GridMix, ALongSilenceLetsThePendingSoundGo) {
  GridMix mix(2'400);
  mix.add(1, std::vector<float>(960, 0.5f), 1.0);
  mix.add(2, std::vector<float>(960, 0.5f), 1.0);
  EXPECT_TRUE(mix.take().empty());                  // held for the other stream
  mix.add(1, std::vector<float>(960, 0.5f), 61.0);  // a minute later
  const auto out = mix.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, at_frame(48'000));
  EXPECT_EQ(out[0].samples, std::vector<float>(960, 1.0f));
  mix.remove(2);
  EXPECT_EQ(mix.take().size(), 1u);  // one stream left: out at once
}

}  // namespace
}  // namespace corvelin::record::sound
