#include "media/isolated_voice/isolated_voice_job.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/isolated_voice/platform_isolation.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/sound/isolation/framed_isolation.h"
#include "media/sound/testing/scripted_sound_stream.h"
#include "media/sound/testing/sound_file_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using av::audio::IsolationSource;
using av::audio::RenderStep;
using av::audio::SoundBackend;
using av::audio::VoiceIsolationUnit;
using corvelin::testing::RecordingJobContext;
using corvelin::testing::ScriptedSoundStream;
using testing_support::read_sound_file;
using testing_support::ScratchFolder;

constexpr double kRate = 48000;
// One step of 16-bit sound, with room for rounding.
constexpr float kTolerance = 1.5f / 32768;

// A sample that differs from its neighbours and between channels, so a misplaced frame shows.
float sample(std::size_t frame, std::size_t channel) {
  return static_cast<float>((frame * 7 + channel * 311) % 2000) / 2000.0f - 0.5f;
}

// What the scripted units saw, kept by the test after the unit is gone.
struct UnitLog {
  std::size_t channels = 0;
  bool high_quality = false;
  int opened = 0;
  std::vector<std::size_t> asked;  // frames asked by every render call
};

using Answer = std::function<std::optional<Result<RenderStep, MediaError>>(int call)>;

// Hands its input back `delay` frames late and reports `reported` as its latency; `answer` may replace the
// answer of any call (numbered from 0) before anything is pulled.
struct UnitScript {
  std::uint32_t reported = 0;
  std::size_t delay = 0;
  Answer answer;
};

class ScriptedUnit final : public VoiceIsolationUnit {
 public:
  ScriptedUnit(std::size_t channels, IsolationSource input, UnitScript script, std::shared_ptr<UnitLog> log)
      : input_(std::move(input)),
        script_(std::move(script)),
        log_(std::move(log)),
        lines_(channels, std::deque<float>(script_.delay, 0.0f)) {}

  std::uint32_t reported_latency() const override { return script_.reported; }

  Result<RenderStep, MediaError> render(std::size_t frames, std::span<std::vector<float>> outputs) override {
    const int call = static_cast<int>(log_->asked.size());
    log_->asked.push_back(frames);
    if (script_.answer)
      if (auto answer = script_.answer(call)) return *answer;
    std::vector<std::vector<float>> pulled(lines_.size(), std::vector<float>(frames));
    std::vector<std::span<float>> slices(pulled.begin(), pulled.end());
    input_(slices, frames);
    for (std::size_t c = 0; c < lines_.size(); ++c) {
      lines_[c].insert(lines_[c].end(), pulled[c].begin(), pulled[c].end());
      std::copy_n(lines_[c].begin(), frames, outputs[c].begin());
      lines_[c].erase(lines_[c].begin(), lines_[c].begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return RenderStep::rendered(frames);
  }

 private:
  IsolationSource input_;
  UnitScript script_;
  std::shared_ptr<UnitLog> log_;
  std::vector<std::deque<float>> lines_;
};

IsolatedVoiceJob::UnitOpener scripted(UnitScript script, std::shared_ptr<UnitLog> log) {
  return [script, log](std::size_t channels, bool high_quality,
                       IsolationSource input) -> Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> {
    log->channels = channels;
    log->high_quality = high_quality;
    ++log->opened;
    return std::unique_ptr<VoiceIsolationUnit>(std::make_unique<ScriptedUnit>(channels, std::move(input), script, log));
  };
}

// A source of `channels` channels at 48 kHz that promises `duration` seconds and delivers `frames` frames of
// sample() in 1000-frame chunks at the requested channel count, stamped from the requested range's start;
// with `fail_after`, a decoding failure follows that many chunks.
SoundBackend scripted_sound(std::uint32_t channels, double duration, std::size_t frames,
                            std::optional<std::size_t> fail_after = std::nullopt) {
  return SoundBackend{
      [=](const fs::path&) -> Result<av::audio::SoundFileFacts, av::audio::AudioError> {
        return av::audio::SoundFileFacts{kRate, channels, duration};
      },
      [=](const fs::path&, const av::audio::ReadRequest& request)
          -> Result<std::unique_ptr<av::audio::AudioStream>, av::audio::AudioError> {
        const std::size_t count = request.channels.value_or(channels);
        const double start = request.range ? request.range->start.seconds() : 0.0;
        std::deque<av::audio::StreamItem> items;
        for (std::size_t at = 0; at < frames; at += 1000) {
          if (fail_after && items.size() == *fail_after) {
            items.emplace_back(std::string("broken"));
            break;
          }
          const std::size_t n = std::min<std::size_t>(1000, frames - at);
          av::audio::AudioChunk chunk;
          for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < count; ++c) chunk.samples.push_back(sample(at + f, c));
          chunk.frames = n;
          chunk.time = {std::llround((start + static_cast<double>(at) / kRate) * 1e6), 1'000'000, true};
          items.emplace_back(std::move(chunk));
        }
        return std::unique_ptr<av::audio::AudioStream>(std::make_unique<ScriptedSoundStream>(std::move(items)));
      }};
}

class IsolatedVoiceJobTest : public ::testing::Test {
 protected:
  fs::path voice() const { return scratch_.path() / "voice.caf"; }

