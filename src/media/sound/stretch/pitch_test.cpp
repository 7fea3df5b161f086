/*
 * Checks the pitch shifter by driving `shift` with constant ratios and a sink that gathers the
 * blocks, then comparing the result with the input or with an expected frequency. The inputs are
 * sines and silence, so length, level and pitch can be worked out beforehand. Further tests look
 * at one spectrum of a `Shifter` and at the files that `render` and the platform's slot write,
 * read back through the container reader. The render test sets the global PORTABLE_PITCH and works
 * in a temporary folder, and puts both back at its end.
 */
#include "media/sound/stretch/pitch.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "core/files/file_descriptor.h"
#include "media/io/sound/pcm_container.h"
#include "media/sound/stretch/render_pitch.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin::av::audio::pitch {
namespace {

// Every channel carries the same wave, at half of full scale and 48 kHz.
std::vector<float> sine(std::size_t frames, std::size_t channels, double hz) {
  std::vector<float> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000));
    for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

struct Collected {
  std::vector<float> samples;
  std::size_t calls = 0;
};

// Blocks are joined in the order they arrive, so `samples` is the whole output, and `calls` tells
// an empty output from a sink that was never called.
Result<void, std::string> shift_into(Collected& out, std::span<const float> in, std::size_t channels,
                                     std::int64_t total, double ratio) {
  return shift(
      in, channels, total, [ratio](std::int64_t) { return ratio; },
      [&out](std::span<const float> block) -> Result<void, std::string> {
        ++out.calls;
        out.samples.insert(out.samples.end(), block.begin(), block.end());
        return {};
      });
}

TEST(PitchShift, HandsOnExactlyTheFramesAskedFor) {
  // The totals cover nothing, a negative count, a single frame and 12345, which runs 2345 frames
  // past the input and must still be filled.
  const std::vector<float> input = sine(10000, 2, 440);
  for (const std::int64_t total : {std::int64_t{0}, std::int64_t{-3000}, std::int64_t{1}, std::int64_t{511},
                                   std::int64_t{10000}, std::int64_t{12345}}) {
    Collected out;
    ASSERT_TRUE(shift_into(out, input, 2, total, 1.5).has_value());
    EXPECT_EQ(out.samples.size(), 2 * static_cast<std::size_t>(std::max<std::int64_t>(total, 0))) << total;
    // A total of zero or less must not reach the sink even with an empty block.
    if (total <= 0) {
      EXPECT_EQ(out.calls, 0u);
    }
  }
}

TEST(PitchShift, RatioOneGivesBackTheInput) {
  const std::vector<float> input = sine(24000, 1, 440);
  Collected out;
  ASSERT_TRUE(shift_into(out, input, 1, 24000, 1.0).has_value());
  // Away from the edges the overlap-add of the windowed spectra rebuilds the sound.
  for (std::size_t i = 2048; i < 22000; ++i) ASSERT_NEAR(out.samples[i], input[i], 1e-3) << i;
}

TEST(PitchShift, SilenceStaysSilentAndNonsenseRatiosActAsOne) {
  Collected silent;
  // 20000 samples in two channels make the 10000 frames asked for.
  ASSERT_TRUE(shift_into(silent, std::vector<float>(20000, 0.0f), 2, 10000, 2.0).has_value());
  for (const float v : silent.samples) EXPECT_EQ(v, 0.0f);

  const std::vector<float> input = sine(12000, 1, 440);
  Collected one, nan, negative;
  ASSERT_TRUE(shift_into(one, input, 1, 12000, 1.0).has_value());
  ASSERT_TRUE(shift_into(nan, input, 1, 12000, std::nan("")).has_value());
  ASSERT_TRUE(shift_into(negative, input, 1, 12000, -2.0).has_value());
  // Exact equality holds because the ratio is replaced by 1, leaving the same arithmetic as in the
  // first run.
  EXPECT_EQ(nan.samples, one.samples);
  EXPECT_EQ(negative.samples, one.samples);
}

