#include "media/sound/mix/mix_stream.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/files/project_folder.h"
#include "core/files/testing/scratch_home.h"
#include "core/testing/checkout.h"
#include "media/sound/files/create_file.h"
#include "media/sound/stretch/stretch.h"
#include "media/sound/testing/sound_file_test_support.h"

namespace corvelin::av::audio::mix {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t P = kFlicksPerFrame;  // one mix frame
const fs::path kMedia = checkout::testdata() / "media";

float ramp(std::int64_t frame) { return static_cast<float>(frame % 4096) / 8192.0f + 0.125f; }

// Every track hears everything at unity gain.
const render::TrackGain kUnity{{{-1.0, 1e6, 1.0, 1.0f, 1.0f}}};

TrackEdit insert(const fs::path& path, std::int64_t source_frame, std::int64_t frames, std::int64_t at_frame) {
  return {TrackEdit::Insert{path.string(), Time{source_frame * P}, Time{frames * P}, Time{at_frame * P}}};
}

struct Block {
  std::vector<float> samples;
  MediaTime time;
  std::uint64_t frames = 0;
};

class MixStreams : public ::testing::Test {
 protected:
  // A 48 kHz stereo float WAV: left is `left(frame)`, right its negative.
  fs::path wav(const std::string& name, std::int64_t frames, const std::function<float(std::int64_t)>& left = ramp) {
    const fs::path path = scratch_.root() / name;
    auto file = create_file(path, FileSampleFormat::Float32, 2, 48000);
    EXPECT_TRUE(file);
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::int64_t k = 0; k < frames; ++k) {
      samples[static_cast<std::size_t>(2 * k)] = left(k);
      samples[static_cast<std::size_t>(2 * k + 1)] = -left(k);
    }
    EXPECT_TRUE(file.value()->write(samples));
    EXPECT_TRUE(file.value()->finish());
    return path;
  }

  static std::unique_ptr<AudioStream> opened(const std::vector<MixTrack>& tracks, std::int64_t start = 0,
                                             std::int64_t duration = 1'000'000) {
    auto stream = open(tracks, Time{start * P}, Time{duration * P});
    EXPECT_TRUE(stream) << stream.error();
    return stream ? std::move(stream).value() : nullptr;
  }

  static std::vector<Block> blocks(AudioStream& stream) {
    std::vector<Block> all;
    while (true) {
      StreamItem item = stream.next();
      if (auto* chunk = std::get_if<AudioChunk>(&item)) {
        all.push_back({std::move(chunk->samples), chunk->time, chunk->frames});
        continue;
      }
      EXPECT_TRUE(std::holds_alternative<EndOfStream>(item)) << std::get<std::string>(item);
      return all;
    }
  }

  ScratchHome scratch_{"mix-stream"};
};