  // Every frame of the written voice equals the source's frame `offset` frames on, channel for channel.
  static void expect_source(const testing_support::StoredSound& sound, std::size_t offset = 0) {
    for (std::size_t f = 0; f < sound.frames(); ++f)
      for (std::size_t c = 0; c < sound.channels; ++c)
        ASSERT_NEAR(sound.samples[f * sound.channels + c], sample(f + offset, c), kTolerance)
            << "frame " << f << " channel " << c;
  }

  ScratchFolder scratch_{"isolated-voice-job"};
  RecordingJobContext context_;
};

// The unit's delay is dropped at the front and the drain stops at the input's end, so the voice holds the
// source frame for frame; a unit that reports no latency is taken to have the default of its mode.
TEST_F(IsolatedVoiceJobTest, WritesTheSourceFrameForFrameWithTheDelayTrimmed) {
  struct Case {
    std::uint32_t source_channels;
    std::size_t frames;
    std::uint32_t reported;
    std::size_t delay;
    VoiceModel method;
  };
  const Case cases[] = {
      {1, 10'000, 1920, 1920, VoiceModel::voice},
      {2, 10'000, 0, 3665, VoiceModel::voice},
      {2, 10'000, 0, 6360, VoiceModel::highQualityVoice},
      {5, 3 * 4096, 500, 500, VoiceModel::highQualityVoice},  // read as two channels
      {1, 100, 0, 3665, VoiceModel::voice},                   // shorter than the delay
      {1, 70'000, 9000, 9000, VoiceModel::voice},             // a delay over two blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source_channels << " channels, " << c.frames << " frames, delay "
                                      << c.delay);
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{
        scripted({c.reported, c.delay, {}}, log),
        scripted_sound(c.source_channels, static_cast<double>(c.frames) / kRate, c.frames)};
    const auto written = IsolatedVoiceJob::render("source.wav", c.method, voice(), context_, std::nullopt, seams);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, c.frames);
    EXPECT_EQ(log->channels, std::min<std::uint32_t>(c.source_channels, 2));
    EXPECT_EQ(log->high_quality, c.method == VoiceModel::highQualityVoice);
    // The input and the delay were asked for in blocks of at most 4096, and no block more once the input ended
    // (the feed only learns of its end when a block runs past it).
    std::size_t asked = 0;
    for (const std::size_t n : log->asked) {
      EXPECT_LE(n, IsolatedVoiceJob::kBlock);
      asked += n;
    }
    EXPECT_GE(asked, c.frames + c.delay);
    EXPECT_LT(asked, c.frames + c.delay + IsolatedVoiceJob::kBlock);

    const testing_support::StoredSound sound = read_sound_file(voice());
    ASSERT_EQ(sound.channels, log->channels);
    ASSERT_EQ(sound.frames(), c.frames);
    expect_source(sound);
  }
}

// A shortfall against the promised duration under one second is silence made up; a larger one, or an unknown
// duration, is left as delivered, and a source delivering more than promised is not cut.
TEST_F(IsolatedVoiceJobTest, PadsAShortfallOfLessThanASecond) {
  struct Case {
    double duration_frames;
    std::size_t expected;
  };
  const Case cases[] = {
      {10'000 + 24'000, 34'000}, {10'000 + 47'999, 57'999}, {10'000 + 48'000, 10'000},
      {10'000 + 60'000, 10'000}, {9'000, 10'000},           {std::numeric_limits<double>::quiet_NaN(), 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration_frames);
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{scripted({960, 960, {}}, log),
                                        scripted_sound(1, c.duration_frames / kRate, 10'000)};
    const auto written =
        IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), context_, std::nullopt, seams);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, c.expected);
    const testing_support::StoredSound sound = read_sound_file(voice());
    ASSERT_EQ(sound.frames(), c.expected);
    for (std::size_t f = 0; f < sound.frames(); ++f)
      ASSERT_NEAR(sound.samples[f], f < 10'000 ? sample(f, 0) : 0.0f, kTolerance) << "frame " << f;
  }
}

// What the unit answers besides frames: stalls are tolerated up to 1000 in a row with a cancellation check after
// each, and the allowance starts again after every rendered block; failures end the render with their sentence
// or the unit's own error, leaving the partly written file in place.
TEST_F(IsolatedVoiceJobTest, StallsAndFailuresOfTheUnit) {
  const auto stall_on = [](int from, int to) -> Answer {
    return [=](int call) -> std::optional<Result<RenderStep, MediaError>> {
      if (call >= from && call < to) return RenderStep::stalled();
      return std::nullopt;
    };
  };
  const auto at_call = [](int at, Result<RenderStep, MediaError> answer) -> Answer {
    return [=](int call) -> std::optional<Result<RenderStep, MediaError>> {
      if (call == at) return answer;
      return std::nullopt;
    };
  };
  const MediaError unit_error = MediaError::unreadable("unit", "gone");
  struct Case {
    const char* name;
    Answer answer;
    std::optional<MediaError> error;
    int checks;  // cancellation checks the job made
  };
  const Case cases[] = {
      {"1000 stalls", stall_on(0, 1000), std::nullopt, 1000},
      {"1001 stalls", stall_on(0, 1001), MediaError::failed("Voice isolation stalled"), 1000},
      {"1000 stalls either side of a block",
       [](int call) -> std::optional<Result<RenderStep, MediaError>> {
         if (call != 1000 && call <= 2000) return RenderStep::stalled();
         return std::nullopt;
       },
       std::nullopt, 2000},
      {"1001 empty blocks",
       [](int) -> std::optional<Result<RenderStep, MediaError>> { return RenderStep::rendered(0); },
       MediaError::failed("Voice isolation stalled"), 1000},
      {"failed", at_call(2, RenderStep{RenderStep::Errored{}}),
       MediaError::failed("Voice isolation failed while rendering"), 0},
      {"other stop", at_call(2, RenderStep{RenderStep::Unexpected{}}),
       MediaError::failed("Voice isolation stopped unexpectedly"), 0},
      {"more frames than the buffers hold", at_call(2, RenderStep::rendered(IsolatedVoiceJob::kBlock + 1)),
       MediaError::failed("Voice isolation stopped unexpectedly"), 0},
      {"the unit's error", at_call(2, unexpected(unit_error)), unit_error, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingJobContext context;
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{scripted({100, 100, c.answer}, log), scripted_sound(1, 20'000 / kRate, 20'000)};
    const auto written =
        IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), context, std::nullopt, seams);
    EXPECT_EQ(context.checks, c.checks);
    if (!c.error) {
      ASSERT_TRUE(written) << written.error().text();
      EXPECT_EQ(*written, 20'000u);
      expect_source(read_sound_file(voice()));
      continue;
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), *c.error);
    EXPECT_TRUE(fs::exists(voice()));
  }
}

// Cancellation is noticed after a stall and at every 32nd block, where progress is reported too.
TEST_F(IsolatedVoiceJobTest, CancelsBetweenStallsAndEvery32Blocks) {
  constexpr std::size_t kFrames = 40 * IsolatedVoiceJob::kBlock;
  const auto stalling = [](int call) -> std::optional<Result<RenderStep, MediaError>> {
    if (call < 5) return RenderStep::stalled();
    return std::nullopt;
  };
  {
    RecordingJobContext cancelling(3);
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{scripted({0, 3665, stalling}, log),
                                        scripted_sound(1, kFrames / kRate, kFrames)};
    const auto written =
        IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), cancelling, std::nullopt, seams);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), cancellation_error());
    EXPECT_EQ(log->asked.size(), 3u);
  }
  {
    RecordingJobContext cancelling(1);
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{scripted({0, 3665, {}}, log), scripted_sound(1, kFrames / kRate, kFrames)};
    const auto written =
        IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), cancelling, std::nullopt, seams);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), cancellation_error());
    EXPECT_EQ(log->asked.size(), 32u);
    EXPECT_TRUE(cancelling.fractions.empty());
  }
  {
    RecordingJobContext context;
    auto log = std::make_shared<UnitLog>();
    const IsolatedVoiceJob::Seams seams{scripted({0, 3665, {}}, log), scripted_sound(1, kFrames / kRate, kFrames)};
    ASSERT_TRUE(IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), context, std::nullopt, seams));
    // 41 blocks in all (the input and the delay): one report, after the 32nd.
    EXPECT_EQ(context.checks, 1);
    ASSERT_EQ(context.fractions.size(), 1u);
    EXPECT_DOUBLE_EQ(context.fractions[0], static_cast<double>(32 * IsolatedVoiceJob::kBlock - 3665) / kFrames);
  }
}

