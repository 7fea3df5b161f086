/*
 * Runs the job on small synthetic sounds with a test model and checks the sound written, the
 * report, and what a recording context saw of progress, notes and checkpoints. The fixture
 * installs the model that passes sound through before each test, so output can be compared with
 * input; a test that needs another model switches it before rendering. Sources and results live in
 * the fixture's scratch folder. Most expected numbers follow from the 48 kHz rate and the reader's
 * chunks of 8192 frames.
 */
#include "media/deep_filter/denoise_job.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/deep_filter/deep_filter_model.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/loudness/loudness_meter.h"
#include "media/sound/testing/sound_file_test_support.h"

namespace corvelin::deep_filter {
namespace {

namespace fs = std::filesystem;
using testing::RecordingJobContext;
using testing_support::read_sound_file;
using testing_support::ScratchFolder;
using testing_support::StoredSound;
using testing_support::TestDeepFilterModel;
using testing_support::write_sound_file;

constexpr double kSourceRate = 48'000;

// Frames the model hears above 35 dB local SNR pass the denoiser untouched.
TestDeepFilterModel passing() {
  // 40 lies above the job's upper gate of 35.
  TestDeepFilterModel model;
  model.gains.assign(kErbBands, 1.0f);
  model.lsnr = 40;
  return model;
}

// Frames below −15 dB are silenced.
TestDeepFilterModel silencing() {
  TestDeepFilterModel model;
  // −20 lies below the job's lower gate of −15.
  model.lsnr = -20;
  return model;
}

// `frames` interleaved frames of `channels` channels: a 440 Hz tone of the amplitude, each channel at its own
// phase.
std::vector<float> tone(std::size_t frames, std::size_t channels, double amplitude) {
  std::vector<float> samples(frames * channels);
  // The channel index is added in radians, so channel 1 runs one radian ahead of channel 0 and
  // swapped channels would show up in a comparison of samples.
  for (std::size_t f = 0; f < frames; ++f)
    for (std::size_t c = 0; c < channels; ++c)
      samples[f * channels + c] =
          static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(f) / kSourceRate +
                                                  static_cast<double>(c)));
  return samples;
}

// Integrated loudness of interleaved 48 kHz sound.
double lufs_of(const std::vector<float>& samples, std::size_t channels) {
  // Set up with the same arguments as the job's own meter, so the two loudness figures can be
  // compared directly.
  auto meter = loudness_meter::LoudnessMeter::create(channels, kSourceRate, false);
  meter.process_interleaved_frames(samples, samples.size() / channels);
  return meter.integrated();
}

double rms(std::span<const float> samples) {
  double sum = 0;
  for (const float x : samples) sum += static_cast<double>(x) * x;
  // An empty span gives 0 instead of the NaN of 0 / 0.
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class DenoiseJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // runtime.
    ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
    use_model(passing());
  }

  void use_model(const TestDeepFilterModel& model) { testing_support::use_test_deep_filter_model(model); }

  // Calls that keep the default name write to the same path, so a loop over cases replaces its
  // source each time.
  fs::path source(const std::vector<float>& samples, std::uint32_t channels, const std::string& name = "source.wav") {
    const fs::path path = scratch_ / name;
    write_sound_file(path, samples, channels);
    return path;
  }

  ScratchFolder scratch_{"denoise-job"};
  RecordingJobContext context_;
};

