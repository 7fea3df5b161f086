#include "media/speech/speech_energy.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using av::audio::AudioChunk;
using av::audio::AudioError;
using av::audio::AudioStream;
using av::audio::EndOfStream;
using av::audio::MediaTime;
using av::audio::ReadRequest;
using av::audio::SoundBackend;
using av::audio::SoundFileFacts;
using av::audio::StreamItem;

std::vector<float> tone(double frequency, double rate, std::size_t count, double amplitude = 0.5) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  return samples;
}

TEST(SpeechEnergy, LevelsEveryTenMillisecondsWholeAndAboveFourKilohertz) {
  // 10.5 frames of a 1 kHz tone and of a 6 kHz tone at 0.5: -9.03 dB whole; above 4 kHz the low tone is all but
  // gone while the high one loses little to the two passes.
  const double sine_db = 20 * std::log10(0.5 / std::numbers::sqrt2);
  for (const double rate : {8'000.0, 32'000.0, 48'000.0}) {
    const auto hop = static_cast<std::size_t>(rate / 100);
    for (const double frequency : {1'000.0, 6'000.0}) {
      if (frequency * 2 >= rate) continue;
      const SpeechEnergy energy = SpeechEnergy::from_samples(tone(frequency, rate, 10 * hop + hop / 2), rate, 2.5);
      const std::string what = std::to_string(rate) + " Hz, tone " + std::to_string(frequency);
      EXPECT_EQ(energy.start, 2.5);
      ASSERT_EQ(energy.levels.size(), 10u) << what;  // the partial last frame is left out
      ASSERT_EQ(energy.high_levels.size(), 10u) << what;
      for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(energy.levels[i], sine_db, 0.05) << what;
      // Past the filters' first frame of settling.
      for (std::size_t i = 1; i < 10; ++i) {
        if (rate == 8'000)
          EXPECT_EQ(energy.high_levels[i], -120.0f) << what;
        else if (frequency < 4'000)
          EXPECT_LT(energy.high_levels[i], sine_db - 40) << what;
        else
          EXPECT_NEAR(energy.high_levels[i], sine_db - 1.6, 0.5) << what;
      }
    }
  }
}

TEST(SpeechEnergy, SilenceShortSoundAndOddSamples) {
  const SpeechEnergy silent = SpeechEnergy::from_samples(std::vector<float>(960, 0.0f), 48'000, 0);
  EXPECT_EQ(silent.levels, std::vector<float>(2, -120.0f));
  EXPECT_EQ(silent.high_levels, std::vector<float>(2, -120.0f));
  // Shorter than one frame: nothing at all, at either kind of rate.
  for (const double rate : {8'000.0, 48'000.0}) {
    const SpeechEnergy short_sound = SpeechEnergy::from_samples(tone(1000, rate, 50), rate, 0);
    EXPECT_TRUE(short_sound.levels.empty()) << rate;
    EXPECT_TRUE(short_sound.high_levels.empty()) << rate;
  }
  // A sample that is not a number makes its frame -120, not a level that is not a number.
  std::vector<float> odd = tone(1000, 8'000, 160);
  odd[5] = std::numeric_limits<float>::quiet_NaN();
  const SpeechEnergy marked = SpeechEnergy::from_samples(odd, 8'000, 0);
  ASSERT_EQ(marked.levels.size(), 2u);
  EXPECT_EQ(marked.levels[0], -120.0f);
  EXPECT_NEAR(marked.levels[1], -9.03, 0.05);
  // Rates that are no rate still frame every sample on its own.
  EXPECT_EQ(SpeechEnergy::from_samples(std::vector<float>(3, 1.0f), 0, 0).levels, std::vector<float>(3, 0.0f));
  EXPECT_EQ(SpeechEnergy::from_samples(std::vector<float>(3, 1.0f), std::nan(""), 0).levels.size(), 3u);
}

struct Opened {
  int count = 0;
  ReadRequest request;
};

// A back end over scripted chunks of 32 kHz mono that notes what it was asked for.
SoundBackend scripted(std::shared_ptr<Opened> opened, std::vector<StreamItem> items,
                      std::optional<AudioError> refusal = std::nullopt) {
  return SoundBackend{[opened, refusal](const std::filesystem::path&) -> Result<SoundFileFacts, AudioError> {
                        ++opened->count;
                        if (refusal) return unexpected(*refusal);
                        return SoundFileFacts{48'000.0, 2u, 3.0};
                      },
                      [opened, items](const std::filesystem::path&,
                                      const ReadRequest& request) -> Result<std::unique_ptr<AudioStream>, AudioError> {
                        opened->request = request;
                        struct Stream final : AudioStream {
                          std::vector<StreamItem> items;
                          std::size_t at = 0;
                          StreamItem next() override {
                            return at < items.size() ? items[at++] : StreamItem{EndOfStream{}};
                          }
                          void cancel() override { at = items.size(); }
                        };
                        auto stream = std::make_unique<Stream>();
                        stream->items = items;
                        return std::unique_ptr<AudioStream>(std::move(stream));
                      }};
}

// `seconds` of a constant 0.5 at `at` seconds (microsecond time stamps), or without a time.
StreamItem chunk(double at, double seconds, bool timed = true) {
  const auto count = static_cast<std::size_t>(std::lround(seconds * 32'000));
  return AudioChunk{std::vector<float>(count, 0.5f), MediaTime{std::llround(at * 1e6), 1'000'000, timed}, count};
}

const float kHalf = static_cast<float>(20 * std::log10(0.5));

TEST(SpeechEnergy, ReadOpensTheRangeAt32KilohertzMonoAndPlacesChunksByTime) {
  auto opened = std::make_shared<Opened>();
  // Range 1 s to 2 s: a chunk straddling the start, a gap, a chunk without a time (at the start), one that runs
  // past the end, and one entirely after it.
  const std::vector<StreamItem> items = {chunk(0.95, 0.1), chunk(1.3, 0.1), chunk(0, 0.02, false), chunk(1.95, 0.2),
                                         chunk(2.5, 0.1)};
  const auto energy = SpeechEnergy::read("/clip.mov", 1.0, 2.0, scripted(opened, items));
  ASSERT_TRUE(energy.has_value()) << energy.error().text();
  EXPECT_EQ(opened->count, 1);
  EXPECT_EQ(opened->request.sample_rate, 32'000.0);
  EXPECT_EQ(opened->request.channels, 1u);
  ASSERT_TRUE(opened->request.range.has_value());
  EXPECT_EQ(opened->request.range->start, Time::from_seconds(1.0));
  EXPECT_EQ(opened->request.range->duration, Time::from_seconds(1.0));

  EXPECT_EQ(energy->start, 1.0);
  ASSERT_EQ(energy->levels.size(), 100u);  // up to the end of the range
  for (std::size_t i = 0; i < 100; ++i) {
    const bool sound = i < 5 || (i >= 30 && i < 40) || i >= 95;
    if (sound)
      EXPECT_NEAR(energy->levels[i], kHalf, 0.01) << i;
    else
      EXPECT_EQ(energy->levels[i], -120.0f) << i;
  }
  EXPECT_EQ(energy->high_levels.size(), 100u);
}

TEST(SpeechEnergy, ReadMeasuresOnlyWhatArrivedSoAFarEndCostsNothing) {
  // A range of eleven days over half a second of sound: the buffer is what arrived, not the range.
  auto opened = std::make_shared<Opened>();
  const auto energy = SpeechEnergy::read("/clip.mov", 0, 1e6, scripted(opened, {chunk(0, 0.25), chunk(0.25, 0.25)}));
  ASSERT_TRUE(energy.has_value());
  EXPECT_EQ(energy->levels.size(), 50u);
  EXPECT_EQ(energy->high_levels.size(), 50u);
  // A negative start counts from 0.
  const auto early = SpeechEnergy::read("/clip.mov", -3, 0.1, scripted(opened, {chunk(0, 0.25)}));
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->start, 0.0);
  EXPECT_EQ(early->levels.size(), 10u);
}

TEST(SpeechEnergy, EmptyReversedAndNonFiniteRangesOpenNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double start, end, stored_start;
  };
  for (const Case& c : std::vector<Case>{
           {1, 1, 1}, {2, 1, 2}, {-5, -1, 0}, {0, nan, 0}, {nan, 3, 0}, {0, inf, 0}, {-inf, 3, 0}, {inf, inf, inf}}) {
    auto opened = std::make_shared<Opened>();
    const auto energy = SpeechEnergy::read("/missing.mov", c.start, c.end, scripted(opened, {chunk(0, 1)}));
    ASSERT_TRUE(energy.has_value()) << c.start << " " << c.end;
    EXPECT_EQ(opened->count, 0) << c.start << " " << c.end;
    EXPECT_TRUE(energy->levels.empty());
    EXPECT_TRUE(energy->high_levels.empty());
    EXPECT_EQ(energy->start, c.stored_start) << c.start << " " << c.end;
  }
}

TEST(SpeechEnergy, ReadPassesTheReadersErrorsOn) {
  auto opened = std::make_shared<Opened>();
  const auto no_sound =
      SpeechEnergy::read("/films/still.mov", 0, 1, scripted(opened, {}, AudioError{AudioError::NoAudio{}}));
  ASSERT_FALSE(no_sound.has_value());
  EXPECT_EQ(no_sound.error(), MediaError::not_applicable("still.mov has no audio"));

  const auto broken = SpeechEnergy::read("/films/a.mov", 0, 1,
                                         scripted(opened, {chunk(0, 0.1), StreamItem{std::string("bad packet")}}));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), MediaError::failed("Audio decoding failed: bad packet"));
}

TEST(SpeechEnergy, ReadOfAMissingFileFails) {
  // Through the usual back ends: the reader's sentence rather than levels.
  const auto missing = SpeechEnergy::read("/nonexistent/folder/take.wav", 0, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().text().empty());
}

}  // namespace
}  // namespace corvelin
