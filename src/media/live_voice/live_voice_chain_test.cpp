#include "media/live_voice/live_voice_chain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/params/voice_chain.h"
#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin::render::live_voice {
namespace {

using testing_support::ScratchFolder;
using testing_support::TestDeepFilterModel;

VoiceStep step(VoiceStepKind kind, VoiceStrength strength, bool enabled = true,
               std::map<std::string, ParamValue> params = {}) {
  return VoiceStep{kind, enabled, strength, std::move(params)};
}
VoiceStrength amount(double a) { return VoiceStrength::amount(a); }
const VoiceStrength kAuto = VoiceStrength::automatic();

// A denoise step that leaves out its high-pass and expander, so the chain's processors do nothing with it.
VoiceStep bare_denoise(VoiceStrength strength) {
  return step(VoiceStepKind::denoise, strength, true,
              {{"highPass", ParamValue::number(0)}, {"expanderRange", ParamValue::number(0)}});
}

// A 1 kHz sine whose loudness on the meter's two identical channels is `lufs`.
std::vector<float> tone_at(double lufs, std::size_t frames, std::size_t start = 0) {
  // Two channels add 3 dB; a sine's mean square is half its peak squared; K-weighting adds about 0.69 dB at
  // 1 kHz, which the -0.691 of the loudness formula cancels.
  const double peak = std::pow(10.0, lufs / 20);
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i)
    out[i] = static_cast<float>(peak * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(start + i) / 48000));
  return out;
}

double db_of(float linear) { return 20 * std::log10(static_cast<double>(linear)); }

struct Heard {
  std::vector<float> input, processed, dry;
  std::vector<float> denoise_gains, processor_gains;  // after each block
};

// Feeds `sound` in blocks of `block` samples, checking that both lists always grow alike.
Heard run(LiveVoiceChain& chain, const std::vector<float>& sound, std::size_t block = 480) {
  Heard r;
  for (std::size_t at = 0; at < sound.size(); at += block) {
    const std::size_t n = std::min(block, sound.size() - at);
    const std::span<const float> piece(sound.data() + at, n);
    auto done = chain.process(piece, r.processed, r.dry);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().text());
    r.input.insert(r.input.end(), piece.begin(), piece.end());
    EXPECT_EQ(r.processed.size(), r.dry.size()) << "after " << r.input.size() << " samples";
    r.denoise_gains.push_back(chain.denoise_gain());
    r.processor_gains.push_back(chain.processor_gain());
  }
  return r;
}

// The dry list is the input delayed by `delay` samples, as far as it goes.
void expect_dry_is_input_delayed(const Heard& r, std::size_t delay) {
  ASSERT_LE(r.dry.size(), r.input.size() + delay);
  for (std::size_t i = 0; i < r.dry.size(); ++i)
    ASSERT_EQ(r.dry[i], i < delay ? 0.0f : r.input[i - delay]) << "dry sample " << i;
}