// A decoding failure met while the unit pulls its input is returned right after that render call.
TEST_F(IsolatedVoiceJobTest, ReturnsADecodingFailureAfterTheRenderThatMetIt) {
  auto log = std::make_shared<UnitLog>();
  const IsolatedVoiceJob::Seams seams{scripted({100, 100, {}}, log), scripted_sound(1, 20'000 / kRate, 20'000, 6)};
  const auto written =
      IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), context_, std::nullopt, seams);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), MediaError::failed("Audio decoding failed: broken"));
  // The first block took 4096 of the 6000 frames before the failure; the second met it.
  EXPECT_EQ(log->asked.size(), 2u);
  EXPECT_TRUE(fs::exists(voice()));
}

// Opening failures of the reader and the unit are returned as they came.
TEST_F(IsolatedVoiceJobTest, OpeningFailuresAreReturned) {
  const MediaError refused = MediaError::not_applicable(av::audio::platform::kNoIsolationUnit);
  const IsolatedVoiceJob::Seams no_unit{
      [&](std::size_t, bool, IsolationSource) -> Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> {
        return unexpected(refused);
      },
      scripted_sound(2, 1, 48'000)};
  const auto without_unit =
      IsolatedVoiceJob::render("source.wav", VoiceModel::voice, voice(), context_, std::nullopt, no_unit);
  ASSERT_FALSE(without_unit);
  EXPECT_EQ(without_unit.error(), refused);

  auto log = std::make_shared<UnitLog>();
  const IsolatedVoiceJob::Seams unit_only{scripted({}, log), std::nullopt};
  const auto missing = IsolatedVoiceJob::render(scratch_.path() / "missing.wav", VoiceModel::voice, voice(), context_,
                                                std::nullopt, unit_only);
  EXPECT_FALSE(missing);
  EXPECT_EQ(log->opened, 0);
}

// Real files through the platform's reader: a range starts the voice at its start, and five channels come out
// as two.
TEST_F(IsolatedVoiceJobTest, RendersARangeOfARealFile) {
  struct Case {
    std::uint32_t channels;
    std::optional<TimeRange> range;
    std::size_t frames, offset;
  };
  const Case cases[] = {
      {1, TimeRange{Time{Time::per_second / 10}, Time{Time::per_second / 5}}, 9600, 4800},
      {5, std::nullopt, 20'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    std::vector<float> samples;
    for (std::size_t f = 0; f < 20'000; ++f)
      for (std::size_t ch = 0; ch < c.channels; ++ch) samples.push_back(sample(f, ch));
    const fs::path source = scratch_.path() / "source.wav";
    testing_support::write_sound_file(source, samples, c.channels);
    auto log = std::make_shared<UnitLog>();
    const auto written = IsolatedVoiceJob::render(source, VoiceModel::voice, voice(), context_, c.range,
                                                  {scripted({1920, 1920, {}}, log), std::nullopt});
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, c.frames);
    const testing_support::StoredSound sound = read_sound_file(voice());
    EXPECT_EQ(sound.channels, std::min<std::uint32_t>(c.channels, 2));
    ASSERT_EQ(sound.frames(), c.frames);
    if (c.channels == 1) expect_source(sound, c.offset);
  }
}

class IsolatedVoiceModelTest : public IsolatedVoiceJobTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
    testing_support::TestDeepFilterModel passing;
    passing.gains.assign(32, 1.0f);
    passing.lsnr = 40;
    testing_support::use_test_deep_filter_model(passing);
  }
  void TearDown() override { av::audio::RNNOISE.store(false, std::memory_order_release); }
};

// Without an opener the switch chooses the unit when the render opens it: the system's isolation unit, or the
// framed suppressor while the switch is on.
TEST_F(IsolatedVoiceModelTest, TheSwitchChoosesTheSuppressor) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    av::audio::RNNOISE.store(on, std::memory_order_release);
    auto unit = IsolatedVoiceJob::open_unit(1, false, [](std::span<const std::span<float>>, std::size_t) {});
    ASSERT_TRUE(unit) << unit.error().text();
    EXPECT_EQ((*unit)->reported_latency(),
              on ? 2 * av::audio::rnnoise::kFrame : av::audio::platform::kIsolationLatency);

    const auto written = IsolatedVoiceJob::render("source.wav", VoiceModel::highQualityVoice, voice(), context_,
                                                  std::nullopt, {{}, scripted_sound(2, 30'000 / kRate, 30'000)});
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, 30'000u);
    EXPECT_EQ(read_sound_file(voice()).channels, 2u);
  }
}

