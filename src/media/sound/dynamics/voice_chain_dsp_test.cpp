/*
 * Drives the voice chain from JSON steps to output samples, then each of its processors alone. The
 * first tests build a chain from text and compare its stages, latency and settings with what the
 * steps ask for. The next ones run samples through it and work out the expected output by hand,
 * including the input gain that is applied before the stages and undone after them. The last test
 * feeds the same noise to every processor in one call and in pieces, which only agree if all state
 * is carried from call to call.
 */
#include "media/sound/dynamics/voice_chain_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/json/parse.h"
#include "core/overloaded.h"
#include "core/params/voice_chain.h"
#include "media/sound/dsp/dynamics_units.h"
#include "media/sound/testing/test_signals.h"

namespace corvelin::render::voice_chain {
namespace {

using audio_dynamics::Compressor;
using audio_dynamics::Expander;
using audio_dynamics::HighPass;
using testing_support::amplitude_of;
using testing_support::noise;
using voice_dsp::Biquad;
using voice_dsp::DeEsser;
using voice_dsp::EqPreset;
using voice_dsp::Leveler;

// The text goes between the brackets as it is, so several steps need their own commas, and an
// empty string gives a chain with no steps.
VoiceChain chain_of(const std::string& steps) {
  return from_json<VoiceChain>(parse(R"({"steps":[)" + steps + "]}").value()).value();
}

// The stages by name, in order.
std::string stage_names(const VoiceChainDsp& dsp) {
  std::string out;
  for (const Stage& stage : dsp.stages()) {
    // The space goes in before every name but the first, so a chain without stages yields the
    // empty string the tables below expect.
    if (!out.empty()) out += ' ';
    // One lambda per alternative: a stage type added to the variant without one here fails to
    // compile. The de-esser and the leveller are matched through the unique_ptr that holds them.
    out += std::visit(
        Overloaded{[](const HighPass&) { return "highPass"; }, [](const Expander&) { return "expander"; },
                   [](const std::unique_ptr<DeEsser>&) { return "deEsser"; },
                   [](const std::unique_ptr<Leveler>&) { return "leveler"; }, [](const EqStage&) { return "eq"; }},
        stage);
  }
  return out;
}

TEST(VoiceChainDsp, BuildsTheNormalFormsEnabledSteps) {
  struct Case {
    const char* steps;
    const char* stages;
    std::size_t latency;
  };
  const char* denoise = R"({"type":"denoise"})";
  // Each row pairs steps with the stages they must produce and the delay in frames. A high-pass
  // frequency or expander range of 0 or less drops just that stage, while the text "80" in place
  // of a number still leaves the high-pass in. An EQ with strength 0 or a misspelt preset adds no
  // stage at all, rather than one with an empty filter list.
  for (const Case& c : std::initializer_list<Case>{
           {"", "", 0},
           {R"({"type":"loudness"},{"type":"auphonic"},{"type":"deReverb"})", "", 0},
           {R"({"type":"denoise","enabled":false},{"type":"eq","enabled":false})", "", 0},
           {denoise, "highPass expander", 0},
           // Re-synthesis replaces the voice; a disabled one does not.
           {R"({"type":"auphonic"},{"type":"denoise"},{"type":"deEss"})", "deEsser", 0},
           {R"({"type":"auphonic","enabled":false},{"type":"denoise"})", "highPass expander", 0},
           {R"({"type":"auphonic","enabled":false},{"type":"auphonic"},{"type":"denoise"})", "highPass expander", 0},
           // Only the first step of a kind counts, enabled or not.
           {R"({"type":"deEss","enabled":false},{"type":"deEss"})", "", 0},
           {R"({"type":"leveler"},{"type":"leveler"})", "leveler", 36000},
           // The kind order, whatever the order of the steps.
           {R"({"type":"eq"},{"type":"leveler"},{"type":"deEss"},{"type":"denoise"})",
            "highPass expander deEsser leveler eq", 36000},
           {R"({"type":"denoise","params":{"highPass":0}})", "expander", 0},
           {R"({"type":"denoise","params":{"highPass":-20,"expanderRange":10}})", "expander", 0},
           {R"({"type":"denoise","params":{"expanderRange":0}})", "highPass", 0},
           {R"({"type":"denoise","params":{"highPass":0,"expanderRange":-1}})", "", 0},
           {R"({"type":"denoise","params":{"highPass":"80"}})", "highPass expander", 0},
           {R"({"type":"eq","strength":0})", "", 0},
           {R"({"type":"eq","params":{"preset":"Warm"}})", "", 0},
           {R"({"type":"eq","params":{"preset":"warm"},"strength":"auto"})", "eq", 0},
       }) {
    // Two channels, 0 dB of input gain and 0.75 s of look-ahead. At 48 kHz that is 0.75 × 48000 =
    // 36000 frames, which shows up as latency only in the rows with a leveller.
    const VoiceChainDsp dsp = VoiceChainDsp::build(chain_of(c.steps), 2, 0, 0.75);
    EXPECT_EQ(stage_names(dsp), c.stages) << c.steps;
    EXPECT_EQ(dsp.latency(), c.latency) << c.steps;
  }
  // With no channels there is nothing to process, so even the steps that give two stages in stereo
  // give none.
  EXPECT_TRUE(VoiceChainDsp::build(chain_of(denoise), 0, 0, 0.75).stages().empty());
}

TEST(VoiceChainDsp, StagesTakeTheStepsSettings) {
  const VoiceChainDsp dsp = VoiceChainDsp::build(
      chain_of(R"({"type":"denoise","params":{"highPass":120,"expanderThreshold":-50,"expanderRange":400}},)"
               R"({"type":"eq","params":{"preset":"broadcast"},"strength":"auto"})"),
      2, 0, 0);
  // Stops the test here if the order is wrong, because the std::get calls below rely on each index
  // holding exactly that type.
  ASSERT_EQ(stage_names(dsp), "highPass expander eq");
  // The same cut-off must lead to the same coefficients bit for bit, so 120 Hz from the step is
  // compared through a filter made directly.
  EXPECT_EQ(std::get<HighPass>(dsp.stages()[0]).coefficients(), HighPass::create(2, 48000, 120).coefficients());
  const Expander& e = std::get<Expander>(dsp.stages()[1]);
  EXPECT_EQ(e.channels, 2u);
  EXPECT_EQ(e.threshold_db, -50);
  EXPECT_EQ(e.range_db, 400);  // used as given, outside the declared range
  EXPECT_EQ(e.detector + e.gain_db, 0);
  // The three times are fixed by the chain and not by the step: 10 ms for the detector, 150 ms to
  // close and 2 ms to open.
  EXPECT_NEAR(e.detector_coefficient, step_coefficient(48000, 0.010), 1e-18);
  EXPECT_NEAR(e.closing_coefficient, step_coefficient(48000, 0.150), 1e-18);
  EXPECT_NEAR(e.opening_coefficient, step_coefficient(48000, 0.002), 1e-17);
  // Auto strength is the full preset for EQ.
  const std::vector<Biquad>& eq = std::get<EqStage>(dsp.stages()[2]).filters;
  const std::vector<Biquad> full = EqPreset::filters("broadcast", 2, 1, 48000);
  // The sizes must match before the loop indexes both lists.
  ASSERT_EQ(eq.size(), full.size());
  for (std::size_t i = 0; i < eq.size(); ++i) EXPECT_EQ(eq[i].coefficients(), full[i].coefficients());

  // A look-ahead of 0 s still delays by one frame, since the leveller's delay line holds at least
  // one.
  EXPECT_EQ(VoiceChainDsp::build(chain_of(R"({"type":"leveler"})"), 1, 0, 0).latency(), 1u);
}

// The stages work at the level gain_db sets and the output keeps the input's level: a tone 3 dB under the
// expander's threshold is turned down at 0 dB, and passes unchanged when the chain works 6 dB higher.
TEST(VoiceChainDsp, ProcessesAtItsInputGain) {
  // A high-pass at 0 leaves the expander as the only stage. That matters because the input below
  // is a constant value, which a high-pass would remove.
  const VoiceChain expander_only = chain_of(R"({"type":"denoise","params":{"highPass":0}})");
  // Two seconds of stereo at 48 kHz, more than ten times the 150 ms closing time, so the last
  // sample shows the settled gain.
  const std::vector<float> input(2 * 96000, static_cast<float>(amplitude_of(-43)));
  for (double gain_db : {0.0, 6.0}) {
    VoiceChainDsp dsp = VoiceChainDsp::build(expander_only, 2, gain_db, 0);
    std::vector<float> out = input;
    dsp.process(out);
    const float g = dsp.input_gain();
    EXPECT_EQ(g, static_cast<float>(std::pow(10.0, gain_db / 20)));
    // At 0 dB the level of -43 dB is 3 dB too low and comes out 6 dB quieter. At 6 dB the stages
    // see about -37 dB, above the threshold, so only the gain and its reciprocal remain. They are
    // multiplied in the chain's own order, because in float g × (1 / g) need not be exactly 1.
    const float expected = gain_db == 0 ? static_cast<float>(input[0] * amplitude_of(-6)) : input[0] * g * (1.0f / g);
    EXPECT_NEAR(out.back(), expected, 1e-7) << gain_db;
  }

  // Gains beyond what a float and its reciprocal can hold are limited; not a number is 0 dB.
  VoiceChainDsp dsp = VoiceChainDsp::build(expander_only, 2, std::numeric_limits<double>::quiet_NaN(), 0);
  EXPECT_EQ(dsp.input_gain(), 1.0f);
  // Taken literally, -1e9 dB would be a factor of 0 with an infinite reciprocal, and 1e9 dB an
  // infinite factor. Either would turn the samples into infinities or not-a-number.
  for (double extreme : {-1e9, 1e9, -std::numeric_limits<double>::infinity()}) {
    dsp.set_input_gain_db(extreme);
    std::vector<float> out = {0.25f, -0.25f};
    dsp.process(out);
    EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1])) << extreme;
  }
}