// Seven semitones up give a ratio of about 1.498, so 600 Hz should land near 899 Hz; twelve give
// 1200 Hz. The 8192 frames measured start at 20000, well away from both ends, and the tolerance is
// two bins of that length, about 11.7 Hz.
TEST(PitchShift, MovesASineByTheRatio) {
  for (const double semitones : {7.0, -5.0, 12.0}) {
    const double ratio = std::pow(2.0, semitones / 12.0);
    Collected out;
    ASSERT_TRUE(shift_into(out, sine(48000, 1, 600), 1, 48000, ratio).has_value());
    EXPECT_NEAR(testing_support::peak_frequency(std::span(out.samples).subspan(20000, 8192)), 600 * ratio,
                2 * 48000.0 / 8192)
        << semitones;
  }
}

TEST(PitchShift, StopsAtTheSinksFirstError) {
  const std::vector<float> input = sine(48000, 2, 440);
  std::size_t calls = 0;
  const auto result = shift(
      input, 2, 48000, [](std::int64_t) { return 1.0; },
      [&](std::span<const float>) -> Result<void, std::string> {
        // Failing on the third call shows that earlier blocks went through, and the final count of
        // three shows that the sink isn't called again after its error.
        if (++calls == 3) return unexpected(std::string("disk full"));
        return {};
      });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "disk full");
  EXPECT_EQ(calls, 3u);
}

TEST(PitchShift, ShifterSpectrumPadsAWindowOfSound) {
  Shifter shifter(1);
  const vocoder::Spectrum s = shifter.spectrum(std::vector<float>(4096, 1.0f), 0, 0);
  // 8192 real points give 8192 / 2 + 1 = 4097 bins. A 2048-frame Hann window sums to 1024, and the
  // transform's forward scale doubles that in bin 0.
  ASSERT_EQ(s.magnitudes.size(), 4097u);
  EXPECT_NEAR(s.magnitudes[0], 2.0 * 1024.0, 1e-2);
}

TEST(PitchRender, WritesTheFramesAfterThePreRoll) {
  // The process id in the folder's name keeps test runs that overlap from sharing files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("corvelin-pitch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  PitchJob job;
  job.samples = sine(60000, 2, 500);
  job.path = folder / "shifted.caf";
  job.semitones = [](double) { return 3.0; };
  // The render covers 4800 + 48000 = 52800 frames, within the 60000 of the source; the file must
  // hold only the last 48000.
  job.pre_roll = 4800;
  job.frames = 48000;
  for (const bool portable : {true, false}) {
    PORTABLE_PITCH.store(portable, std::memory_order_release);
    // Both passes write the same path, so the second also shows that an existing file can be
    // replaced.
    const auto rendered = portable ? render(job) : platform::render_pitch(job);
    ASSERT_TRUE(rendered.has_value()) << rendered.error();
    const auto container = read_container(job.path);
    ASSERT_TRUE(container.has_value());
    // The container is a variant; `get_if` gives null for another kind, which the assertion stops
    // before the facts are read.
    const auto* facts = std::get_if<PcmFacts>(&container.value());
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->frames, 48000u);
    EXPECT_EQ(facts->channels, 2u);
    EXPECT_EQ(facts->sample_rate, 48000.0);
    EXPECT_TRUE(facts->layout.is_float);
  }
  PORTABLE_PITCH.store(false, std::memory_order_release);

  // The curve is asked at the frame's time, never before the earliest.
  job.origin = 2.0;
  // Frame 0 falls at 2.0 s, which is raised to 2.5; frame 48000 falls at 3.0 s and stands. The
  // curve returns its own time, so those are also the semitones.
  job.earliest = 2.5;
  job.semitones = [](double t) { return t; };
  EXPECT_DOUBLE_EQ(job_ratio(job, 0), std::pow(2.0, 2.5 / 12));
  EXPECT_DOUBLE_EQ(job_ratio(job, 48000), std::pow(2.0, 3.0 / 12));

  // The folder `missing` is never made, so the file can't be created there.
  job.path = folder / "missing" / "shifted.caf";
  EXPECT_FALSE(render(job).has_value());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::av::audio::pitch
