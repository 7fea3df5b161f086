/*
 * Checks the voice-chain render from the text that names it, through the weights of the mix, to
 * the written file and its loudness figure. The identity and weight tests use made-up paths and
 * mostly compare exact text or numbers, which pins down the format that cache names are built
 * from. The render tests write small sounds into a scratch folder and read the results back. Since
 * file_full writes to the process-wide cache and not to the scratch folder, a test that makes a
 * render there has to remove it itself.
 */
#include "media/sound/renders/voice_chain_render.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/params/voice_chain.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::render::voice_chain::voice_chain_render {
namespace {

using testing_support::read_sound;
using testing_support::ScratchFolder;
using testing_support::stereo_tone;
using testing_support::write_sound;

// Steps get strength 0.5 unless told otherwise, so the strength of 0 in the expected identities
// can only come from identity itself.
VoiceStep step(VoiceStepKind type, std::map<std::string, ParamValue> params = {}, bool enabled = true,
               VoiceStrength strength = VoiceStrength::amount(0.5)) {
  return VoiceStep{type, enabled, strength, std::move(params)};
}

TEST(VoiceChainRender, IdentityLeavesStrengthDisabledAndLoudnessStepsOut) {
  const VoiceChain chain{{step(VoiceStepKind::leveler), step(VoiceStepKind::loudness),
                          step(VoiceStepKind::deEss, {{"frequency", ParamValue::number(6000)}}),
                          step(VoiceStepKind::eq, {}, false)}};
  // Of the four steps two remain: the loudness step and the disabled eq go, while the leveler and
  // deEss keep their order, joined by a comma without brackets. The text has to match to the byte,
  // since a change in it would give existing renders new names.
  EXPECT_EQ(identity(chain, std::nullopt, -2.5),
            "level -2.500|mix none|{\"enabled\":true,\"params\":{},\"strength\":0,\"type\":\"leveler\"},"
            "{\"enabled\":true,\"params\":{\"frequency\":6000},\"strength\":0,\"type\":\"deEss\"}");

  const auto with = [](VoiceChain c, double level) { return identity(c, std::nullopt, level); };
  VoiceChain stronger = chain;
  // Index 2 is the deEss step, which does reach the identity, so equal text shows that its
  // strength alone is left out.
  stronger.steps[2].strength = VoiceStrength::amount(0.8);
  EXPECT_EQ(with(stronger, -2.5), with(chain, -2.5));
  stronger.steps[2].strength = VoiceStrength::automatic();
  EXPECT_EQ(with(stronger, -2.5), with(chain, -2.5));
  VoiceChain tuned = chain;
  tuned.steps[2].params["frequency"] = ParamValue::number(6500);
  EXPECT_NE(with(tuned, -2.5), with(chain, -2.5));
  // The first chain already reduces to leveler, then deEss, so this one differs from it in order
  // alone.
  VoiceChain swapped{{chain.steps[2], chain.steps[0]}};
  EXPECT_NE(with(swapped, -2.5), with(chain, -2.5));
  // The level is written with three decimals: −2.5004 becomes -2.500 and names the same render,
  // while −2.501 stays apart.
  EXPECT_EQ(with(chain, -2.5004), with(chain, -2.5));
  EXPECT_NE(with(chain, -2.501), with(chain, -2.5));
}

TEST(VoiceChainRender, IdentityNamesEveryMixedFileByPathStampAndWeight) {
  const VoiceChain empty;
  // A file that doesn't exist gets the stamp 0.0|0, which lets the whole text be spelled out here.
  // An empty chain leaves nothing after the last bar.
  EXPECT_EQ(identity(empty, WeightedVoice{"/nowhere/n.wav", 0.749}, 0),
            "level 0.000|mix /nowhere/n.wav|0.0|0|0.749000|");
  EXPECT_EQ(identity_with(empty, std::nullopt, DereverbInput{"/nowhere/r.wav", std::nullopt, 0.25}, 0),
            "level 0.000|mix none||dereverb /nowhere/r.wav|0.0|0|0.250000|none");
  EXPECT_EQ(identity_full(empty, std::nullopt, DereverbInput{"/nowhere/r.wav", "/nowhere/c.wav", 1},
                          WeightedVoice{"/nowhere/a.wav", 0.5}, 1),
            "level 1.000|mix none||dereverb /nowhere/r.wav|0.0|0|1.000000|/nowhere/c.wav|0.0|0"
            "|auphonic /nowhere/a.wav|0.0|0|0.500000");
  // Both weights round to 0.123456 at six decimals; the pair below differs in the sixth and must
  // stay apart.
  EXPECT_EQ(identity(empty, WeightedVoice{"/n.wav", 0.1234564}, 0),
            identity(empty, WeightedVoice{"/n.wav", 0.1234561}, 0));
  EXPECT_NE(identity(empty, WeightedVoice{"/n.wav", 0.123456}, 0),
            identity(empty, WeightedVoice{"/n.wav", 0.123457}, 0));
}

TEST(VoiceChainRender, MixWeightsForEveryCombination) {
  // The weights are binary fractions, so their products are exact and the entries can be compared
  // with ==. With 0.25 and 0.5 the source gets 0.75 × 0.5 = 0.375 and the cleaned voice 0.25 × 0.5
  // = 0.125.
  const WeightedVoice denoised{"N", 0.25};
  const DereverbInput with_cleaned{"R", "C", 0.5};
  const DereverbInput without_cleaned{"R", std::nullopt, 0.5};
  const WeightedVoice auphonic{"A", 1.5};
  struct Case {
    std::optional<WeightedVoice> denoised;
    std::optional<DereverbInput> dereverb;
    std::optional<WeightedVoice> auphonic;
    std::vector<MixEntry> want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, {{"S", 1}}},
      {denoised, std::nullopt, std::nullopt, {{"S", 0.75f}, {"N", 0.25f}}},
      {std::nullopt, with_cleaned, std::nullopt, {{"S", 0.5f}, {"R", 0.5f}}},
      {std::nullopt, without_cleaned, std::nullopt, {{"S", 0.5f}, {"R", 0.5f}}},
      {denoised, with_cleaned, std::nullopt, {{"S", 0.375f}, {"R", 0.375f}, {"N", 0.125f}, {"C", 0.125f}}},
      // A de-reverbed voice without its cleaned version takes no part next to a denoised one.
      {denoised, without_cleaned, std::nullopt, {{"S", 0.75f}, {"N", 0.25f}}},
      // The re-synthesis replaces everything else; its weight is clamped to 1.
      {denoised, with_cleaned, auphonic, {{"S", 0.0f}, {"A", 1.0f}}},
  };
  for (const Case& c : cases) EXPECT_EQ(mix_weights_full("S", c.denoised, c.dereverb, c.auphonic), c.want);
}