TEST(VoiceChainDsp, LeavesShortBlocksAndChainlessProcessorsAlone) {
  // No stages: untouched, gain included.
  VoiceChainDsp none = VoiceChainDsp::build(chain_of(R"({"type":"loudness"})"), 2, 6, 0.75);
  // Three samples in stereo are one whole frame and half of another.
  std::vector<float> block = {0.3f, -0.7f, 0.1f};
  none.process(block);
  EXPECT_EQ(block, (std::vector<float>{0.3f, -0.7f, 0.1f}));

  // A bare eq step is expected to mean the "clear" preset at full strength, which is what the
  // filters below are built from.
  VoiceChainDsp eq = VoiceChainDsp::build(chain_of(R"({"type":"eq"})"), 2, 6, 0);
  const float g = eq.input_gain();
  // Fewer samples than channels: untouched.
  std::vector<float> one = {0.3f};
  eq.process(one);
  EXPECT_EQ(one[0], 0.3f);
  // Three samples in stereo: the EQ runs over one frame, the gain touches all three.
  std::vector<Biquad> filters = EqPreset::filters("clear", 2, 1, 48000);
  std::vector<float> expected = {0.3f * g, -0.7f * g};
  for (Biquad& f : filters) f.process(expected, 1);
  // The comparison is exact, so this repeats the float operations in order: gain, filters, then
  // the reciprocal gain. The third sample skips the filters but still takes both multiplications.
  expected = {expected[0] * (1.0f / g), expected[1] * (1.0f / g), 0.1f * g * (1.0f / g)};
  block = {0.3f, -0.7f, 0.1f};
  eq.process(block);
  EXPECT_EQ(block, expected);
}