TEST(LiveVoiceChainTest, WhatAChainAsksOfTheMonitor) {
  struct Case {
    std::string name;
    std::vector<VoiceStep> steps;
    std::optional<double> weight;
    bool skips_auphonic;
    bool skips_dereverb;
    std::size_t alignment;
  };
  const VoiceStep leveler = step(VoiceStepKind::leveler, amount(0.5));
  const Case cases[] = {
      {"empty", {}, std::nullopt, false, false, 0},
      {"leveller only", {leveler}, std::nullopt, false, false, 1},
      {"denoise at 0", {step(VoiceStepKind::denoise, amount(0))}, 0.0, false, false, 0},
      {"denoise auto", {step(VoiceStepKind::denoise, kAuto)}, 1 - std::pow(10.0, -12.0 / 20), false, false, 0},
      {"denoise 0.25", {step(VoiceStepKind::denoise, amount(0.25))}, 1 - std::pow(10.0, -6.0 / 20), false, false, 0},
      {"denoise full", {step(VoiceStepKind::denoise, amount(1))}, 1.0, false, false, 0},
      {"denoise off", {step(VoiceStepKind::denoise, kAuto, false)}, std::nullopt, false, false, 0},
      // The first denoise step decides, even when a later one is on.
      {"first denoise off",
       {step(VoiceStepKind::denoise, kAuto, false), step(VoiceStepKind::denoise, amount(1))},
       std::nullopt,
       false,
       false,
       0},
      // Re-synthesis is left out live, and does not turn the live denoiser off.
      {"auphonic and denoise",
       {step(VoiceStepKind::auphonic, amount(1)), step(VoiceStepKind::denoise, kAuto), leveler},
       1 - std::pow(10.0, -12.0 / 20),
       true,
       false,
       1},
      {"auphonic off", {step(VoiceStepKind::auphonic, amount(1), false)}, std::nullopt, false, false, 0},
      {"de-reverb at 0", {step(VoiceStepKind::deReverb, amount(0))}, std::nullopt, false, false, 0},
      {"de-reverb auto", {step(VoiceStepKind::deReverb, kAuto)}, std::nullopt, false, true, 0},
      {"de-reverb 0.3", {step(VoiceStepKind::deReverb, amount(0.3))}, std::nullopt, false, true, 0},
      {"de-reverb off", {step(VoiceStepKind::deReverb, kAuto, false)}, std::nullopt, false, false, 0},
  };
  for (const Case& c : cases) {
    const VoiceChain chain{c.steps};
    const std::optional<double> weight = LiveVoiceChain::denoise_weight(chain);
    ASSERT_EQ(weight.has_value(), c.weight.has_value()) << c.name;
    if (weight) {
      EXPECT_NEAR(*weight, *c.weight, 1e-6) << c.name;
    }
    const bool wanted = c.weight && *c.weight > 0;
    EXPECT_EQ(LiveVoiceChain::wants_model(chain), wanted) << c.name;
    EXPECT_EQ(LiveVoiceChain::skips_auphonic(chain), c.skips_auphonic) << c.name;
    EXPECT_EQ(LiveVoiceChain::skips_dereverb(chain), c.skips_dereverb) << c.name;

    // Without a model nothing is denoised live, and the monitor is told when the chain asked for it.
    const LiveVoiceChain live = LiveVoiceChain::make(chain, std::nullopt);
    EXPECT_FALSE(live.denoises()) << c.name;
    EXPECT_EQ(live.denoise_skipped(), wanted) << c.name;
    EXPECT_EQ(live.alignment(), c.alignment) << c.name;
    EXPECT_EQ(live.design_delay(), c.alignment) << c.name;
  }
}

