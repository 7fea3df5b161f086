/*
 * Checks how an export's loudness is steered and measured: picking a gain from pairs of gain and
 * loudness, running sound through a chain with or without a ceiling, and handing out the master
 * sound in chunks on a fixed grid. FakeMix plays a scripted list of blocks and failures, and drain
 * reads a MasterAudio to its end so that times and samples can be compared whole. The samples are
 * ramps that tell their frame number, so a lost, doubled or shifted frame shows as a mismatch.
 */
#include "media/export/export_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "media/composition/mix_meter.h"
#include "media/export/export_pipeline.h"

namespace corvelin::render {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kFrame = Time::per_sample_48k;

TEST(GainForTarget, Table) {
  using Pairs = std::vector<std::pair<double, double>>;
  struct Case {
    const char* name;
    Pairs pairs;
    double target;
    std::optional<double> gain;
  };
  // Between two pairs the gain is interpolated: -18.75 lies halfway from -19 to -18.5, hence 1.5.
  // Outside them the nearest two pairs give a slope: 0.5 per dB above the highest, so 2 + 2.5 /
  // 0.5 = 7. That slope is held between 0.3 and 1.2: the flat case gives 2.5 + 2.1 / 0.3 = 9.5,
  // the steep one divides by 1.2 instead of 3. A single finite pair counts as slope 1, so 3 + 6 =
  // 9.
  const Case cases[] = {
      {"bracketed", {{0, -20}, {1, -19}, {2, -18.5}}, -18.75, 1.5},
      {"order of the pairs does not matter", {{2, -18.5}, {0, -20}, {1, -19}}, -18.75, 1.5},
      {"above the highest", {{0, -20}, {1, -19}, {2, -18.5}}, -16, 7.0},
      {"below the lowest", {{0, -20}, {1, -19}, {2, -18.5}}, -22, -2.0},
      {"flat slope raised to the floor", {{0, -14.2}, {2.5, -14.1}}, -12, 9.5},
      {"steep slope held at its ceiling", {{0, -20}, {1, -17}}, -14, 1 + 3 / 1.2},
      {"equal loudness at the target", {{0, -14}, {3, -14}}, -14, 0.0},
      {"equal gains", {{1, -20}, {1, -18}}, -10, 1 + 8 / 1.2},
      {"one pair", {{3, -20}}, -14, 9.0},
      {"non-finite loudness left out", {{0, kNaN}, {1, -20}, {2, -kInf}}, -14, 7.0},
      {"none finite", {{0, -kInf}, {1, kNaN}}, -14, std::nullopt},
      {"none at all", {}, -14, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> gain = ExportPipeline::gain_for_target(c.pairs, c.target);
    // Stops the test on a mismatch, since the comparison below dereferences both optionals.
    ASSERT_EQ(gain.has_value(), c.gain.has_value()) << c.name;
    if (gain) {
      EXPECT_NEAR(*gain, *c.gain, 1e-9) << c.name;
    }
  }
}

TEST(GainForTarget, GainsThatDoNotCompareNeverCrash) {
  // NaN compares false with everything, so these gains have no consistent order to sort or search
  // by. Which gain comes out is left open; the call only has to return.
  const std::vector<std::pair<double, double>> pairs = {{kNaN, -20}, {1, -19}, {kNaN, -18}};
  (void)ExportPipeline::gain_for_target(pairs, -14);
}

TEST(ExportSound, GainsAtOrBelowMinus96MeasureSilence) {
  // -96 itself already counts as silence, and NaN falls on the same side instead of spreading into
  // the samples. Just above the limit, -95.9 still gives the ordinary factor, about 0.000016.
  for (const double db : {-96.0, -200.0, -kInf, kNaN}) EXPECT_EQ(export_sound::gain_factor(db), 0.0f) << db;
  EXPECT_NEAR(export_sound::gain_factor(-95.9), std::pow(10.0, -95.9 / 20), 1e-9);
  EXPECT_EQ(export_sound::gain_factor(0), 1.0f);

  // 9,600 stereo frames, processed ten times: two seconds at 48 kHz, so that there is sound enough
  // to measure. Exact zeros must come out both with and without a ceiling, and both measures then
  // read minus infinity.
  const std::vector<float> loud(9'600 * 2, 0.5f);
  for (const std::optional<double> ceiling : {std::optional<double>{}, std::optional<double>{-1.0}}) {
    export_sound::Chain chain = export_sound::Chain::create(-96, ceiling);
    for (int i = 0; i < 10; ++i) chain.process(loud);
    const Loudness measured = chain.finish();
    EXPECT_EQ(measured.integratedLUFS, -kInf);
    EXPECT_EQ(measured.truePeakDBTP, -kInf);
  }
}

TEST(ExportSound, PairingAndTheCappedShift) {
  const std::vector<double> gains = {-3, 0, 28, 31};
  const std::vector<Loudness> measured = {{-20, -3, 1}, {-17, 0, 1}};
  // Pairing ends with the shorter list: two measurements use the first two of the four gains.
  EXPECT_EQ(export_sound::paired(gains, measured), (std::vector<std::pair<double, double>>{{-3, -20}, {0, -17}}));
  // The shift is added to each gain and the sum is capped at 30: 28 + 1.5 stays 29.5, while 31 +
  // 1.5 = 32.5 becomes 30.
  EXPECT_EQ(export_sound::shifted(gains, 1.5), (std::vector<double>{-1.5, 1.5, 29.5, 30}));
}

// A mix that plays given steps: a block (time, frames, first sample value rising by one per frame) or a failure.
class FakeMix final : public MixOutput {
 public:
  struct Step {
    Time time;
    std::size_t frames = 0;
    float first = 0;
    bool fails = false;
  };
  explicit FakeMix(std::deque<Step> steps) : steps_(std::move(steps)) {}

  Result<std::optional<MixBuffer>, RenderError> next_buffer() override {
    // An empty optional is the end of the mix, as distinct from a failure.
    if (steps_.empty()) return std::optional<MixBuffer>{};
    const Step step = steps_.front();
    // The step is taken off before it can fail, so a caller that asked again after a failure would
    // get the block behind it. The case "failure halfway" uses this to show that nothing after the
    // failure is heard.
    steps_.pop_front();
    if (step.fails) return unexpected(RenderError::other("the mix broke"));
    return std::optional<MixBuffer>{MixBuffer{step.time, ramp(step.frames, step.first)}};
  }

  // Quiet enough that the limiter leaves it as it is.
  static std::vector<float> ramp(std::size_t frames, float first) {
    std::vector<float> samples;
    for (std::size_t f = 0; f < frames; ++f) {
      // The sum is a whole number small enough for a float to hold exactly, so a block starting at
      // 30,000 continues the one before it bit for bit, and whole vectors can be compared with ==.
      const float value = (first + static_cast<float>(f)) * 1e-6f;
      samples.push_back(value);
      // The second channel is the first one negated, so swapped or merged channels would show.
      samples.push_back(-value);
    }
    return samples;
  }

 private:
  std::deque<Step> steps_;
};

struct Drained {
  std::vector<Time> times;
  std::vector<float> samples;
};

Drained drain(MasterAudio& master) {
  Drained out;
  while (auto chunk = master.next()) {
    // Samples are interleaved stereo, two floats a frame; the last chunk may be shorter than
    // kChunk.
    EXPECT_LE(chunk->samples.size(), MasterAudio::kChunk * 2);
    out.times.push_back(chunk->time);
    out.samples.insert(out.samples.end(), chunk->samples.begin(), chunk->samples.end());
  }
  // Asking once more after the end must give nothing again.
  EXPECT_FALSE(master.next());
  return out;
}

std::vector<float> silence(std::size_t frames) { return std::vector<float>(frames * 2, 0.0f); }

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Time kStart{3 * Time::per_second};

TEST(MasterAudio, ChunksOfOneSecondOnTheGridThenNothing) {
  for (const std::optional<double> ceiling : {std::optional<double>{}, std::optional<double>{-1.0}}) {
    // The blocks meet at frame 30,000, inside the seventh chunk (28,800 to 33,600), so one chunk
    // has to be filled from two blocks. Together they hold 60,000 frames, of which only the 48,000
    // of the range may come out.
    auto mix = std::make_unique<FakeMix>(
        std::deque<FakeMix::Step>{{kStart, 30'000, 0}, {kStart + Time{30'000 * kFrame}, 30'000, 30'000}});
    MasterAudio master(std::move(mix), kStart, 48'000, ceiling, 0);
    const Drained out = drain(master);
    // 48,000 frames in chunks of 4,800 make ten, each a tenth of a second or 70,560,000 flicks
    // after the one before.
    ASSERT_EQ(out.times.size(), 10u);
    for (std::size_t i = 0; i < out.times.size(); ++i)
      EXPECT_EQ(out.times[i], kStart + Time{static_cast<std::int64_t>(i) * 70'560'000});
    // With the limiter too, its delay is dropped and its tail appended: the sound comes out in place.
    EXPECT_EQ(out.samples, FakeMix::ramp(48'000, 0)) << ceiling.has_value();
    EXPECT_FALSE(master.error());
  }
}

TEST(MasterAudio, GapsOverlapsAndEndsBecomeSilenceOrAreTrimmed) {
  struct Case {
    const char* name;
    std::deque<FakeMix::Step> steps;
    std::uint64_t total;
    std::vector<float> expected;
    bool fails = false;
  };
  const Time half{Time::per_second / 2};
  // Block times decide where the sound lands, and the total decides how much comes out. In the
  // overlap case the second block starts at frame 500, so its first 500 frames are dropped and it
  // goes on from 1,000 to 1,500, with silence up to 2,000. The far gap starts 100,000 seconds
  // late: filling it as asked would take billions of frames, but only the 10 of the range are
  // handed out.
  const Case cases[] = {
      {"late start", {{kStart + half, 24'000, 0}}, 48'000, joined({silence(24'000), FakeMix::ramp(24'000, 0)})},
      {"early end", {{kStart, 10'000, 0}}, 48'000, joined({FakeMix::ramp(10'000, 0), silence(38'000)})},
      {"failure halfway",
       {{kStart, 24'000, 0}, {Time{}, 0, 0, true}, {kStart + half, 24'000, 0}},
       48'000,
       joined({FakeMix::ramp(24'000, 0), silence(24'000)}),
       true},
      {"overlap trimmed",
       {{kStart, 1'000, 0}, {kStart + Time{500 * kFrame}, 1'000, 500}},
       2'000,
       joined({FakeMix::ramp(1'500, 0), silence(500)})},
      {"block before the start dropped", {{kStart - half, 100, 0}, {kStart, 100, 7}}, 100, FakeMix::ramp(100, 7)},
      {"gap far past the end", {{kStart + Time{Time::per_second * 100'000}, 10, 0}}, 10, silence(10)},
      {"the range holds less than the mix", {{kStart, 9'000, 0}}, 5'000, FakeMix::ramp(5'000, 0)},
      {"nothing to hand out", {{kStart, 9'000, 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    MasterAudio master(std::make_unique<FakeMix>(c.steps), kStart, c.total, std::nullopt, 0);
    const Drained out = drain(master);
    EXPECT_EQ(out.samples, c.expected) << c.name;
    // A failure does not shorten the sound: silence fills the rest, and the error is left to be
    // read from the master after draining.
    EXPECT_EQ(master.error().has_value(), c.fails) << c.name;
  }
}

TEST(MasterAudio, GainAndMeasuresWhatItHandsOut) {
  auto make = [](double gain_db) {
    std::deque<FakeMix::Step> steps;
    // Ten blocks of one second each, all with the same ramp, so the three masters differ in their
    // gain alone.
    for (int i = 0; i < 10; ++i) steps.push_back({kStart + Time{i * 48'000 * kFrame}, 48'000, 1'000});
    return MasterAudio(std::make_unique<FakeMix>(steps), kStart, 480'000, std::nullopt, gain_db);
  };
  MasterAudio unity = make(0);
  MasterAudio louder = make(6);
  MasterAudio silent = make(-120);
  // The meter covers what was handed out, so each master has to be drained before its loudness is
  // read.
  drain(unity);
  drain(louder);
  const Drained quiet = drain(silent);
  EXPECT_NEAR(louder.meter().integrated() - unity.meter().integrated(), 6.0, 0.01);
  EXPECT_EQ(quiet.samples, silence(480'000));
  EXPECT_EQ(silent.meter().integrated(), -kInf);
}

TEST(MasterAudio, WithoutSourceItIsSilenceToTheEnd) {
  // 5,000 frames are one full chunk and a last one of 200, which still starts on the grid.
  MasterAudio master(nullptr, kStart, 5'000, -1.0, 0);
  const Drained out = drain(master);
  EXPECT_EQ(out.samples, silence(5'000));
  EXPECT_EQ(out.times, (std::vector<Time>{kStart, kStart + Time{4'800 * kFrame}}));
}

TEST(MeasureMix, ChainsInParallelMatchOneAtATimeAndStopOnCancel) {
  std::deque<FakeMix::Step> steps;
  // 20 blocks of 4,800 frames make up the 96,000 announced below, so progress is told 20 times and
  // ends at exactly 1. The times are all zero: here the blocks count by their frames.
  for (int i = 0; i < 20; ++i) steps.push_back({Time{}, 4'800, static_cast<float>(i * 4'800)});
  const std::vector<double> gains = {-6, 0, 6, -100};
  FakeMix all(steps);
  std::vector<double> fractions;
  auto together = export_sound::measure_mix(
      all, 96'000, gains, -1.0, [&](double f) { fractions.push_back(f); }, nullptr);
  ASSERT_TRUE(together);
  ASSERT_EQ(together->size(), 4u);
  EXPECT_EQ(fractions.size(), 20u);
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  for (std::size_t i = 0; i < gains.size(); ++i) {
    FakeMix one(steps);
    auto alone = export_sound::measure_mix(one, 96'000, std::span(gains).subspan(i, 1), -1.0, nullptr, nullptr);
    ASSERT_TRUE(alone);
    // Compared exactly, not nearly: running beside other chains must not change a chain's result
    // in the least.
    EXPECT_EQ(alone->front(), (*together)[i]) << gains[i];
  }
  EXPECT_EQ((*together)[3].integratedLUFS, -kInf);

  FakeMix failing({{Time{}, 4'800, 0}, {Time{}, 0, 0, true}});
  EXPECT_EQ(export_sound::measure_mix(failing, 1, gains, std::nullopt, nullptr, nullptr).error(),
            RenderError::other("the mix broke"));

  FakeMix cancelled(steps);
  int blocks = 0;
  // Cancelling is asked for between blocks: the third progress call makes the condition true, and
  // none of the 17 blocks left is reported.
  auto stopped = export_sound::measure_mix(
      cancelled, 1, gains, std::nullopt, [&](double) { ++blocks; }, [&] { return blocks >= 3; });
  EXPECT_EQ(stopped.error(), RenderError{RenderError::ExportCancelled{}});
  EXPECT_EQ(blocks, 3);
}

}  // namespace
}  // namespace corvelin::render