TEST_F(DenoiseJobTest, KeepsOneOrTwoChannelsAndTheSourcesLevel) {
  struct Case {
    std::uint32_t source, kept;
  };
  // Six channels check the limit of two; mono and stereo must keep their count.
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{6, 2}}) {
    SCOPED_TRACE(c.source);
    // An amplitude of 0.05 is an RMS of about −29 dBFS in each channel, quiet enough that the job
    // has to raise it, as the check of the pre-gain below expects.
    const std::vector<float> samples = tone(30'000, c.source, 0.05);
    const fs::path folder = scratch_ / ("out-" + std::to_string(c.source));
    fs::create_directories(folder);
    auto report = DeepFilterJob::run(source(samples, c.source), folder, context_, std::nullopt);
    ASSERT_TRUE(report) << report.error().text();

    const StoredSound voice = read_sound_file(folder / "voice.caf");
    EXPECT_EQ(voice.channels, c.kept);
    EXPECT_EQ(voice.frames(), 30'000u);
    EXPECT_DOUBLE_EQ(report->seconds, 30'000 / kSourceRate);
    // The source was raised to −20 LUFS for the denoiser and its output lowered again by as much.
    ASSERT_TRUE(report->lufs);
    EXPECT_NEAR(report->pre_gain_db, -20 - *report->lufs, 1e-9);
    EXPECT_GT(report->pre_gain_db, 5);
    // The six-channel source is mixed to two, so it has no samples to compare one by one; only its
    // channel count, length and gain are checked.
    if (c.source == c.kept) {
      // Past the first and last hops, which the overlap-add fades, the denoiser passed the source through.
      const std::span<const float> middle =
          std::span<const float>(voice.samples).subspan(2000 * c.kept, 20'000 * c.kept);
      // Frames 2000 to 22,000 of 30,000, the same stretch as in the output.
      const std::span<const float> original = std::span<const float>(samples).subspan(2000 * c.kept, 20'000 * c.kept);
      EXPECT_NEAR(rms(middle), rms(original), rms(original) * 0.01);
      // The RMS alone would not notice a delay. This tone changes by up to 0.05 · 2π · 440 /
      // 48,000 ≈ 0.0029 from one frame to the next, so a shift of even one frame would break the
      // limit of 0.001.
      double worst = 0;
      for (std::size_t i = 0; i < middle.size(); ++i)
        worst = std::max(worst, std::abs(double{middle[i]} - original[i]));
      EXPECT_LT(worst, 1e-3);
    }
    // Compares the report exactly, so each number has to survive the way through the JSON file
    // without rounding.
    EXPECT_EQ(DenoiseReport::read(folder), *report);
  }
}

TEST_F(DenoiseJobTest, BringsTheSourceToMinus20LufsWithinThirtyDb) {
  struct Case {
    double lufs;  // of the source; NaN for silence
    std::optional<double> pre_gain_db;
  };
  const double silence = std::numeric_limits<double>::quiet_NaN();
  // −35 needs +15 dB and −8 needs −12 dB to reach −20. −60 would need +40 and stops at the limit
  // of 30. Silence has no loudness to correct.
  for (const Case c : {Case{-35, 15.0}, Case{-60, 30.0}, Case{-8, -12.0}, Case{silence, std::nullopt}}) {
    SCOPED_TRACE(c.lufs);
    std::vector<float> samples = tone(48'000, 2, 0.1);
    // The tone is measured first and then scaled by the difference to the wanted loudness; a
    // factor of 0 makes the silent case.
    const double scale = std::isnan(c.lufs) ? 0.0 : std::pow(10.0, (c.lufs - lufs_of(samples, 2)) / 20);
    for (float& x : samples) x = static_cast<float>(x * scale);
    const fs::path target = scratch_ / "voice.caf";
    auto report = DeepFilterJob::render(source(samples, 2), target, context_, std::nullopt);
    ASSERT_TRUE(report) << report.error().text();
    // Without a finite loudness the gain stays at 0 dB and the voice measures are empty, which
    // leads to the gentle amount. The output must be exactly zero, not just quiet.
    if (!c.pre_gain_db) {
      EXPECT_EQ(report->lufs, std::nullopt);
      EXPECT_EQ(report->pre_gain_db, 0);
      ASSERT_TRUE(report->floor_dbfs) << "the floor of silence is still reported";
      EXPECT_DOUBLE_EQ(*report->floor_dbfs, -300);
      EXPECT_EQ(report->voice_kept_db, std::nullopt);
      EXPECT_EQ(report->voice_over_floor_db, std::nullopt);
      EXPECT_EQ(report->auto_amount, 0.5);
      EXPECT_EQ(rms(read_sound_file(target).samples), 0);
      continue;
    }
    ASSERT_TRUE(report->lufs);
    EXPECT_NEAR(*report->lufs, c.lufs, 0.05);
    EXPECT_NEAR(report->pre_gain_db, *c.pre_gain_db, 0.05);
    // Whatever the pre-gain, the output comes back at the source's own level.
    const StoredSound voice = read_sound_file(target);
    // Offsets count interleaved samples: 4000 samples are 2000 stereo frames, so this spans frames
    // 2000 to 42,000 of 48,000 and leaves out the faded ends.
    const auto middle = [](std::span<const float> s) { return s.subspan(4000, 80'000); };
    EXPECT_NEAR(rms(middle(voice.samples)), rms(middle(samples)), rms(middle(samples)) * 0.01);
  }
}

TEST_F(DenoiseJobTest, ASourceShorterThanAWindowHasNoMeasures) {
  // 2000 frames are about 42 ms, less than the 2400 frames of one 50 ms window, so no window ever
  // fills. The render itself must still succeed and keep its full length.
  auto report = DeepFilterJob::render(source(tone(2000, 1, 0.1), 1), scratch_ / "voice.caf", context_, std::nullopt);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->floor_dbfs, std::nullopt);
  EXPECT_EQ(report->voice_kept_db, std::nullopt);
  EXPECT_EQ(report->voice_over_floor_db, std::nullopt);
  EXPECT_EQ(report->auto_amount, 0.5);
  EXPECT_DOUBLE_EQ(report->seconds, 2000 / kSourceRate);
  EXPECT_EQ(read_sound_file(scratch_ / "voice.caf").frames(), 2000u);
  ASSERT_FALSE(context_.notes.empty());
  EXPECT_TRUE(context_.notes.back().ends_with(", auto gentle")) << context_.notes.back();
}

TEST_F(DenoiseJobTest, ARangeRendersOnlyItself) {
  // A ramp, so every frame says where it came from.
  std::vector<float> samples(96'000);
  for (std::size_t f = 0; f < samples.size(); ++f) samples[f] = 0.5f * static_cast<float>(f) / 96'000.0f;
  // Starts at 0.5 s and lasts 0.75 s, so the output holds 36,000 frames beginning at source frame
  // 24,000.
  const TimeRange range{Time{Time::per_second / 2}, Time{Time::per_second * 3 / 4}};
  auto report = DeepFilterJob::render(source(samples, 1), scratch_ / "voice.caf", context_, range);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_DOUBLE_EQ(report->seconds, 0.75);
  const StoredSound voice = read_sound_file(scratch_ / "voice.caf");
  ASSERT_EQ(voice.frames(), 36'000u);
  // The ramp rises by 0.5 / 96,000 a frame, so the tolerance of 0.002 equals 384 frames, or 8 ms.
  // A render that began at the start of the file would be off by 0.125. The three places keep
  // clear of the faded ends.
  for (const std::size_t f : {2000u, 18'000u, 34'000u}) EXPECT_NEAR(voice.samples[f], samples[24'000 + f], 2e-3) << f;
}

TEST_F(DenoiseJobTest, TheAutomaticAmountFollowsTheVoiceTheDenoiserKept) {
  // A voice over quiet noise: a tone that comes and goes, with a faint hiss under all of it.
  std::vector<float> samples = tone(96'000, 1, 0.2);
  // The tone is on for 12,000 frames, a quarter of a second, and off for the next 12,000. The hiss
  // peaks at −80 dBFS and fills the gaps, which gives a floor below −70 and a voice far more than
  // 40 dB above it.
  for (std::size_t f = 0; f < samples.size(); ++f) {
    if ((f / 12'000) % 2 == 1) samples[f] = 0;
    samples[f] += 1e-4f * static_cast<float>(std::sin(static_cast<double>(f) * 2.1));
  }
  const fs::path path = source(samples, 1);
  struct Case {
    TestDeepFilterModel model;
    double amount;
    const char* word;
  };
  // Both models render the same file, so only what the denoiser lets through can change the
  // amount.
  for (const Case& c : {Case{passing(), 1.0, "full"}, Case{silencing(), 0.5, "gentle"}}) {
    SCOPED_TRACE(c.word);
    use_model(c.model);
    // A context of its own for each case, so the last note belongs to this render.
    RecordingJobContext context;
    auto report = DeepFilterJob::render(path, scratch_ / "voice.caf", context, std::nullopt);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->auto_amount, c.amount);
    ASSERT_TRUE(report->voice_over_floor_db);
    EXPECT_GT(*report->voice_over_floor_db, 40);
    ASSERT_TRUE(report->floor_dbfs);
    EXPECT_LT(*report->floor_dbfs, -70);
    ASSERT_FALSE(context.notes.empty());
    // 96,000 frames are always 2.0 s; the time taken and the speed vary by machine, so only their
    // form is checked.
    EXPECT_TRUE(std::regex_match(
        context.notes.back(),
        std::regex(std::string(R"(DeepFilterNet: 2\.0 s in \d+\.\d s \(\d+x real time\), auto )") + c.word)))
        << context.notes.back();
  }
}

TEST_F(DenoiseJobTest, ProgressGivesTheFirstTenthToMeasuring) {
  auto report = DeepFilterJob::render(source(tone(40'000, 2, 0.1), 2), scratch_ / "voice.caf", context_, std::nullopt);
  ASSERT_TRUE(report) << report.error().text();
  const std::vector<double>& f = context_.fractions;
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
  // Five chunks a pass: 8192 frames of 40,000 each, the last 7232. The file's length is known to a few
  // microseconds, and progress never passes the end of its pass.
  ASSERT_EQ(f.size(), 10u);
  // The first chunk reaches 0.1 · 0.2048 = 0.02048; the first of the second pass reaches 0.1 + 0.9
  // · 0.2048 = 0.28432.
  EXPECT_NEAR(f[0], 0.1 * 8192 / 40'000, 1e-6);
  EXPECT_NEAR(f[4], 0.1, 1e-6);
  EXPECT_NEAR(f[5], 0.1 + 0.9 * 8192 / 40'000, 1e-6);
  EXPECT_DOUBLE_EQ(f[9], 1.0);
  // One checkpoint for each chunk, five a pass; probing the source adds none.
  EXPECT_EQ(context_.checks, 10);
}

TEST_F(DenoiseJobTest, CancellingAtACheckpointWritesNoReport) {
  const fs::path path = source(tone(40'000, 1, 0.1), 1);
  // Each pass has five checkpoints, so 1 and 5 fall in the measuring pass and 7 and 10 in the
  // denoising one. At 10 all frames have been pushed, but the stream and the writer are not
  // finished yet.
  for (const int at : {1, 5, 7, 10}) {  // in the measuring pass, at its end, and in the denoising pass
    SCOPED_TRACE(at);
    const fs::path folder = scratch_ / ("cancelled-" + std::to_string(at));
    fs::create_directories(folder);
    RecordingJobContext context(at);
    auto report = DeepFilterJob::run(path, folder, context, std::nullopt);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), cancellation_error());
    EXPECT_EQ(context.checks, at) << "no work past the cancelled checkpoint";
    EXPECT_FALSE(fs::exists(folder / "denoise.json"));
  }
}

TEST_F(DenoiseJobTest, FailuresComeBackUnchangedAndLeaveNoReport) {
  const fs::path folder = scratch_ / "out";
  fs::create_directories(folder);
  const fs::path missing = scratch_ / "missing.wav";
  const fs::path garbage = scratch_ / "garbage.wav";
  std::ofstream(garbage) << "not a sound file at all";
  for (const fs::path& path : {missing, garbage}) {
    SCOPED_TRACE(path.filename().native());
    // The expected error comes from the reader itself, so the test asks that the job passes it on
    // unchanged, whatever its wording.
    auto opened = av::audio::AudioReader::open(path);
    ASSERT_FALSE(opened);
    RecordingJobContext context;
    auto report = DeepFilterJob::run(path, folder, context, std::nullopt);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), opened.error());
    EXPECT_FALSE(fs::exists(folder / "denoise.json"));
  }

  // The report can't be written where a folder holds its name: the voice is there, the job failed.
  fs::create_directories(folder / "denoise.json");
  auto report = DeepFilterJob::run(source(tone(5000, 1, 0.1), 1), folder, context_, std::nullopt);
  ASSERT_FALSE(report);
  // The message is the system's own for this error, so it is built from the error code and not
  // spelled out.
  EXPECT_EQ(report.error(), MediaError::failed(std::make_error_code(std::errc::is_a_directory).message()));
  EXPECT_EQ(read_sound_file(folder / "voice.caf").frames(), 5000u);
}

TEST_F(DenoiseJobTest, SamplesThatAreNotNumbersNeverCrashTheRender) {
  std::vector<float> samples = tone(20'000, 2, 0.1);
  // Indices count interleaved samples: these fall in frames 50, 4500 and 7500, all in the first
  // chunk, with the positive infinity in the second channel and the others in the first.
  samples[100] = std::numeric_limits<float>::quiet_NaN();
  samples[9001] = std::numeric_limits<float>::infinity();
  samples[15'000] = -std::numeric_limits<float>::infinity();
  auto report = DeepFilterJob::render(source(samples, 2), scratch_ / "voice.caf", context_, std::nullopt);
  ASSERT_TRUE(report) << report.error().text();
  // The loudness may be missing or finite, and either is accepted; the gain has to be finite in
  // both cases, since it multiplies the samples.
  if (report->lufs) {
    EXPECT_TRUE(std::isfinite(*report->lufs));
  }
  EXPECT_TRUE(std::isfinite(report->pre_gain_db));
  EXPECT_EQ(read_sound_file(scratch_ / "voice.caf").frames(), 20'000u);
}

TEST_F(DenoiseJobTest, TheChunkedReaderHandsOnEveryFrameOnceInChunksOf8192) {
  struct Case {
    std::size_t frames;
    std::vector<std::size_t> chunks;
    int checkpoints;
  };
  // 20,000 is 2 · 8192 + 3616. At 16,384 a third round finds nothing due and skips the consumer,
  // yet still passes a checkpoint, hence 3 for two chunks.
  const Case cases[] = {
      {20'000, {8192, 8192, 3616}, 3},
      {16'384, {8192, 8192}, 3},  // the end is known only after the last whole chunk
      {100, {100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    std::vector<float> samples(c.frames * 2);
    // Multiples of 1/8192 below 0.5 are exact in a float, which allows the comparison for equality
    // below.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 4096) / 8192.0f;
    const fs::path path = source(samples, 2);
    RecordingJobContext context;
    std::vector<std::size_t> chunks;
    std::vector<float> got;
    auto read = DeepFilterJob::read(path, 2, std::nullopt, context, [&](std::span<float> chunk) {
      chunks.push_back(chunk.size() / 2);
      // The samples are copied out because the reader reuses its chunk buffer for the next round.
      got.insert(got.end(), chunk.begin(), chunk.end());
      return Result<void, MediaError>{};
    });
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, c.frames);
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(context.checks, c.checkpoints);
    EXPECT_EQ(got, samples);
  }

  // The consumer's error ends reading as it came.
  RecordingJobContext context;
  auto refused = DeepFilterJob::read(
      source(tone(20'000, 1, 0.1), 1), 1, std::nullopt, context,
      [](std::span<float>) -> Result<void, MediaError> { return unexpected(MediaError::failed("full disk")); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MediaError::failed("full disk"));
  // The consumer failed on the first chunk, and its error returns before that chunk's checkpoint
  // is reached.
  EXPECT_EQ(context.checks, 0);
}

}  // namespace
}  // namespace corvelin::deep_filter