TEST(LiveVoiceChainTest, WithoutADenoiserBothListsLagTheInputByTheProcessorsLatency) {
  // A click after a second of tone: it must sit at the same place in the processed and the dry list.
  const VoiceChain chain{{step(VoiceStepKind::leveler, amount(0.5)), step(VoiceStepKind::denoise, kAuto)}};
  LiveVoiceChain live = LiveVoiceChain::make(chain, std::nullopt);
  ASSERT_EQ(live.alignment(), 1u);
  std::vector<float> sound = tone_at(-30, 96000);
  sound[60000] = 0.9f;
  const Heard r = run(live, sound, 441);
  ASSERT_EQ(r.processed.size(), sound.size());
  expect_dry_is_input_delayed(r, 1);
  const auto loudest = [](const std::vector<float>& v) {
    return std::max_element(v.begin() + 50000, v.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
           v.begin();
  };
  EXPECT_EQ(loudest(r.processed), 60001);
  EXPECT_EQ(loudest(r.dry), 60001);
}

TEST(LiveVoiceChainTest, ProcessorsFollowTheReadingOnlyOnceASecondHasBeenHeard) {
  // Speech at -30 LUFS with a loudness step to -20: the first reading that counts comes at 1.2 s (readings
  // are taken every 0.4 s), and from then on the processors work 10 dB hotter, or 5 dB at half the amount.
  for (const double step_amount : {1.0, 0.5}) {
    const VoiceChain chain{{step(VoiceStepKind::loudness, amount(step_amount))}};
    LiveVoiceChain live = LiveVoiceChain::make(chain, std::nullopt);
    const Heard r = run(live, tone_at(-30, 48000 * 2));
    const std::size_t first = 57600 / 480 - 1;  // the block that ends at 1.2 s
    for (std::size_t b = 0; b < first; ++b) ASSERT_EQ(r.processor_gains[b], 1.0f) << "block " << b;
    EXPECT_NEAR(db_of(r.processor_gains[first]), 10 * step_amount, 0.2);
    // Gain is taken out again after the processors, so a chain with nothing but loudness hears the input.
    EXPECT_EQ(r.processed, r.input);
  }
}

TEST(LiveVoiceChainTest, SilenceAndBrokenInputNeverMoveAGain) {
  struct Case {
    std::string name;
    float value;
  };
  const Case cases[] = {
      {"silence", 0.0f}, {"below -70 LUFS", 1e-4f}, {"not a number", std::numeric_limits<float>::quiet_NaN()}};
  for (const Case& c : cases) {
    LiveVoiceChain live = LiveVoiceChain::make(VoiceChain{{step(VoiceStepKind::loudness, amount(1))}}, std::nullopt);
    std::vector<float> sound(48000 * 3, c.value);
    if (c.value != 0 && !std::isnan(c.value))
      for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = i % 2 ? c.value : -c.value;
    const Heard r = run(live, sound);
    EXPECT_TRUE(std::all_of(r.processor_gains.begin(), r.processor_gains.end(), [](float g) { return g == 1.0f; }))
        << c.name;
  }
}

class LiveDenoiseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load"; }

  std::optional<deep_filter::DeepFilterNet> model(const TestDeepFilterModel& spec) {
    const auto folder = scratch_.path() / std::to_string(folders_++);
    testing_support::write_test_deep_filter_model(folder, spec);
    auto loaded = deep_filter::DeepFilterNet::load_with_threads(folder, 1, 1);
    EXPECT_TRUE(loaded) << loaded.error().text();
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
  }
  // A model that judges every frame clean enough to pass unchanged.
  std::optional<deep_filter::DeepFilterNet> passing() {
    TestDeepFilterModel spec;
    spec.lsnr = 40;
    return model(spec);
  }

  ScratchFolder scratch_{"live-voice"};
  int folders_ = 0;
};

TEST_F(LiveDenoiseTest, ARunningDenoiserAddsItsDelayAndAnUnwantedModelIsDropped) {
  struct Case {
    std::string name;
    std::vector<VoiceStep> steps;
    bool denoises;
    std::size_t design_delay;
  };
  const Case cases[] = {
      {"denoise auto", {step(VoiceStepKind::denoise, kAuto)}, true, 1920},
      {"denoise and leveller",
       {step(VoiceStepKind::denoise, amount(1)), step(VoiceStepKind::leveler, kAuto)},
       true,
       1921},
      {"auphonic and denoise", {step(VoiceStepKind::auphonic, kAuto), step(VoiceStepKind::denoise, kAuto)}, true, 1920},
      {"denoise at 0", {step(VoiceStepKind::denoise, amount(0))}, false, 0},
      {"no denoise", {step(VoiceStepKind::leveler, kAuto)}, false, 1},
  };
  for (const Case& c : cases) {
    const LiveVoiceChain live = LiveVoiceChain::make(VoiceChain{c.steps}, passing());
    EXPECT_EQ(live.denoises(), c.denoises) << c.name;
    EXPECT_FALSE(live.denoise_skipped()) << c.name;
    EXPECT_EQ(live.design_delay(), c.design_delay) << c.name;
  }
}

