/*
 * Checks the upload writer in two ways: real WAV files go through the default sound back end, and
 * scripted decoders go through write_upload_with, where length, channel count and failure can be
 * set exactly. A FakeSource hands out a back end whose streams are ScriptedStream objects and
 * records each ReadRequest, so a test sees what was asked of the decoder as well as what reached
 * the disk. Results are read back with WavReader or as raw bytes. The back end's lambdas hold a
 * pointer to the fake, so it has to outlive the call under test.
 */
#include "media/auphonic/upload/upload_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "media/auphonic/wav/testing/wav_bytes.h"
#include "media/auphonic/wav/wav_reader.h"
#include "media/auphonic/wav/wav_writer.h"

namespace corvelin::auphonic {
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
using testing::file_bytes;
using testing::ScratchFolder;

// A decoder that delivers `frames` frames of 0.25 at whatever rate and channel count it is asked for, in chunks of
// 5000 frames, then the end or a failure.
class ScriptedStream final : public AudioStream {
 public:
  ScriptedStream(std::uint64_t frames, std::uint32_t channels, std::optional<std::string> failure)
      : left_(frames), channels_(channels), failure_(std::move(failure)) {}
  // The scripted failure comes after the last frame, and std::exchange clears it, so it is given
  // once and a further call gets the end of the stream. With 0 frames the first call already fails
  // or ends.
  StreamItem next() override {
    if (left_ == 0) {
      if (failure_) return *std::exchange(failure_, std::nullopt);
      return EndOfStream{};
    }
    // 5000 doesn't match the writer's 8192-frame block, so blocks have to be put together across
    // chunks: the first takes one whole chunk and 3192 frames of the next.
    const std::uint64_t n = std::min<std::uint64_t>(left_, 5000);
    // The chunk holds n × channels_ interleaved floats, but its time stamp counts frames: the
    // second chunk is stamped 5000 for mono and stereo alike.
    AudioChunk chunk{std::vector<float>(static_cast<std::size_t>(n * channels_), 0.25f),
                     MediaTime{static_cast<std::int64_t>(at_), 48'000, true}, n};
    left_ -= n;
    at_ += n;
    return chunk;
  }
  void cancel() override { left_ = 0; }

 private:
  std::uint64_t left_;
  std::uint64_t at_ = 0;
  std::uint32_t channels_;
  std::optional<std::string> failure_;
};

struct FakeSource {
  std::optional<std::uint32_t> channels;
  // The length the facts report, in seconds; kept apart from `frames` so that a decoder can fall
  // short of it or run past it.
  double duration;
  std::uint64_t frames;  // what the decoder delivers
  std::optional<std::string> failure;
  std::vector<ReadRequest> asked;

  SoundBackend backend() {
    return SoundBackend{[this](const std::filesystem::path&) -> Result<SoundFileFacts, AudioError> {
                          return SoundFileFacts{48'000.0, channels, duration};
                        },
                        [this](const std::filesystem::path&,
                               const ReadRequest& request) -> Result<std::unique_ptr<AudioStream>, AudioError> {
                          asked.push_back(request);
                          return std::unique_ptr<AudioStream>(
                              std::make_unique<ScriptedStream>(frames, request.channels.value_or(2), failure));
                        }};
  }
};

// Gives an empty vector when opening or reading fails. The EXPECT has then already failed the
// test, and the caller's size check stops it before a sample is indexed.
std::vector<float> read_all(const std::filesystem::path& path) {
  auto reader = WavReader::open(path);
  EXPECT_TRUE(reader) << reader.error().message;
  if (!reader) return {};
  auto samples = reader->read(std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(samples);
  return samples ? *samples : std::vector<float>{};
}

TEST(WriteUpload, RealFilesBecome48kHzMonoOrStereo) {
  struct Case {
    std::string name;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint64_t frames;
    std::uint16_t want_channels;
  };
  const std::vector<Case> cases = {
      {"5.1 at 48 kHz is mixed to stereo", 48'000, 6, 30'000, 2},
      {"mono stays mono", 48'000, 1, 20'000, 1},
      {"44.1 kHz stereo is resampled", 44'100, 2, 44'100, 2},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = scratch.path / "source.wav";
    {
      auto writer = WavWriter::create(source, c.rate, c.channels);
      ASSERT_TRUE(writer);
      std::vector<float> samples(static_cast<std::size_t>(c.frames * c.channels));
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.001f);
      ASSERT_TRUE(writer->write(samples));
      // Finished before the upload reads it, since an unfinished WAV keeps a data size of 0 in its
      // header.
      ASSERT_TRUE(std::move(*writer).finish());
    }
    // Nothing here makes the "job" folder, so the first case passes only if write_upload creates
    // it.
    const auto upload = scratch.path / "job" / "upload.wav";
    const auto wrote = write_upload(source, upload, [] { return false; });
    ASSERT_TRUE(wrote) << wrote.error().text();
    const auto want_frames = static_cast<std::uint64_t>(std::llround(static_cast<double>(c.frames) * 48'000 / c.rate));
    EXPECT_EQ(wrote->channels, c.want_channels);
    EXPECT_EQ(wrote->frames, want_frames);
    EXPECT_DOUBLE_EQ(wrote->seconds, static_cast<double>(want_frames) / 48'000);

    auto reader = WavReader::open(upload);
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->sample_rate(), 48'000u);
    EXPECT_EQ(reader->channels(), c.want_channels);
    EXPECT_EQ(reader->bits(), 24);
    EXPECT_EQ(reader->frames(), want_frames);
  }
}

TEST(WriteUpload, ADecoderLessThanASecondShortIsToppedUpAndNothingElseIsCutOrPadded) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> channels;
    double duration;
    std::uint64_t delivered;
    std::uint16_t want_channels;
    std::uint64_t want_frames;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limit is one second, 48,000 frames: 96,000 - 48,001 = 47,999 missing frames are filled in,
  // while 96,000 - 48,000 = 48,000 are not. In the partial-block case 8192 × 3 + 17 = 24,593
  // frames arrive and 23,407 of silence follow, more than two blocks.
  const std::vector<Case> cases = {
      {"whole", 2, 1.0, 48'000, 2, 48'000},
      {"a channel count of 0 uploads mono", 0, 1.0, 48'000, 1, 48'000},
      {"short by 1000 frames", 2, 1.0, 47'000, 2, 48'000},
      {"short by just under a second", 1, 2.0, 48'001, 1, 96'000},
      {"short by a second exactly", 1, 2.0, 48'000, 1, 48'000},
      {"short by more", 2, 3.0, 47'000, 2, 47'000},
      {"longer than the duration", 2, 1.0, 50'000, 2, 50'000},
      {"an unknown duration", 1, nan, 20'000, 1, 20'000},
      {"several blocks, a partial one and a top-up of more than a block", 2, 1.0, 8192 * 3 + 17, 2, 48'000},
      {"nothing decoded at all", 1, 0.5, 0, 1, 24'000},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource fake{c.channels, c.duration, c.delivered, std::nullopt, {}};
    const auto upload = scratch.path / "upload.wav";
    // The empty std::function means no cancellation, and the source path needs no file because the
    // fake ignores it.
    const auto wrote = write_upload_with(fake.backend(), scratch.path / "source.mov", upload, {});
    ASSERT_TRUE(wrote) << wrote.error().text();
    // Two streams are opened per upload, and the second is the one whose rate and channel count
    // must match the file written.
    ASSERT_EQ(fake.asked.size(), 2u);
    EXPECT_EQ(fake.asked[1].sample_rate, 48'000.0);
    EXPECT_EQ(fake.asked[1].channels, c.want_channels);
    EXPECT_EQ(*wrote, (UploadWav{c.want_frames, static_cast<double>(c.want_frames) / 48'000, c.want_channels}));

    const std::vector<float> samples = read_all(upload);
    ASSERT_EQ(samples.size(), c.want_frames * c.want_channels);
    const std::size_t real = static_cast<std::size_t>(std::min(c.delivered, c.want_frames) * c.want_channels);
    // One 24-bit step is about 1.2e-7, so the tolerance of 1e-6 leaves room for rounding.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The decoded 0.25, then silence.
      ASSERT_NEAR(samples[i], i < real ? 0.25f : 0.0f, 1e-6) << i;
    }
  }
}

TEST(WriteUpload, CancellingLeavesThePartFileAndSaysSo) {
  struct Case {
    int blocks_before_cancel;
    std::size_t want_bytes;
  };
  // Two blocks of 8192 stereo frames at 3 bytes a sample are 2 × 8192 × 2 × 3 = 98,304 bytes after
  // the header. A cancel before the first block still leaves the header on disk.
  const Case cases[] = {{0, kWavHeaderBytes}, {2, kWavHeaderBytes + 2 * 8192 * 2 * 3}};
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks_before_cancel);
    FakeSource fake{2, 10.0, 480'000, std::nullopt, {}};
    const auto upload = scratch.path / "upload.wav";
    // Counts the calls; the post-increment makes call number blocks_before_cancel, counted from 0,
    // the one that returns true.
    int asked = 0;
    const auto wrote =
        write_upload_with(fake.backend(), "source.mov", upload, [&] { return asked++ == c.blocks_before_cancel; });
    ASSERT_FALSE(wrote);
    EXPECT_EQ(wrote.error(), MediaError::failed("CancellationError()"));
    EXPECT_EQ(asked, c.blocks_before_cancel + 1);
    const auto bytes = file_bytes(upload);
    ASSERT_EQ(bytes.size(), c.want_bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(bytes[40] | bytes[41] | bytes[42] | bytes[43], 0);  // never finished: the data size stays 0
  }
}

TEST(WriteUpload, FailuresOfTheDecoderAndTheFileAreReturned) {
  ScratchFolder scratch;
  {
    // Of the 20,000 frames, 2 × 8192 = 16,384 fill whole blocks; the other 3616 are still short of
    // a block when the failure arrives, so they don't reach the file.
    FakeSource fake{2, 1.0, 20'000, std::string("boom"), {}};
    const auto wrote = write_upload_with(fake.backend(), "source.mov", scratch.path / "upload.wav", {});
    ASSERT_FALSE(wrote);
    EXPECT_EQ(wrote.error().text(), "Audio decoding failed: boom");
    // Left in place: the header and the two whole blocks decoded before the failure.
    EXPECT_EQ(file_bytes(scratch.path / "upload.wav").size(), kWavHeaderBytes + 2 * 8192 * 2 * 3);
  }
  {
    // The upload's folder is a file.
    testing::write_file(scratch.path / "plain", {1, 2, 3});
    FakeSource fake{2, 1.0, 20'000, std::nullopt, {}};
    const auto wrote = write_upload_with(fake.backend(), "source.mov", scratch.path / "plain" / "upload.wav", {});
    ASSERT_FALSE(wrote);
    EXPECT_TRUE(std::holds_alternative<MediaError::Failed>(wrote.error().value));
    EXPECT_FALSE(wrote.error().text().empty());
  }
  // A source that can't be opened is the reader's own error.
  const auto missing = write_upload(scratch.path / "missing.mov", scratch.path / "upload2.wav", {});
  ASSERT_FALSE(missing);
  // The source is opened before the upload is created, so a failed open leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(scratch.path / "upload2.wav"));
}

}  // namespace
}  // namespace corvelin::auphonic
