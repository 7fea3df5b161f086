/*
 * Runs the whole de-reverb job on small generated sounds in a scratch folder and checks the voice,
 * the reports, the progress, the note and what is left behind after a failure or a cancellation.
 * The fixture installs a pass-through denoiser before each test, writes the sources and makes
 * output folders. A recording context stands for the job's owner: it keeps the fractions and notes
 * it is given and can cancel at a chosen check. Expected values come from the frame counts, from
 * measuring the same samples directly, or from opening the same bad file directly.
 */
#include "media/dereverb/dereverb_job.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/deep_filter/denoise_report.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/dereverb/reverb_measure.h"
#include "media/dereverb/testing/decaying_bursts.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/testing/sound_file_test_support.h"

namespace corvelin::dereverb {
namespace {

namespace fs = std::filesystem;
using corvelin::testing::RecordingJobContext;
using testing_support::decaying_bursts;
using testing_support::DecayingBursts;
using testing_support::read_sound_file;
using testing_support::ScratchFolder;

// `frames` interleaved frames of `channels` channels, each channel a tone of its own.
std::vector<float> tones(std::size_t frames, std::size_t channels) {
  // Value-initialised to silence, then filled frame by frame. The channel number sets both the
  // pitch and the starting phase: frame 10 of channel 1 is 0.1·sin(0.05·2·10 + 1) = 0.1·sin(2).
  std::vector<float> samples(frames * channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::size_t c = 0; c < channels; ++c)
      samples[f * channels + c] =
          static_cast<float>(0.1 * std::sin(0.05 * static_cast<double>((c + 1) * f) + static_cast<double>(c)));
  return samples;
}

// The names directly inside the folder, files and folders alike, without descending. Directory
// iteration has no set order, so they are sorted to compare with a fixed list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

class DeReverbJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // runtime.
    ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
    // A stand-in denoiser that passes the voice through.
    testing_support::TestDeepFilterModel passing;
    passing.gains.assign(32, 1.0f);
    passing.lsnr = 40;
    testing_support::use_test_deep_filter_model(passing);
  }

  // Calls that give no name share "source.wav", so a test has to be done with one source before it
  // makes the next.
  fs::path source(const std::vector<float>& samples, std::uint32_t channels, const std::string& name = "source.wav") {
    const fs::path path = scratch_ / name;
    testing_support::write_sound_file(path, samples, channels);
    return path;
  }

  // An existing folder of that name is taken as it is, so tests that list a folder's contents give
  // each run a name of its own.
  fs::path folder(const std::string& name) {
    const fs::path made = scratch_ / name;
    fs::create_directories(made);
    return made;
  }

  // GoogleTest builds a new fixture for each test, so this member is made anew for each one too.
  ScratchFolder scratch_{"dereverb-job"};
};