TEST_F(LiveDenoiseTest, EachDenoisedSampleMeetsItsOwnDrySampleAndGain) {
  // Speech at -30 LUFS that gets 2 dB louder after three seconds. The stream's input gain becomes +10 dB at
  // the first reading that counts and then moves only in steps of more than 1 dB, while the processors follow
  // every reading. With a model that passes the sound unchanged, dividing each denoised sample by the gain it
  // went in with gives the dry sound back, gain steps and all.
  const VoiceChain chain{{bare_denoise(amount(1)), step(VoiceStepKind::loudness, amount(1))}};
  LiveVoiceChain live = LiveVoiceChain::make(chain, passing());
  ASSERT_TRUE(live.denoises());
  std::vector<float> sound = tone_at(-30, 48000 * 3);
  const std::vector<float> louder = tone_at(-28, 48000 * 4, sound.size());
  sound.insert(sound.end(), louder.begin(), louder.end());

  const Heard r = run(live, sound, 480);
  expect_dry_is_input_delayed(r, 0);
  EXPECT_GE(r.dry.size() + 1919, r.input.size()) << "the stream holds back at most 1919 samples";

  const std::size_t first = 57600 / 480 - 1;
  for (std::size_t b = 0; b < first; ++b) ASSERT_EQ(r.denoise_gains[b], 1.0f) << "block " << b;
  EXPECT_NEAR(db_of(r.denoise_gains[first]), 10, 0.2);
  std::size_t denoiser_steps = 0, processor_moves = 0;
  for (std::size_t b = first + 1; b < r.denoise_gains.size(); ++b) {
    if (r.denoise_gains[b] != r.denoise_gains[b - 1]) {
      ++denoiser_steps;
      EXPECT_GT(std::fabs(db_of(r.denoise_gains[b]) - db_of(r.denoise_gains[b - 1])), 1.0) << "block " << b;
    }
    if (r.processor_gains[b] != r.processor_gains[b - 1]) ++processor_moves;
  }
  EXPECT_GE(denoiser_steps, 1u);
  EXPECT_GT(processor_moves, denoiser_steps);

  // Past the stream's start-up the tone itself comes back.
  ASSERT_EQ(r.processed.size(), r.dry.size());
  double worst = 0;
  for (std::size_t i = 4800; i < r.processed.size(); ++i)
    worst = std::max(worst, static_cast<double>(std::fabs(r.processed[i] - r.dry[i])));
  EXPECT_LT(worst, 1e-4);
}

TEST_F(LiveDenoiseTest, TheDenoisedVoiceIsMixedAtTheChainsWeight) {
  // A model that silences every band: what is heard is the dry voice's share alone.
  TestDeepFilterModel silencing;
  silencing.gains.assign(deep_filter::kErbBands, 0.0f);
  for (const VoiceStrength strength : {kAuto, amount(0.25), amount(1)}) {
    const VoiceChain chain{{bare_denoise(strength)}};
    const double weight = *LiveVoiceChain::denoise_weight(chain);
    LiveVoiceChain live = LiveVoiceChain::make(chain, model(silencing));
    ASSERT_TRUE(live.denoises());
    const Heard r = run(live, tone_at(-30, 48000), 480);
    ASSERT_GT(r.dry.size(), 9600u);
    for (std::size_t i = 4800; i < r.dry.size(); ++i)
      ASSERT_NEAR(r.processed[i], (1 - weight) * r.dry[i], 1e-6) << strength.describe() << " sample " << i;
  }
}

TEST_F(LiveDenoiseTest, AFailingStreamEndsTheCallAndAppendsNothing) {
  TestDeepFilterModel broken;
  broken.mask_bands = 31;
  LiveVoiceChain live = LiveVoiceChain::make(VoiceChain{{step(VoiceStepKind::denoise, kAuto)}}, model(broken));
  ASSERT_TRUE(live.denoises());
  std::vector<float> processed, dry;
  const std::vector<float> block = tone_at(-30, 480);
  bool failed = false;
  for (int k = 0; k < 20 && !failed; ++k) {
    const std::size_t before = processed.size();
    auto done = live.process(block, processed, dry);
    if (!done) {
      failed = true;
      EXPECT_EQ(processed.size(), before);
      EXPECT_EQ(dry.size(), before);
      EXPECT_FALSE(done.error().text().empty());
    }
  }
  EXPECT_TRUE(failed) << "a model with the wrong mask size must fail the stream";
}

}  // namespace
}  // namespace corvelin::render::live_voice
