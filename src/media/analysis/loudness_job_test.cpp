/*
 * Measures loudness over generated files, a scripted reader and one real recording. Generated
 * files go through the whole path from opening to the stored JSON, while the scripted reader fixes
 * the number and size of blocks, so that checks, progress and cancellation can be counted exactly.
 * A recording context takes the place of a real job and notes what the measurement reports.
 */
#include "media/analysis/loudness_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/files/media_io.h"
#include "core/files/read_whole_file.h"
#include "core/testing/checkout.h"
#include "media/analysis/testing/scripted_sound.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/job_context.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/sound/files/create_file.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin {
namespace {

using testing::RecordingJobContext;
using testing::scripted_reader;
using testing::sound_block;
using testing_support::ScratchFolder;

// The level of silence, being the logarithm of zero power.
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// False when creating, writing or finishing fails. Finishing belongs to the result because the
// tests read the file straight afterwards.
bool write_float_file(const std::filesystem::path& path, const std::vector<float>& samples, std::uint32_t channels) {
  auto writer = av::audio::create_file(path, av::audio::FileSampleFormat::Float32, channels, 48'000);
  return writer && (*writer)->write(samples) && (*writer)->finish();
}

TEST(LoudnessJob, MonoMeasuresAsItsStereoTwin) {
  const ScratchFolder folder("loudness-twins");
  const std::vector<float> mono = testing_support::noise(3 * 48'000, 1, -12);
  std::vector<float> stereo;
  // Samples are interleaved, so each mono sample becomes one frame of two equal values.
  for (const float s : mono) stereo.insert(stereo.end(), {s, s});
  ASSERT_TRUE(write_float_file(folder / "mono.wav", mono, 1));
  ASSERT_TRUE(write_float_file(folder / "stereo.wav", stereo, 2));

  RecordingJobContext context;
  const auto one = LoudnessJob::measure(folder / "mono.wav", context, std::nullopt);
  const auto two = LoudnessJob::measure(folder / "stereo.wav", context, std::nullopt);
  ASSERT_TRUE(one) << one.error().text();
  ASSERT_TRUE(two) << two.error().text();
  // Without this, two measurements of minus infinity would also be equal and the comparison would
  // prove nothing.
  EXPECT_TRUE(std::isfinite(one->integratedLUFS));
  // Exact equality holds because the mono path doubles its samples, and the meter receives the
  // same numbers both times.
  EXPECT_EQ(*one, *two);
}

TEST(LoudnessJob, SilenceIsStoredAsMinusInfinityText) {
  const ScratchFolder folder("loudness-silence");
  ASSERT_TRUE(write_float_file(folder / "silence.wav", std::vector<float>(2 * 48'000 * 2, 0.0f), 2));
  RecordingJobContext context;
  ASSERT_TRUE(LoudnessJob::run(folder / "silence.wav", folder.path(), context, std::nullopt));

  const std::string text = *read_whole_file(folder / "loudness.json");
  // JSON has no number for infinity, so the value is stored as text; reading it back below must
  // restore the infinity.
  EXPECT_NE(text.find("\"integratedLUFS\" : \"-inf\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"truePeakDBTP\" : \"-inf\""), std::string::npos) << text;
  const std::optional<Loudness> stored = media_io::CacheJSON<Loudness>::read(folder / "loudness.json");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->integratedLUFS, kMinusInfinity);
  EXPECT_EQ(stored->truePeakDBTP, kMinusInfinity);

  // The sound can be measured, but the target folder does not exist, so only the write fails. The
  // message is the system's sentence without its error number.
  const auto gone = LoudnessJob::run(folder / "silence.wav", folder / "gone", context, std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), MediaError::failed("No such file or directory"));
}

// 300 blocks of 1,024 frames: one check, at the 256th.
std::vector<av::audio::AudioChunk> loudness_blocks() {
  const std::vector<float> tone = testing_support::tones({{-20, 300 * 1024 / 48'000.0}}, 2);
  std::vector<av::audio::AudioChunk> blocks;
  // A block holds 1,024 frames of two channels, that is 2,048 samples, so block b begins at sample
  // b * 2,048. All 300 together last 6.4 s.
  for (std::size_t b = 0; b < 300; ++b)
    blocks.push_back(sound_block(std::vector<float>(tone.begin() + static_cast<std::ptrdiff_t>(b * 2048),
                                                    tone.begin() + static_cast<std::ptrdiff_t>((b + 1) * 2048)),
                                 2, static_cast<double>(b) * 1024 / 48'000));
  return blocks;
}

TEST(LoudnessJob, ReportsProgressOnlyAgainstAKnownDuration) {
  const double seconds = 300 * 1024 / 48'000.0;
  RecordingJobContext timed;
  av::audio::AudioReader known = scripted_reader(48'000, 2, seconds, loudness_blocks());
  const auto with_duration = LoudnessJob::measure(known, timed);
  ASSERT_TRUE(with_duration);
  EXPECT_EQ(timed.checks, 1);
  ASSERT_EQ(timed.fractions.size(), 1u);
  // At the 256th block 256 * 1,024 / 48,000 = 5.46 s of 6.4 s have been read, about 0.853.
  EXPECT_NEAR(timed.fractions[0], 256.0 / 300.0, 1e-12);

  // A reader that promises nothing is still read to its end.
  RecordingJobContext untimed;
  // A duration of 0 means unknown: no fraction can be formed, yet cancellation is still checked.
  av::audio::AudioReader unknown = scripted_reader(48'000, 2, 0, loudness_blocks());
  const auto without = LoudnessJob::measure(unknown, untimed);
  ASSERT_TRUE(without);
  EXPECT_EQ(untimed.checks, 1);
  EXPECT_TRUE(untimed.fractions.empty());
  // The duration serves progress alone and must not alter the measured values.
  EXPECT_EQ(*without, *with_duration);
  // A 1 kHz sine at -20 dBFS on two channels: the channels' sum makes up for the sine's mean square.
  EXPECT_NEAR(without->integratedLUFS, -20, 0.1);

  // Cancels at the first check, which is also the only one these 300 blocks reach. The error has
  // to come out of the reader's loop unchanged instead of a partial result.
  RecordingJobContext cancelling(1);
  av::audio::AudioReader cancelled = scripted_reader(48'000, 2, seconds, loudness_blocks());
  const auto stopped = LoudnessJob::measure(cancelled, cancelling);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), cancellation_error());
}

// sound_s24.wav: 50 ms of ffmpeg's 440 Hz sine (amplitude 1/8) spread to stereo at -3 dB: too short for a
// gated block, with a true peak near 20 log10(0.125 / sqrt 2).
TEST(LoudnessJob, MeasuresARealFile) {
  RecordingJobContext context;
  const auto loudness =
      LoudnessJob::measure(checkout::testdata().string() + "/media/sound_s24.wav", context, std::nullopt);
  ASSERT_TRUE(loudness) << loudness.error().text();
  EXPECT_EQ(loudness->integratedLUFS, kMinusInfinity);
  // The expected peak is 20 log10(0.0884), about -21.1 dB; the tolerance leaves room for how the
  // meter estimates peaks between samples.
  EXPECT_NEAR(loudness->truePeakDBTP, 20 * std::log10(0.125 * std::sqrt(0.5)), 0.2);
  // A file that cannot be opened gives an error before any measuring starts.
  EXPECT_FALSE(LoudnessJob::measure("/nonexistent/sound.wav", context, std::nullopt));
}

}  // namespace
}  // namespace corvelin