TEST_F(MixStreams, BlocksFollowTheSegmentsAndTheirEdges) {
  const fs::path file = wav("ramp.wav", 20'000);
  // 10,000 frames of the file from its frame 1,000, placed at frame 100 after a gap.
  const auto stream = opened({MixTrack{{insert(file, 1'000, 10'000, 100)}, kUnity}});
  const std::vector<Block> got = blocks(*stream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].frames, 8'192u);
  EXPECT_EQ(got[0].time, (MediaTime{0, 48000, true}));
  EXPECT_EQ(got[1].frames, 10'100u - 8'192u);
  EXPECT_EQ(got[1].time, (MediaTime{8'192, 48000, true}));
  EXPECT_EQ(got[0].samples[2 * 99], 0.0f);
  EXPECT_EQ(got[0].samples[2 * 100], ramp(1'000));
  EXPECT_EQ(got[0].samples[2 * 100 + 1], -ramp(1'000));
  EXPECT_EQ(got[0].samples[2 * 8'191], ramp(1'000 + 8'091));
  EXPECT_EQ(got[1].samples[0], ramp(1'000 + 8'092));  // the block edge continues the same reader
  EXPECT_EQ(got[1].samples.back(), -ramp(1'000 + 9'999));

  // From frame 9,000, for 500 frames: a reader opened inside the segment.
  const auto late = opened({MixTrack{{insert(file, 1'000, 10'000, 100)}, kUnity}}, 9'000, 500);
  const std::vector<Block> part = blocks(*late);
  ASSERT_EQ(part.size(), 1u);
  EXPECT_EQ(part[0].frames, 500u);
  EXPECT_EQ(part[0].time.value, 9'000);
  EXPECT_EQ(part[0].samples[0], ramp(1'000 + 8'900));

  // A start beyond the composition ends at once.
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(opened({MixTrack{{insert(file, 0, 100, 0)}, kUnity}}, 200)->next()));
}

TEST_F(MixStreams, TracksSumPlainlyAndOneFileServesTwoReadings) {
  const fs::path file = wav("steady.wav", 4'000, [](std::int64_t) { return 0.75f; });
  const std::vector<MixTrack> tracks = {
      MixTrack{{insert(file, 0, 4'000, 0)}, kUnity},
      MixTrack{{insert(file, 1'000, 2'000, 500), insert(file, 0, 1'000, 0)}, kUnity},
  };
  const std::vector<Block> got = blocks(*opened(tracks));
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].frames, 4'000u);
  EXPECT_EQ(got[0].samples[0], 1.5f);  // above 1.0, unclamped
  EXPECT_EQ(got[0].samples[2 * 2'999 + 1], -1.5f);
  EXPECT_EQ(got[0].samples[2 * 3'500], 0.75f);  // the second track has ended
}

TEST_F(MixStreams, GainFollowsTheTrackAndSilencesOutsideIt) {
  const fs::path file = wav("steady.wav", 4'800, [](std::int64_t) { return 0.5f; });
  // A ramp from 0 to 1 over the first 50 ms, nothing after.
  const render::TrackGain fade{{{0.0, 0.05, 1.0, 0.0f, 1.0f}}};
  const std::vector<Block> got = blocks(*opened({MixTrack{{insert(file, 0, 4'800, 0)}, fade}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].samples[0], 0.0f);
  EXPECT_NEAR(got[0].samples[2 * 1'200], 0.25f, 1e-5);
  EXPECT_EQ(got[0].samples[2 * 3'000], 0.0f);
}

TEST_F(MixStreams, HalfFrameSegmentsAreNeverRead) {
  const fs::path heard = wav("heard.wav", 1'000);
  const fs::path unheard = wav("unheard.wav", 1'000);
  std::vector<MixTrack> tracks = {
      MixTrack{{insert(heard, 0, 1'000, 0)}, kUnity},
      MixTrack{{{TrackEdit::Insert{unheard.string(), Time{0}, Time{P / 2 - 1}, Time{0}}}}, kUnity}};
  const auto stream = opened(tracks);
  fs::remove(unheard);  // reading it now would fail
  EXPECT_EQ(blocks(*stream).size(), 1u);
}

TEST_F(MixStreams, OpeningAndReadingFailures) {
  const fs::path file = wav("ramp.wav", 1'000);
  const fs::path missing = scratch_.root() / "missing.wav";
  const fs::path silent = kMedia / "frame_index_h264.mp4";
  for (const fs::path& path : {missing, silent}) {
    const auto refused =
        open({MixTrack{{insert(file, 0, 10, 0), insert(path, 0, 10, 10)}, kUnity}}, Time{0}, Time{P * 100});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "No sound in " + project_folder::path_string(path));
  }

  // A file gone after opening fails each block until it is back; the block is not lost.
  const auto stream = opened({MixTrack{{insert(file, 0, 1'000, 0)}, kUnity}});
  const fs::path aside = scratch_.root() / "aside.wav";
  fs::rename(file, aside);
  for (int attempt = 0; attempt < 2; ++attempt) {
    StreamItem item = stream->next();
    ASSERT_TRUE(std::holds_alternative<std::string>(item));
    EXPECT_NE(std::get<std::string>(item), "");
  }
  fs::rename(aside, file);
  const std::vector<Block> got = blocks(*stream);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].time.value, 0);
  EXPECT_EQ(got[0].samples[2], ramp(1));

  EXPECT_EQ(open_error(AudioError{AudioError::NoAudio{}}), "the file has no sound");
  EXPECT_EQ(open_error(AudioError{AudioError::NotReadable{}}), "Can't read the sound");
  EXPECT_EQ(open_error(AudioError{AudioError::Undecodable{"odd"}}), "odd");
}

TEST_F(MixStreams, CancelEndsTheStream) {
  const auto stream = opened({MixTrack{{insert(wav("ramp.wav", 20'000), 0, 20'000, 0)}, kUnity}});
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(stream->next()));
  stream->cancel();
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(stream->next()));
}

TEST_F(MixStreams, ScaledReadingsStretchFromTheirOwnBeginning) {
  const fs::path tone = wav("tone.wav", 48'000, [](std::int64_t k) {
    return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * k / 48000.0));
  });
  // One second of tone made to last half a second, after a quarter second of another file.
  const std::vector<MixTrack> tracks = {
      MixTrack{{insert(tone, 0, 12'000, 0),
                insert(tone, 0, 48'000, 12'000),
                {TrackEdit::Scale{Time{12'000 * P}, Time{48'000 * P}, Time{24'000 * P}}}},
               kUnity}};
  const std::vector<Block> whole = blocks(*opened(tracks));
  std::vector<float> all;
  for (const Block& block : whole) all.insert(all.end(), block.samples.begin(), block.samples.end());
  ASSERT_EQ(all.size(), 2u * 36'000);
  double energy = 0;
  for (std::size_t k = 2 * 12'000; k < all.size(); k += 2) energy += all[k] * all[k];
  EXPECT_GT(energy / 24'000, 0.1);  // the stretched tone sounds (0.125 for a steady 0.5 sine)

  // Starting inside the scaled segment gives the same frames as the whole read there.
  const std::vector<Block> late = blocks(*opened(tracks, 30'000, 1'000));
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].samples, std::vector<float>(all.begin() + 2 * 30'000, all.begin() + 2 * 31'000));
}

// A mono or stereo 660 Hz tone at RMS 0.0884, played as recorded or scaled (the gain clock running at any
// speed): the mix is exactly as loud as the file, or as the stretcher makes its samples. Mono plays on both
// channels at its own level.
TEST_F(MixStreams, SoundKeepsItsLevelMonoOrStereoScaledOrNot) {
  constexpr std::int64_t kFrames = 48'000;
  const auto tone = [](std::int64_t k) {
    return 0.125f * static_cast<float>(std::sin(2 * std::numbers::pi * 660 * static_cast<double>(k) / 48000.0));
  };
  // The tone as the mix should hear it: the same on both channels.
  std::vector<float> input(2 * kFrames);
  for (std::int64_t k = 0; k < kFrames; ++k)
    input[static_cast<std::size_t>(2 * k)] = input[static_cast<std::size_t>(2 * k + 1)] = tone(k);
  const auto decibels = [](const std::vector<float>& samples) {
    double energy = 0;
    for (const float s : samples) energy += static_cast<double>(s) * s;
    return 10 * std::log10(energy / static_cast<double>(samples.size()));
  };
  for (const std::uint32_t channels : {1u, 2u}) {
    const fs::path file = scratch_.root() / fmt::format("tone{}.wav", channels);
    {
      auto writer = create_file(file, FileSampleFormat::Float32, channels, 48000);
      ASSERT_TRUE(writer) << writer.error();
      std::vector<float> samples;
      for (std::int64_t k = 0; k < kFrames; ++k) samples.insert(samples.end(), channels, tone(k));
      ASSERT_TRUE(writer.value()->write(samples));
      ASSERT_TRUE(writer.value()->finish());
    }
    for (const double ratio : {1.0, 1.5, 2.0, 0.5, 1.25, 0.8}) {
      const auto out_frames = static_cast<std::int64_t>(std::llround(ratio * kFrames));
      std::vector<float> expected = input;
      if (ratio != 1.0) {
        stretch::Stretch direct(2, kFrames, static_cast<std::uint64_t>(out_frames));
        direct.append(input);
        expected.clear();
        for (std::vector<float> got = direct.pull(); !got.empty(); got = direct.pull())
          expected.insert(expected.end(), got.begin(), got.end());
      }
      for (const double speed : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << channels << " channels, ratio " << ratio << ", gain speed " << speed);
        const render::TrackGain unity{{{-1.0, 1e6, speed, 1.0f, 1.0f}}};
        MixTrack track{{insert(file, 0, kFrames, 0)}, unity};
        if (ratio != 1.0) track.edits.push_back({TrackEdit::Scale{Time{0}, Time{kFrames * P}, Time{out_frames * P}}});
        std::vector<float> mixed;
        for (const Block& block : blocks(*opened({track})))
          mixed.insert(mixed.end(), block.samples.begin(), block.samples.end());
        ASSERT_EQ(mixed.size(), expected.size());
        EXPECT_NEAR(decibels(mixed), decibels(expected), 0.1);
        EXPECT_NEAR(decibels(expected), 20 * std::log10(0.125 / std::sqrt(2.0)), 0.1);
      }
    }
  }
}

// A 2 s mono 16-bit file of a 660 Hz tone at amplitude 0.125, its first second laid at 0 and scaled to play
// at each speed, heard through one unity gain piece over exactly the scaled range at that speed, as the
// sound assembly makes them. Away from the stretch's first and last window every stretch of 0.1 s keeps the
// tone's level on both channels, at every speed.
TEST_F(MixStreams, AToneSlowedOrSpedUpKeepsItsLevelThroughItsGainPiece) {
  constexpr std::int64_t kSecond = 48'000;
  // The file as ffmpeg's sine source writes it: 16-bit PCM.
  const fs::path file = scratch_.root() / "tone660.wav";
  std::vector<float> tone(2 * kSecond);
  for (std::size_t k = 0; k < tone.size(); ++k)
    tone[k] = 0.125f * static_cast<float>(std::sin(2 * std::numbers::pi * 660 * static_cast<double>(k) / 48000.0));
  testing_support::write_pcm16_wav(file, tone, 1);
  const double tone_db = 20 * std::log10(0.125 / std::sqrt(2.0));
  constexpr std::int64_t kWindow = 4'800;
  for (const double speed : {0.5, 0.8, 1.25, 2.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    const auto frames = static_cast<std::int64_t>(std::llround(static_cast<double>(kSecond) / speed));
    const double seconds = static_cast<double>(frames) / 48000.0;
    MixTrack track{{insert(file, 0, kSecond, 0), {TrackEdit::Scale{Time{0}, Time{kSecond * P}, Time{frames * P}}}},
                   render::TrackGain{{{0.0, seconds, speed, 1.0f, 1.0f}}}};
    std::vector<float> mixed;
    for (const Block& block : blocks(*opened({track}, 0, 5 * kSecond / 2)))
      mixed.insert(mixed.end(), block.samples.begin(), block.samples.end());
    ASSERT_EQ(mixed.size(), static_cast<std::size_t>(2 * frames));
    double worst = 0;
    std::int64_t worst_at = 0;
    for (std::int64_t from = 2'048; from + 2'048 + kWindow <= frames; from += kWindow) {
      for (std::size_t channel = 0; channel < 2; ++channel) {
        double energy = 0;
        for (std::int64_t f = from; f < from + kWindow; ++f) {
          const double v = mixed[static_cast<std::size_t>(2 * f) + channel];
          energy += v * v;
        }
        const double off = std::abs(10 * std::log10(energy / kWindow) - tone_db);
        if (!(off <= worst)) {  // a silent window counts as infinitely off
          worst = off;
          worst_at = from;
        }
      }
    }
    EXPECT_LT(worst, 0.2) << "dB off the tone's level, worst in the 0.1 s from frame " << worst_at;
  }
}

}  // namespace
}  // namespace corvelin::av::audio::mix