TEST(VoiceChainRender, DenoiseWeightFollowsTheStrengthsCap) {
  EXPECT_EQ(denoise_weight(true, 1, 0), 1);
  EXPECT_NEAR(denoise_weight(true, 0.5, 0), 1 - std::pow(10, -12.0 / 20), 1e-7);
  // When the strength isn't an amount, the 0.1 is ignored and the fallback 0.5 gives the 12 dB cap
  // of the line above: 1 − 10^(−0.6) ≈ 0.749.
  EXPECT_NEAR(denoise_weight(false, 0.1, 0.5), 0.749, 1e-3);
  EXPECT_EQ(denoise_weight(true, 0, 1), 0);
  EXPECT_EQ(denoise_weight(true, 0.99, 0), 1);  // a 600 dB cap
}

TEST(VoiceChainRender, RendersKeepTheSourcesFrameCount) {
  ScratchFolder scratch("voice-chain");
  const VoiceChain leveler{{step(VoiceStepKind::leveler)}};
  const VoiceChain de_ess{{step(VoiceStepKind::deEss)}};
  struct Case {
    std::size_t frames;
    const VoiceChain* chain;
  };
  // A source of half a second is shorter than the leveller's 0.75 s look-ahead.
  for (const Case& c : {Case{24'000, &leveler}, Case{100'000, &leveler}, Case{20'000, &de_ess}}) {
    const std::filesystem::path source = scratch / ("s" + std::to_string(c.frames) + ".wav");
    ASSERT_TRUE(write_sound(source, stereo_tone(c.frames)));
    auto made = file_full(source, *c.chain, std::nullopt, std::nullopt, std::nullopt, -6);
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->parent_path(), cache_folder());
    // Samples are interleaved, two to a frame. Neither the look-ahead nor a source shorter than it
    // may add or drop a frame.
    EXPECT_EQ(read_sound(*made).size(), 2 * c.frames);
    auto again = file_full(source, *c.chain, std::nullopt, std::nullopt, std::nullopt, -6);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made);
    std::filesystem::remove(*made);  // the program never deletes renders; the tests clean up after themselves
  }
}

