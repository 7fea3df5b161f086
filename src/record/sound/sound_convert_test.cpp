#include "record/sound/sound_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace corvelin::record::sound {
namespace {

Time ms(std::int64_t n) { return Time{n * Time::per_millisecond}; }

std::vector<float> ramp(std::size_t count, float step = 0.001f) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(i) * step;
  return out;
}

std::size_t frames_of(const std::vector<SoundChunk>& chunks) {
  std::size_t frames = 0;
  for (const auto& chunk : chunks) frames += chunk.samples.size() / 2;
  return frames;
}

TEST(Downmix, EachLayoutFoldsToLeftAndRight) {
  constexpr float k = 0.70710677f;
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    unsigned channels;
    float left;
    float right;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 1, 1},
      {2, 1, 2},
      {3, 1 + k * 3, 2 + k * 3},
      {4, 1 + k * 3, 2 + k * 4},
      {5, 1 + k * (3 + 4), 2 + k * (3 + 5)},
      {6, 1 + k * (3 + 5), 2 + k * (3 + 6)},
      {7, (1 + k * (3 + 5)) + k * k * 7, (2 + k * (3 + 6)) + k * k * 7},
      {8, 1 + k * (3 + 5 + 7), 2 + k * (3 + 6 + 8)},
      {9, 1, 2},
  };
  for (const Case& c : cases) {
    const auto [left, right] = downmix_frame(x, c.channels);
    EXPECT_EQ(left, c.left) << c.channels;
    EXPECT_EQ(right, c.right) << c.channels;
  }
  // The low-frequency channel of a six-channel frame is not heard.
  EXPECT_EQ(downmix(std::vector<float>{1, 1, 0, 9, 0, 0}, 6), (std::vector<float>{1, 1}));
  // Whole frames only; a channel count of 0 counts as 1.
  EXPECT_EQ(downmix(std::vector<float>{1, 2, 3, 4, 5}, 3), (std::vector<float>{1 + k * 3, 2 + k * 3}));
  EXPECT_EQ(downmix(std::vector<float>{7}, 0), (std::vector<float>{7, 7}));
}

TEST(SoundConverter, At48kHzBuffersPassWithTheirOwnTimes) {
  SoundConverter stereo(48'000, 2);
  const std::vector<float> buffer = ramp(960);
  EXPECT_EQ(stereo.push(buffer, ms(1000)), (std::vector<SoundChunk>{{buffer, ms(1000)}}));
  // 10 ms later and 10 ms long: no jump. 50 ms later than expected: a flush first (nothing is held at 48 kHz)
  // and the buffer keeps its own time.
  EXPECT_EQ(stereo.push(buffer, ms(1010)), (std::vector<SoundChunk>{{buffer, ms(1010)}}));
  EXPECT_EQ(stereo.push(buffer, ms(1070)), (std::vector<SoundChunk>{{buffer, ms(1070)}}));
  EXPECT_TRUE(stereo.flush().empty());

  SoundConverter mono(48'000, 1);
  EXPECT_EQ(mono.push(std::vector<float>{0.5f, -0.25f}, ms(3)),
            (std::vector<SoundChunk>{{{0.5f, 0.5f, -0.25f, -0.25f}, ms(3)}}));
}

TEST(SoundConverter, At44100HzTheFilterHoldsBackItsWindowUntilAFlush) {
  SoundConverter converter(44'100, 1);
  const Time t = ms(5000);
  const auto first = converter.push(ramp(441), t);
  ASSERT_EQ(first.size(), 1u);
  // Output frame 462 is the last whose input window ends within the 441 frames.
  EXPECT_EQ(first[0].samples.size(), 463u * 2);
  EXPECT_EQ(first[0].time, t);
  const auto rest = converter.flush();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].samples.size(), 17u * 2);  // 480 in all: 441 × 48000 / 44100
  EXPECT_EQ(rest[0].time, t + Time{463 * Time::per_sample_48k});
  // After the flush the converter counts from 0 again, from the new buffer's own time.
  const auto again = converter.push(ramp(441), ms(9000));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].samples.size(), 463u * 2);
  EXPECT_EQ(again[0].time, ms(9000));
}

TEST(SoundConverter, AJumpFlushesWhatWasHeldBeforeTheNewSound) {
  SoundConverter converter(44'100, 2);
  converter.push(ramp(882), ms(0));                       // 10 ms
  const auto chunks = converter.push(ramp(882), ms(60));  // 50 ms late
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].samples.size(), 17u * 2);
  EXPECT_EQ(chunks[0].time, Time{463 * Time::per_sample_48k});
  EXPECT_EQ(chunks[1].time, ms(60));
}

// A long sine in buffers of a device's size: the pitch survives the conversion, the chunk times follow each
// other without holes or overlaps, and the frame count is the rate ratio's.
TEST(SoundConverter, ALongSineKeepsItsPitchCountAndTimes) {
  for (const std::uint32_t rate : {44'100u, 96'000u}) {
    SCOPED_TRACE(rate);
    SoundConverter converter(rate, 1);
    constexpr double kHz = 997;
    const std::size_t buffer = rate == 44'100 ? 512 : 1000;
    const std::size_t total = (rate * 5 / buffer) * buffer;
    std::vector<SoundChunk> chunks;
    for (std::size_t at = 0; at < total; at += buffer) {
      std::vector<float> samples(buffer);
      for (std::size_t i = 0; i < buffer; ++i)
        samples[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kHz * static_cast<double>(at + i) / rate));
      const Time time = Time::from_seconds(static_cast<double>(at) / rate);
      for (auto& chunk : converter.push(samples, time)) chunks.push_back(std::move(chunk));
    }
    for (auto& chunk : converter.flush()) chunks.push_back(std::move(chunk));

    const double expected_frames = static_cast<double>(total) * 48'000 / rate;
    EXPECT_NEAR(static_cast<double>(frames_of(chunks)), expected_frames, 1.0);
    for (std::size_t i = 1; i < chunks.size(); ++i) {
      const Time end =
          chunks[i - 1].time + Time{static_cast<std::int64_t>(chunks[i - 1].samples.size() / 2) * Time::per_sample_48k};
      EXPECT_LE(std::llabs((chunks[i].time - end).flicks), Time::per_sample_48k) << i;
    }

    std::vector<float> left;
    for (const auto& chunk : chunks)
      for (std::size_t i = 0; i < chunk.samples.size(); i += 2) left.push_back(chunk.samples[i]);
    // Rising zero crossings between 1 s and 4 s, placed between samples.
    std::vector<double> crossings;
    for (std::size_t i = 48'000; i + 1 < 192'000; ++i)
      if (left[i] < 0 && left[i + 1] >= 0)
        crossings.push_back(static_cast<double>(i) + left[i] / (left[i] - left[i + 1]));
    ASSERT_GT(crossings.size(), 100u);
    const double hz = static_cast<double>(crossings.size() - 1) / ((crossings.back() - crossings.front()) / 48'000);
    EXPECT_NEAR(hz, kHz, 0.01);
    // Both channels of a mono input are the same.
    EXPECT_EQ(chunks[3].samples[10], chunks[3].samples[11]);
  }
}

}  // namespace
}  // namespace corvelin::record::sound
