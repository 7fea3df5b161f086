/*
 * Runs facts, convert and open on real files in scratch folders. sine_wav makes the sources with
 * the same kind of float WAV writer that convert uses for its output, so the expected peaks,
 * loudness and lengths can be worked out from the sine's level and frame count. The cases cover
 * measuring alone, resampling and folding channels, replacing an old output, and sources that
 * can't be opened.
 */
#include "assets/files/platform/audio_conversion.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::audio_conversion::platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// A float WAV of `frames` frames: a 440 Hz sine at `level` on every channel.
fs::path sine_wav(const fs::path& path, std::uint32_t channels, double rate, std::size_t frames, float level = 0.5f) {
  auto writer = av::audio::platform::create_file(path, av::audio::FileSampleFormat::Float32, channels, rate);
  EXPECT_TRUE(writer) << writer.error();
  std::vector<float> samples(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c)
      samples[f * channels + c] = level * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * f / rate));
  // With no frames the write is skipped but the file is still finished, which gives the output
  // test below a valid sound without samples.
  if (frames > 0) {
    EXPECT_TRUE((*writer)->write(samples));
  }
  EXPECT_TRUE((*writer)->finish());
  return path;
}

TEST(AudioConversionTest, SecondOfStereoGivesAHundredPeaksAndItsFacts) {
  const ScratchFolder folder("audio-conversion");
  const fs::path source = sine_wav(folder / "tone.wav", 2, 48'000, 48'000);
  const auto facts = platform::facts(source);
  ASSERT_TRUE(facts);
  EXPECT_EQ(*facts, (AudioFacts{48'000, 48'000, 2, true}));

  const auto analysis = convert(source, std::nullopt);
  ASSERT_TRUE(analysis);
  EXPECT_DOUBLE_EQ(analysis->duration, 1.0);
  EXPECT_EQ(analysis->channels, 2u);
  EXPECT_EQ(analysis->peaks_per_second, 100);
  EXPECT_FALSE(analysis->wrote_file);
  ASSERT_EQ(analysis->peaks.size(), 100u);
  // A bucket of 480 frames lasts 10 ms, or 4.4 periods of 440 Hz, so each one contains crests
  // close to the full 0.5.
  for (const float peak : analysis->peaks) EXPECT_NEAR(peak, 0.5f, 0.01f);
  // A sine at half scale on both channels: mean square 0.125 each, so -0.691 + 10 log10(0.25) = -6.7 LUFS, and
  // a true peak of -6 dBTP.
  EXPECT_NEAR(analysis->loudness.integratedLUFS, -6.7, 0.1);
  EXPECT_NEAR(analysis->loudness.truePeakDBTP, -6.0, 0.2);
}

TEST(AudioConversionTest, ChannelCountsAndRates) {
  const ScratchFolder folder("audio-conversion-channels");
  struct Case {
    std::uint32_t channels;
    double rate;
    std::size_t frames;
    std::uint32_t expected_channels;
  };
  // Mono is resampled but stays mono, six channels are folded at an unchanged rate, and three are
  // both folded and resampled. The lengths are 1 s, 0.2 s and 0.1 s.
  const Case cases[] = {{1, 44'100, 44'100, 1}, {6, 48'000, 9'600, 2}, {3, 32'000, 3'200, 2}};
  for (const Case& c : cases) {
    const fs::path source = sine_wav(folder / fmt::format("in-{}.wav", c.channels), c.channels, c.rate, c.frames);
    const fs::path target = folder / fmt::format("out-{}.wav", c.channels);
    const auto analysis = convert(source, target);
    ASSERT_TRUE(analysis) << c.channels;
    EXPECT_EQ(analysis->channels, c.expected_channels);
    const double seconds = static_cast<double>(c.frames) / c.rate;
    // The tolerance of 0.005 s is 240 output frames, which leaves room for the resampler's edges.
    EXPECT_NEAR(analysis->duration, seconds, 0.005) << c.channels;
    EXPECT_TRUE(analysis->wrote_file);
    const auto written = platform::facts(target);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sample_rate, 48'000);
    EXPECT_EQ(written->channels, c.expected_channels);
    EXPECT_TRUE(written->is_pcm);
    // The file must hold as many frames as were measured, give or take one for rounding.
    EXPECT_NEAR(static_cast<double>(written->frames), analysis->duration * 48'000, 1);
  }
}

TEST(AudioConversionTest, OutputReplacesAnOldFileAndLeavesNoPartialOne) {
  const ScratchFolder folder("audio-conversion-output");
  const fs::path target = folder / "normalised.wav";
  std::ofstream(target) << "old contents";
  // The empty source ends the stream at once, so the duration is exactly 0 and no peak is made,
  // yet an output is still written.
  const auto analysis = convert(sine_wav(folder / "empty.wav", 2, 48'000, 0), target);
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->duration, 0);
  EXPECT_TRUE(analysis->peaks.empty());
  EXPECT_TRUE(analysis->wrote_file);
  const auto bytes = read_whole_file(target);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 4), "RIFF");
  std::size_t files = 0;
  // The iterator lists dot files too, so a hidden partial file left behind would raise the count
  // to 3.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 2u);  // the source and the output
}

TEST(AudioConversionTest, FilesThatAreNoSound) {
  const ScratchFolder folder("audio-conversion-bad");
  std::ofstream(folder / "notes.wav") << "just some text, not a sound";
  for (const fs::path& path : {folder / "notes.wav", folder / "missing.wav"}) {
    EXPECT_FALSE(platform::facts(path)) << path;
    // Both sources already fail to open, before convert touches the output, hence the System kind
    // and no out.wav.
    const auto analysis = convert(path, folder / "out.wav");
    ASSERT_FALSE(analysis);
    EXPECT_TRUE(std::holds_alternative<ConvertFailure::System>(analysis.error().value)) << path;
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
  }
  EXPECT_FALSE(open(folder / "notes.wav"));
}

}  // namespace
}  // namespace corvelin::audio_conversion::platform