TEST(VoiceChainRender, AShorterMixInputEndsInSilence) {
  ScratchFolder scratch("voice-chain-mix");
  const std::vector<float> tone = stereo_tone(20'000, 0.25);
  ASSERT_TRUE(write_sound(scratch / "source.wav", tone));
  // A quarter of the source's length at a constant 0.5, which the weight of 0.5 turns into 0.25 in
  // the mix.
  ASSERT_TRUE(write_sound(scratch / "denoised.wav", std::vector<float>(2 * 5'000, 0.5f)));
  // An empty chain leaves the mix as it is, so the output shows the weights.
  ASSERT_TRUE(render_full(scratch / "source.wav", VoiceChain{}, WeightedVoice{scratch / "denoised.wav", 0.5},
                          std::nullopt, std::nullopt, 0, scratch / "out.caf"));
  const std::vector<float> out = read_sound(scratch / "out.caf");
  ASSERT_EQ(out.size(), tone.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Past frame 5,000 the source stays at half level: its weight isn't raised to make up for the
    // input that ended.
    const float want = tone[i] * 0.5f + (i < 2 * 5'000 ? 0.25f : 0.0f);
    ASSERT_NEAR(out[i], want, 1e-6) << i;
  }
}

TEST(VoiceChainRender, FailuresCarryTheReadersText) {
  ScratchFolder scratch("voice-chain-bad");
  ASSERT_TRUE(write_sound(scratch / "source.wav", stereo_tone(4800)));
  // The source is readable, so the failure can only come from the missing mix input.
  auto missing = file_full(scratch / "source.wav", VoiceChain{}, WeightedVoice{scratch / "gone.wav", 0.5}, std::nullopt,
                           std::nullopt, 0);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().text().empty());
  // A failed render must leave no temporary file behind in the shared folder.
  EXPECT_FALSE(testing_support::has_temporaries(cache_folder()));
}

TEST(VoiceChainRender, LoudnessIsMeasuredOnceAndKeptBeside) {
  ScratchFolder scratch("voice-chain-lufs");
  const std::filesystem::path render = scratch / "render.caf";
  ASSERT_TRUE(write_sound(render, stereo_tone(96'000, 0.1)));
  const std::optional<double> measured = loudness(render, -10);
  ASSERT_TRUE(measured);
  // Mean squares of 0.005 and 0.00125 on the two channels: −0.691 + 10 log10(0.00625) LUFS.
  EXPECT_NEAR(*measured, -22.73, 0.05);
  std::string kept;
  std::ifstream(scratch / "render.caf.lufs") >> kept;
  // Exact equality needs the sidecar to carry enough digits to give back the same double.
  EXPECT_EQ(std::stod(kept), *measured);

  // The sidecar is trusted: its figure is answered without reading the render.
  std::ofstream(scratch / "render.caf.lufs") << " -18.5\n";
  // With the render gone, the answers below can only come from the sidecar. The figure is also
  // accepted with a space before it and a line break after it.
  std::filesystem::remove(render);
  EXPECT_EQ(loudness(render, 0), -18.5);
  std::ofstream(scratch / "render.caf.lufs") << "-inf";
  EXPECT_EQ(loudness(render, 0), std::nullopt);

  // Silence has no finite loudness, and keeps answering none from its sidecar.
  const std::filesystem::path silent = scratch / "silent.caf";
  ASSERT_TRUE(write_sound(silent, std::vector<float>(2 * 48'000, 0.0f)));
  EXPECT_EQ(loudness(silent, 0), std::nullopt);
  // If the sidecar were missing, kept would still hold the earlier figure and the check below
  // would fail.
  std::ifstream(scratch / "silent.caf.lufs") >> kept;
  EXPECT_EQ(kept, "-inf");
  EXPECT_EQ(loudness(scratch / "nothing.caf", 0), std::nullopt);
  // A render that can't be read leaves no sidecar, so the failure isn't remembered as a figure.
  EXPECT_FALSE(std::filesystem::exists(scratch / "nothing.caf.lufs"));
}

}  // namespace
}  // namespace corvelin::render::voice_chain::voice_chain_render