// Each model leaves "voice.caf" in the folder, with the reports of the job it handed over to; the two
// voice-isolation models alone go through the unit, and a model outside the known ones denoises.
TEST_F(IsolatedVoiceModelTest, RunDispatchesOnTheModel) {
  struct Case {
    VoiceModel method;
    std::vector<std::string> files;
    bool isolates;
  };
  const Case cases[] = {
      {VoiceModel::voice, {"voice.caf"}, true},
      {VoiceModel::highQualityVoice, {"voice.caf"}, true},
      {VoiceModel::deepFilterNet3, {"denoise.json", "voice.caf"}, false},
      {VoiceModel::wpe, {"dereverb.json", "voice.caf"}, false},
      {VoiceModel::wpeDeepFilterNet3, {"denoise.json", "dereverb.json", "voice.caf"}, false},
      {static_cast<VoiceModel>(9), {"denoise.json", "voice.caf"}, false},
  };
  std::vector<float> samples;
  for (std::size_t f = 0; f < 24'000; ++f) samples.push_back(0.3f * sample(f, 0));
  const fs::path source = scratch_.path() / "source.wav";
  testing_support::write_sound_file(source, samples, 1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    const fs::path folder = scratch_.path() / std::to_string(n++);
    fs::create_directories(folder);
    auto log = std::make_shared<UnitLog>();
    const auto ran = IsolatedVoiceJob::run(source, c.method, folder, context_, std::nullopt,
                                           {scripted({1920, 1920, {}}, log), std::nullopt});
    ASSERT_TRUE(ran) << ran.error().text();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    EXPECT_EQ(names, c.files);
    EXPECT_EQ(log->opened, c.isolates ? 1 : 0);
    if (c.isolates) {
      EXPECT_EQ(log->high_quality, c.method == VoiceModel::highQualityVoice);
    }
    EXPECT_EQ(read_sound_file(folder / "voice.caf").frames(), 24'000u);
  }
}

}  // namespace
}  // namespace corvelin
