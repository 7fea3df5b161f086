#include "record/voice/voice_audio_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvelin::voice {
namespace {

TEST(VoiceAudioProcessor, StereoAt48kGivesOneChunkAndARateSwitchKeepsTheClock) {
  VoiceAudioProcessor processor;
  // Left 0.5, right -0.1: the mono mix is 0.2 throughout.
  std::vector<float> stereo;
  for (int i = 0; i < 1920; ++i) stereo.insert(stereo.end(), {0.5f, -0.1f});
  const auto first = processor.ingest_interleaved(stereo, 2, 48000);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].samples.size(), 640u);
  EXPECT_EQ(first[0].start, 0.0);
  EXPECT_NEAR(first[0].rms, 0.2f, 1e-6);
  for (const float s : first[0].samples) ASSERT_NEAR(s, 0.2f, 1e-6);

  // 40 ms at 44.1 kHz: resampling starts afresh at the new rate, the chunk times go on.
  const std::vector<float> mono(1764, 0.25f);
  const auto second = processor.ingest(mono, 44100);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_DOUBLE_EQ(second[0].start, 0.04);
  EXPECT_NEAR(second[0].rms, 0.25f, 1e-6);
  for (const float s : second[0].samples) ASSERT_NEAR(s, 0.25f, 1e-6);
}

TEST(VoiceAudioProcessor, LoudnessOfASine) {
  VoiceAudioProcessor processor;
  // 400 Hz at 16 kHz: a chunk holds exactly 16 periods.
  std::vector<float> sine(16001);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 400 * static_cast<double>(i) / 16000));
  const auto chunks = processor.ingest(sine, 16000);
  ASSERT_EQ(chunks.size(), 25u);
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    EXPECT_NEAR(chunks[k].rms, 0.5 / std::sqrt(2.0), 1e-4);
    EXPECT_DOUBLE_EQ(chunks[k].start, 0.04 * static_cast<double>(k));
  }
}

TEST(VoiceAudioProcessor, OddInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Unusable rates change nothing: the pending input of the good call still completes a chunk.
  VoiceAudioProcessor processor;
  EXPECT_TRUE(processor.ingest(std::vector<float>(500, 0.1f), 16000).empty());
  for (const double rate : {0.0, -16000.0, std::nan(""), 1.0})
    EXPECT_TRUE(processor.ingest(std::vector<float>(700, 1), rate).empty());
  EXPECT_TRUE(processor.ingest({}, 16000).empty());
  const auto chunks = processor.ingest(std::vector<float>(1000, 0.1f), 16000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_NEAR(chunks[1].rms, 0.1f, 1e-6);

  // A NaN sample makes the chunk's loudness NaN, which never counts as speech.
  VoiceAudioProcessor noisy;
  std::vector<float> with_nan(641, 0.5f);
  with_nan[10] = nan;
  const auto bad = noisy.ingest(with_nan, 16000);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_FALSE(bad[0].rms >= 0.008f);

  // Channel counts of 0 and 1 are mono; 7 channels drop a trailing partial frame; a huge rate decimates.
  struct Case {
    std::size_t samples;
    int channels;
    double rate;
    std::size_t chunks;
  };
  const Case cases[] = {{641, 0, 16000, 1},     {641, 1, 16000, 1},      {641 * 7 + 3, 7, 16000, 1},
                        {640 * 7, 7, 16000, 0}, {2 * 1921, 2, 48000, 1}, {1'000'000, 1, 1e9, 0}};
  for (const Case& c : cases) {
    VoiceAudioProcessor p;
    EXPECT_EQ(p.ingest_interleaved(std::vector<float>(c.samples, 0.3f), c.channels, c.rate).size(), c.chunks)
        << c.channels << " " << c.samples;
  }
}

}  // namespace
}  // namespace corvelin::voice