// Every processor gives the same output whatever the sizes of the calls that feed it.
TEST(SoundProcessors, GiveTheSameOutputForAnyBlockSplit) {
  using Run = std::function<void(std::span<float>)>;
  struct Processor {
    const char* name;
    // Makes a new processor on each call, so every run starts from the initial state and not from
    // what an earlier run left behind.
    std::function<Run()> make;
  };
  const std::vector<Processor> processors = {
      {"compressor",
       [] {
         // The processor sits behind a shared_ptr because std::function copies its callable: all
         // copies of a Run then advance the same state. The other entries do likewise.
         auto k = std::make_shared<Compressor>(Compressor{.detector_coefficient = step_coefficient(48000, 0.01),
                                                          .channels = 2,
                                                          .threshold_db = -30,
                                                          .ratio = 4,
                                                          .knee_db = 6,
                                                          .attack_coefficient = step_coefficient(48000, 0.005),
                                                          .release_coefficient = step_coefficient(48000, 0.05)});
         return Run([k](std::span<float> s) { k->process(s, s.size() / 2); });
       }},
      {"expander",
       [] {
         auto e = std::make_shared<Expander>(Expander{.detector_coefficient = step_coefficient(48000, 0.01),
                                                      .channels = 2,
                                                      .threshold_db = -20,
                                                      .range_db = 20,
                                                      .closing_coefficient = step_coefficient(48000, 0.15),
                                                      .opening_coefficient = step_coefficient(48000, 0.002)});
         return Run([e](std::span<float> s) { e->process(s, s.size() / 2); });
       }},
      {"high-pass",
       [] {
         auto h = std::make_shared<HighPass>(HighPass::create(2, 48000, 300));
         return Run([h](std::span<float> s) { h->process(s, s.size() / 2); });
       }},
      {"biquad",
       [] {
         // Index 1 is the preset's second band, the low shelf at 220 Hz.
         auto b = std::make_shared<Biquad>(EqPreset::filters("thinMicFix", 2, 1, 48000)[1]);
         return Run([b](std::span<float> s) { b->process(s, s.size() / 2); });
       }},
      {"de-esser",
       [] {
         auto d = std::make_shared<DeEsser>(DeEsser::create(2, 48000, 4000, -20, 1));
         return Run([d](std::span<float> s) { d->process(s); });
       }},
      {"leveller",
       [] {
         // A look-ahead of 5 ms is 240 frames, so the delay line wraps four times within the 1000
         // frames and the splits cut through it at different positions.
         auto l = std::make_shared<Leveler>(Leveler::with_lookahead(2, 48000, -30, 12, 30, 1, 0.005));
         return Run([l](std::span<float> s) { l->process(s); });
       }},
      {"voice chain",
       [] {
         // These steps yield all five stages, and 4 dB of input gain is added so that the gain
         // stages are covered too. The 2 ms look-ahead is 96 frames, short enough for sound to
         // leave the leveller during the run.
         auto v = std::make_shared<VoiceChainDsp>(VoiceChainDsp::build(
             chain_of(R"({"type":"denoise","params":{"expanderThreshold":-25}},{"type":"deEss"},)"
                      R"({"type":"leveler","params":{"target":-30}},{"type":"eq","params":{"preset":"warm"}})"),
             2, 4, 0.002));
         return Run([v](std::span<float> s) { v->process(s); });
       }},
  };
  // Piece lengths in frames. Each list must add up to the 1000 frames of the input, as in 1 + 17 +
  // 982, or the tail would stay unprocessed and the comparison fail.
  const std::vector<std::vector<std::size_t>> splits = {
      {1, 17, 982}, {500, 500}, {999, 1}, std::vector<std::size_t>(1000, 1)};

  const std::vector<float> input = noise(1000, 2, -9);
  for (const Processor& p : processors) {
    std::vector<float> whole = input;
    p.make()(whole);
    // A processor that left the noise alone would pass every split below without proving anything.
    ASSERT_NE(whole, input) << p.name;
    for (const std::vector<std::size_t>& split : splits) {
      std::vector<float> pieces = input;
      const Run run = p.make();
      std::size_t at = 0;
      for (std::size_t frames : split) {
        // Offsets and lengths are doubled because frames hold two samples: the 17-frame piece
        // starts at sample 2 and spans 34.
        run(std::span(pieces).subspan(2 * at, 2 * frames));
        at += frames;
      }
      // Equality is exact: a state that was rounded, reset or dropped between calls would show
      // here.
      EXPECT_EQ(pieces, whole) << p.name << ", first piece " << split[0];
    }
  }
}

}  // namespace
}  // namespace corvelin::render::voice_chain
