/*
 * These tests run the platform sound reader, and the file writer that feeds it, on real files.
 * Some read the media in the test data folder and check frame counts, times, tone position and
 * errors. Others go through a temporary folder, where a test writes or cuts a file and reads it
 * back. Reads that are checked sample by sample pass through `read_file`, which opens a stream and
 * drains it to its end.
 */
#include "media/sound/decode/sound_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "media/io/sound/pcm_container.h"
#include "media/sound/files/create_file.h"
#include "media/sound/testing/stream_reading_test_support.h"

namespace corvelin::av::audio {
namespace {

using testing::Read;
using testing::read_all;

// Only one or two channels ask for an exact layout. An unset count stops at the left side of the
// `&&`, so it is never dereferenced and leaves the flag false.
ReadRequest request(std::optional<double> rate, std::optional<std::uint32_t> channels,
                    std::optional<TimeRange> range = std::nullopt) {
  ReadRequest result;
  result.sample_rate = rate;
  result.channels = channels;
  result.exact_layout = channels && *channels <= 2;
  result.range = range;
  return result;
}

const std::string kSoundMedia = checkout::testdata().string() + "/media/";

// A failed open is recorded without stopping the test and comes back as an empty `Read`, so
// callers must assert the frame count or `times` before they index. `channels` has to match the
// stream's own count, since it is what splits the samples into frames.
Read read_file(const std::string& path, const ReadRequest& request, std::uint32_t channels) {
  auto stream = platform::open(path, request);
  if (!stream) {
    ADD_FAILURE() << path << " did not open";
    return {};
  }
  Read read = read_all(*stream.value(), channels);
  EXPECT_EQ(read.failure, "");
  return read;
}

// The lag (within +-limit frames) at which channel 0 best matches ffmpeg's 440 Hz test tone.
int best_tone_lag(const Read& read, std::uint32_t channels, double rate, int limit) {
  // A positive result means the sound starts that many frames into the tone. The limit must stay
  // below half a period, or a neighbouring cycle could win: 440 Hz is about 109 frames at 48,000
  // Hz and 36 at 16,000. With nothing read every score is 0 and the first lag, -limit, is
  // returned.
  int best = 0;
  double best_score = -1e9;
  for (int lag = -limit; lag <= limit; ++lag) {
    double score = 0;
    // The first quarter is left out, so the score rests on the later, steadier part of the sound.
    for (int k = static_cast<int>(read.frames / 4); k < static_cast<int>(read.frames); ++k)
      score += read.samples[static_cast<std::size_t>(k) * channels] *
               std::sin(2 * std::numbers::pi * 440 * (k + lag) / rate);
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

// The folder name carries the test's own name, so tests of this fixture don't write over each
// other's files.
class SoundFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("corvelin_sound_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST(PlatformSoundReader, PlacesTheSoundOfEachKindOfFile) {
  struct Case {
    const char* file;
    std::uint32_t channels;
    int rate;
    std::uint64_t frames;
  };
  // The counts follow from length times rate: 0.1 s at 48,000 Hz is 4,800 frames and 0.05 s at
  // 44,100 Hz is 2,205. For the sound-only AAC file without edits, 5,824 - 2,112 leaves 3,712.
  const Case cases[] = {
      {"sound_aac.m4a", 2, 48000, 4800},                  // edit list: priming cut, the tone's length
      {"sound_aac_no_edits.m4a", 1, 48000, 5824 - 2112},  // sound only, no edit list: 2,112 frames skipped
      {"sound_video_aac.mp4", 1, 48000, 5824},            // beside a picture: from 0
      {"sound_s16.mov", 1, 48000, 2400},
      {"sound_s24.wav", 2, 48000, 2400},
      {"sound_s16.aiff", 1, 44100, 2205},
      {"sound_s16.caf", 1, 48000, 2400},
      {"sound.mp3", 1, 44100, 8820},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The empty request keeps the file's own rate, so the first chunk must be stamped frame 0 with
    // that rate as its timescale.
    const Read read = read_file(kSoundMedia + c.file, {}, c.channels);
    EXPECT_EQ(read.frames, c.frames);
    ASSERT_FALSE(read.times.empty());
    EXPECT_EQ(read.times.front(), (MediaTime{0, c.rate, true}));

    const auto facts = platform::native(kSoundMedia + c.file, false);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts.value().sample_rate, c.rate);
    EXPECT_EQ(facts.value().channels, c.channels);
  }
}

TEST(PlatformSoundReader, EditListStartsOnTheFirstFrameOfTheTone) {
  const Read read = read_file(kSoundMedia + "sound_aac.m4a", {}, 2);
  ASSERT_GE(read.frames, 2400u);
  // The frame count alone would not show a cut made at the wrong place; matching the tone to
  // within one frame does.
  EXPECT_NEAR(best_tone_lag(read, 2, 48000, 40), 0, 1);
  const auto facts = platform::native(kSoundMedia + "sound_aac.m4a", false);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts.value().track_start, 0);
  // A tenth of a second is the edit's 4,800 frames at 48,000 Hz, without the priming.
  EXPECT_EQ(facts.value().track_duration, Time::per_second / 10);
  EXPECT_NEAR(facts.value().duration, 0.1, 1e-9);
}

TEST(PlatformSoundReader, ConvertsRateAndChannels) {
  struct Case {
    ReadRequest request;
    std::uint32_t channels;
    int rate;
    std::uint64_t frames;
  };
  // The source has 2,400 stereo frames at 48,000 Hz, or 0.05 s, which gives 800 frames at 16,000
  // Hz and 2,205 at 44,100.
  const Case cases[] = {
      {request(16000, 1), 1, 16000, 800},
      {request(std::nullopt, 6), 6, 48000, 2400},
      {request(44100, std::nullopt), 2, 44100, 2205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const Read read = read_file(kSoundMedia + "sound_s24.wav", c.request, c.channels);
    // Two frames of slack allow for what rate conversion gains or loses at the ends.
    EXPECT_NEAR(static_cast<double>(read.frames), static_cast<double>(c.frames), 2);
    ASSERT_FALSE(read.times.empty());
    EXPECT_EQ(read.times.front().timescale, c.rate);
    if (c.rate == 16000) {
      EXPECT_NEAR(best_tone_lag(read, 1, 16000, 10), 0, 1);
    }
  }
}

TEST(PlatformSoundReader, RangeTrimsToTheSample) {
  const Read whole = read_file(kSoundMedia + "sound_s16.mov", {}, 1);
  const TimeRange range{Time{Time::per_second / 100}, Time{Time::per_second / 200}};  // frames 480..720
  const Read part = read_file(kSoundMedia + "sound_s16.mov", request(std::nullopt, std::nullopt, range), 1);
  ASSERT_EQ(part.frames, 240u);
  // Times count from the start of the file, not of the range, so a range from 0.01 s begins at
  // frame 480.
  EXPECT_EQ(part.times.front(), (MediaTime{480, 48000, true}));
  // Exact equality holds because no rate or channel conversion takes place; trimming must not
  // touch the samples.
  EXPECT_EQ(std::vector<float>(whole.samples.begin() + 480, whole.samples.begin() + 720), part.samples);

  // This range begins at 1 s, beyond the 0.1 s of sound. Opening still succeeds and the stream is
  // simply empty.
  const TimeRange past{Time{Time::per_second}, Time{Time::per_second}};
  EXPECT_EQ(read_file(kSoundMedia + "sound_aac.m4a", request(std::nullopt, std::nullopt, past), 2).frames, 0u);
}

TEST(PlatformSoundReader, OpeningErrors) {
  // A file that opens but has no sound track is told apart from one that can't be opened: the
  // first gives `NoAudio`, the second `Failed`.
  const auto silent = platform::open(kSoundMedia + "frame_index_h264.mp4", {});
  ASSERT_FALSE(silent);
  EXPECT_TRUE(std::holds_alternative<AudioError::NoAudio>(silent.error().value));
  EXPECT_FALSE(platform::native(kSoundMedia + "frame_index_h264.mp4", false));

  const auto missing = platform::open(kSoundMedia + "no_such_file.m4a", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<AudioError::Failed>(missing.error().value));
  EXPECT_FALSE(platform::native(kSoundMedia + "no_such_file.m4a", false));
}

TEST_F(SoundFiles, TruncatedMoviesGiveErrorsNotCrashes) {
  std::ifstream in(kSoundMedia + "sound_video_aac.mp4", std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const std::size_t length : {std::size_t{0}, std::size_t{40}, bytes.size() / 3, bytes.size() - 200}) {
    SCOPED_TRACE(length);
    const auto path = folder_ / "cut.mp4";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // reader opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
    (void)platform::native(path, false);
    auto stream = platform::open(path, {});
    if (!stream) continue;
    // Either outcome of the open is accepted, and the bound keeps a damaged file from looping the
    // test forever.
    for (int i = 0; i < 1000; ++i) {
      const StreamItem item = stream.value()->next();
      if (!std::holds_alternative<AudioChunk>(item)) break;
    }
  }
}

TEST(PlatformSoundReader, CancelledStreamEnds) {
  auto stream = platform::open(kSoundMedia + "sound.mp3", {});
  ASSERT_TRUE(stream);
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(stream.value()->next()));
  // Cancelling must look like a normal end to the caller, not like a failure.
  stream.value()->cancel();
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(stream.value()->next()));
}

TEST_F(SoundFiles, RoundTripsEachFormatThroughThePlatformReader) {
  struct Case {
    const char* name;
    FileSampleFormat format;
    double tolerance;
  };
  // The tolerance is one step of the stored format: 2^23 steps for 24 bits, 2^15 for 16. Float
  // files must come back bit for bit, hence 0.
  const Case cases[] = {
      {"alac24.caf", FileSampleFormat::Int24, 1.0 / 8388608},
      {"alac16.m4a", FileSampleFormat::Int16, 1.0 / 32768},
      {"float.wav", FileSampleFormat::Float32, 0},
      {"float.aiff", FileSampleFormat::Float32, 0},
  };
  std::vector<float> ramp(2 * 5000);
  // Left samples are positive and right ones negative, with different peaks, so swapped channels
  // show. The cycle of 97 samples is odd and doesn't line up with the pairs.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 2 ? -0.5 : 0.25) * (i % 97) / 97.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = create_file(folder_ / c.name, c.format, 2, 48000);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file.value()->write(ramp));
    const float odd[3] = {0.5f, -0.5f, 0.75f};  // one frame and a sample left over
    ASSERT_TRUE(file.value()->write(odd));
    ASSERT_TRUE(file.value()->finish());

    const Read read = read_file((folder_ / c.name).string(), {}, 2);
    // 5,000 frames of ramp and one from `odd` make 5,001; the lone third sample must not become a
    // frame.
    ASSERT_EQ(read.frames, 5001u);
    for (std::size_t i = 0; i < ramp.size(); ++i) ASSERT_NEAR(read.samples[i], ramp[i], c.tolerance) << i;
    EXPECT_NEAR(read.samples[10000], 0.5f, c.tolerance);
    EXPECT_NEAR(read.samples[10001], -0.5f, c.tolerance);
  }
}