TEST_F(DeReverbJobTest, KeepsOneOrTwoChannelsWithOrWithoutDenoise) {
  struct Case {
    std::uint32_t source, kept;
    bool denoise;
  };
  // Six and three channels check the limit of two, one and two that smaller counts are kept. The
  // folder name joins the channel count and the denoise flag, so the two mono runs don't share a
  // folder.
  for (const Case c : {Case{1, 1, false}, Case{2, 2, false}, Case{6, 2, false}, Case{1, 1, true}, Case{3, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << c.source << " channels, denoise " << c.denoise);
    const fs::path out = folder("out-" + std::to_string(c.source) + (c.denoise ? "-denoised" : ""));
    RecordingJobContext context;
    auto report = DeReverbJob::run(source(tones(30'000, c.source), c.source), out, context, std::nullopt, c.denoise);
    ASSERT_TRUE(report) << report.error().text();

    const testing_support::StoredSound voice = read_sound_file(out / "voice.caf");
    EXPECT_EQ(voice.channels, c.kept);
    EXPECT_EQ(voice.frames(), 30'000u);
    // 30,000 frames at 48 kHz are 0.625 s.
    EXPECT_DOUBLE_EQ(report->seconds, 30'000 / 48'000.0);
    // Compared field by field without tolerance, so the doubles, the measured time among them,
    // must survive being written as JSON and read back.
    EXPECT_EQ(DereverbReport::read(out), *report);
    if (c.denoise) {
      // The exact list also shows that "dereverbed.caf" is gone after a successful run.
      EXPECT_EQ(names_in(out), (std::vector<std::string>{"denoise.json", "dereverb.json", "voice.caf"}));
      const std::optional<DenoiseReport> denoised = DenoiseReport::read(out);
      ASSERT_TRUE(denoised);
      // Equal lengths mean the intermediate file gave the denoiser neither extra nor missing
      // frames.
      EXPECT_DOUBLE_EQ(denoised->seconds, report->seconds);
    } else {
      EXPECT_EQ(names_in(out), (std::vector<std::string>{"dereverb.json", "voice.caf"}));
    }
  }
}

TEST_F(DeReverbJobTest, ReportsTheRoomsDecayAndTheAmountItCallsFor) {
  DecayingBursts room;
  room.decay_ms = 400;
  const std::vector<float> ringing = decaying_bursts(room);
  // The expected reading comes from one push of all the samples, while the job pushes chunks of
  // 8192 frames. The two can match exactly because the measure keeps the unused tail of a push for
  // the next one.
  ReverbMeasure measure;
  measure.push_interleaved(ringing, 1);
  const ReverbReading expected = measure.reading();
  ASSERT_TRUE(expected.measured());

  struct Case {
    const char* name;
    std::vector<float> samples;
    ReverbReading reading;
    double amount;
    const char* text;
  };
  // A decay above 400 ms is well past 212 ms, so its amount is exactly 1. Silence has no peak 30
  // dB above its own floor, so it yields no decays and an amount of 0. The texts are parts of a
  // regular expression, hence the escaped brackets.
  const Case cases[] = {
      {"ringing", ringing, expected, 1, "full \\(the room decays in 4\\d\\d ms\\)"},
      {"silence", std::vector<float>(ringing.size()), {}, 0, "off \\(too little speech to measure the room\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingJobContext context;
    auto report = DeReverbJob::render(source(c.samples, 1), scratch_ / "voice.caf", context, std::nullopt);
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->decay_ms, c.reading.decay_ms) << "the render measures what it decodes";
    EXPECT_EQ(report->decays, c.reading.decays);
    EXPECT_EQ(report->auto_amount, c.amount);
    EXPECT_EQ(report->port, "wpe-port1");
    EXPECT_GE(report->took, 0);
    ASSERT_EQ(context.notes.size(), 1u);
    // The whole note must match, with nothing before or after it. The elapsed time and the speed
    // differ from run to run, so only their form is checked.
    EXPECT_TRUE(std::regex_match(
        context.notes[0],
        std::regex(R"(De-reverb: 4\.\d s in \d+\.\d s \(\d+x real time\), auto )" + std::string(c.text))))
        << context.notes[0];
  }
}

TEST_F(DeReverbJobTest, ARangeIsAllThatIsDecodedAndMeasured) {
  // Three bursts; the range holds only the second, whose four decays are too few to measure the room.
  DecayingBursts room;
  room.lead_s = 0.5;
  room.gap_s = 1.5;
  const fs::path path = source(decaying_bursts(room), 1);
  // Starts at 2 s and lasts 1.5 s, which at 48 kHz is the 72,000 frames expected below.
  // Multiplying before dividing keeps the half second in whole-number arithmetic.
  const TimeRange range{Time{Time::per_second * 2}, Time{Time::per_second * 3 / 2}};
  RecordingJobContext context;
  auto report = DeReverbJob::run(path, folder("ranged"), context, range, false);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_DOUBLE_EQ(report->seconds, 1.5);
  // The measure pools the decays of its four frequency bands, so one burst found once in each
  // gives 4. The count is reported even when it is too small for a decay time.
  EXPECT_EQ(report->decays, 4u);
  EXPECT_EQ(report->decay_ms, std::nullopt);
  EXPECT_EQ(read_sound_file(scratch_ / "ranged" / "voice.caf").frames(), 72'000u);
}

TEST_F(DeReverbJobTest, ProgressStaysWithinEachStepsSlice) {
  const fs::path path = source(tones(40'000, 2), 2);
  {
    RecordingJobContext context;
    ASSERT_TRUE(DeReverbJob::run(path, folder("plain"), context, std::nullopt, false));
    const std::vector<double>& f = context.fractions;
    // 40,000 frames make four chunks of 8192 and a last one of 7232.
    ASSERT_EQ(f.size(), 5u) << "one report a chunk";
    EXPECT_TRUE(std::ranges::is_sorted(f));
    // One chunk of 8192 out of 40,000 frames is 0.2048 of the sound, so the first report is about
    // 0.1946.
    EXPECT_NEAR(f[0], 0.95 * 8192 / 40'000, 1e-6);
    EXPECT_DOUBLE_EQ(f.back(), 0.95);
  }
  RecordingJobContext context;
  ASSERT_TRUE(DeReverbJob::run(path, folder("denoised"), context, std::nullopt, true));
  const std::vector<double>& f = context.fractions;
  EXPECT_TRUE(std::ranges::is_sorted(f));
  const auto halfway = std::ranges::find_if(f, [](double x) { return x >= 0.5; });
  ASSERT_EQ(halfway - f.begin(), 5) << "the de-reverb step's five chunks come first";
  // The step's own end at 0.95 fills only the first half of the job: 0.95 · 0.5 = 0.475.
  EXPECT_DOUBLE_EQ(f[4], 0.475);
  EXPECT_GT(f[5], 0.5);
  // The intermediate file's length is known only to a whole packet, so the denoise step may end a little short.
  EXPECT_GT(f.back(), 0.95);
  EXPECT_LE(f.back(), 1.0);
}

TEST_F(DeReverbJobTest, FailuresComeBackAndLeaveNoIntermediateFileOrReport) {
  const fs::path good = source(tones(20'000, 1), 1);
  const fs::path missing = scratch_ / "missing.wav";
  const fs::path garbage = scratch_ / "garbage.wav";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it.
  std::ofstream(garbage) << "not a sound file at all";

  for (const bool denoise : {false, true}) {
    for (const fs::path& path : {missing, garbage}) {
      SCOPED_TRACE(path.filename().native() + (denoise ? " denoised" : ""));
      // Opening the file directly gives the error that the job must hand back unchanged.
      auto opened = av::audio::AudioReader::open(path);
      ASSERT_FALSE(opened);
      const fs::path out = folder(std::string("unreadable-") + (denoise ? "d-" : "") + path.stem().native());
      RecordingJobContext context;
      auto report = DeReverbJob::run(path, out, context, std::nullopt, denoise);
      ASSERT_FALSE(report);
      EXPECT_EQ(report.error(), opened.error());
      // An unreadable source must not leave even an empty voice file.
      EXPECT_TRUE(names_in(out).empty());
    }
  }

  // The denoise step fails where a folder holds the voice's name, which can be neither removed nor created.
  const fs::path blocked = folder("blocked");
  // The inner folder matters: std::filesystem::remove would delete an empty "voice.caf" folder,
  // but not one with something in it.
  fs::create_directories(blocked / "voice.caf" / "inside");
  RecordingJobContext context;
  auto report = DeReverbJob::run(good, blocked, context, std::nullopt, true);
  ASSERT_FALSE(report);
  EXPECT_FALSE(context.fractions.empty()) << "the de-reverb step ran";
  // Neither "dereverbed.caf" nor "dereverb.json" may remain, so a failed denoise step leaves no
  // report of the finished first step.
  EXPECT_EQ(names_in(blocked), std::vector<std::string>{"voice.caf"});

  // A report that can't be written fails the job with the system's message; the voice is there.
  const fs::path unwritable = folder("unwritable");
  fs::create_directories(unwritable / "dereverb.json");
  report = DeReverbJob::run(good, unwritable, context, std::nullopt, false);
  ASSERT_FALSE(report);
  // The message is taken from the error code, so the test doesn't depend on the platform's
  // wording.
  EXPECT_EQ(report.error(), MediaError::failed(std::make_error_code(std::errc::is_a_directory).message()));
  EXPECT_EQ(read_sound_file(unwritable / "voice.caf").frames(), 20'000u);
}

TEST_F(DeReverbJobTest, CancellingAtACheckpointEndsTheJobInEitherStep) {
  // Five chunks: five checkpoints de-reverbing, then ten denoising (a measuring and a denoising pass).
  const fs::path path = source(tones(40'000, 1), 1);
  // These are the first and last checkpoints of each step: 1 and 5 while de-reverbing, 6 and 15
  // while denoising.
  for (const int at : {1, 5, 6, 15}) {
    SCOPED_TRACE(at);
    const fs::path out = folder("cancelled-" + std::to_string(at));
    RecordingJobContext context(at);
    auto report = DeReverbJob::run(path, out, context, std::nullopt, true);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), cancellation_error());
    EXPECT_EQ(context.checks, at) << "no work past the cancelled checkpoint";
    // An empty folder passes as well; what may not remain is the intermediate file or either
    // report.
    for (const std::string& name : names_in(out)) EXPECT_EQ(name, "voice.caf") << "only the unfinished voice";
  }
}

}  // namespace
}  // namespace corvelin::dereverb