// ALAC frames are encoded several at once; a long file must still hold every frame in its place, and the bytes
// must not depend on how the caller cut its writes.
TEST_F(SoundFiles, LongAlacFilesKeepEveryFrameInPlaceWhateverTheWriteSizes) {
  constexpr std::size_t kFrames = 160 * 4096 + 1234;  // more frames than the writer keeps queued
  std::vector<float> chirp(2 * kFrames);
  // The phase grows with the square of the index, so a block that lands in the wrong place won't
  // match its neighbours as a steady tone might.
  for (std::size_t i = 0; i < chirp.size(); ++i)
    chirp[i] =
        static_cast<float>((i % 2 ? 0.6 : -0.4) * std::sin(2e-6 * static_cast<double>(i) * static_cast<double>(i)));
  const std::filesystem::path whole = folder_ / "whole.caf", pieces = folder_ / "pieces.caf";
  {
    auto file = create_file(whole, FileSampleFormat::Int24, 2, 48000);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file.value()->write(chirp));
    ASSERT_TRUE(file.value()->finish());
  }
  {
    auto file = create_file(pieces, FileSampleFormat::Int24, 2, 48000);
    ASSERT_TRUE(file) << file.error();
    // The sizes fall below, on and above multiples of 4,096, and the list repeats until the sound
    // runs out. The last write is cut to what is left.
    const std::size_t sizes[] = {1, 4095, 8192, 30001, 3, 4096, 150000};  // frames per write
    std::size_t at = 0;
    for (std::size_t k = 0; at < chirp.size(); ++k) {
      const std::size_t count = std::min(2 * sizes[k % std::size(sizes)], chirp.size() - at);
      ASSERT_TRUE(file.value()->write(std::span<const float>(chirp).subspan(at, count)));
      at += count;
    }
    ASSERT_TRUE(file.value()->finish());
  }
  const auto bytes = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(whole), bytes(pieces));

  // Reading one file back is enough, since both were just compared byte for byte.
  const Read read = read_file(pieces.string(), {}, 2);
  ASSERT_EQ(read.frames, kFrames);
  for (std::size_t i = 0; i < chirp.size(); ++i) ASSERT_NEAR(read.samples[i], chirp[i], 1.0 / 8388608) << i;
}

TEST_F(SoundFiles, FailuresAreMessages) {
  EXPECT_FALSE(create_file(folder_ / "alac.wav", FileSampleFormat::Int16, 2, 48000));  // WAV holds no ALAC
  EXPECT_FALSE(create_file(folder_ / "missing" / "x.caf", FileSampleFormat::Float32, 2, 48000));
}

TEST_F(SoundFiles, PortableSwitchWritesCaf) {
  PORTABLE_DECODE.store(true, std::memory_order_release);
  auto file = create_file(folder_ / "portable.caf", FileSampleFormat::Int16, 1, 44100);
  // The switch is shared by the whole process, so it goes back before any assertion can leave the
  // test early. Only the creation needs it on.
  PORTABLE_DECODE.store(false, std::memory_order_release);
  ASSERT_TRUE(file);
  const float samples[2] = {0.5f, -1.0f};
  ASSERT_TRUE(file.value()->write(samples));
  ASSERT_TRUE(file.value()->finish());
  const auto facts = read_container(folder_ / "portable.caf");
  ASSERT_TRUE(facts);
}

}  // namespace
}  // namespace corvelin::av::audio
