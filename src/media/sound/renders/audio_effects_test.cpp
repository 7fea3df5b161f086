/*
 * Checks the stamp and identity texts, the effect filter and the stages built from the standard
 * registry's defaults, then pushes generated sound through whole chains and files. Sources live in
 * scratch folders, but file() writes to the process-wide cache folder, so a test that renders
 * through it must remove the result itself. Calling render() directly keeps the output in the
 * scratch folder.
 */
#include "media/sound/renders/audio_effects.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/files/modification_date.h"
#include "core/model/clip.h"
#include "core/params/effect_registry.h"
#include "core/testing/checkout.h"
#include "media/sound/testing/render_test_support.h"

namespace corvelin::render::audio_effects {
namespace {

using testing_support::read_sound;
using testing_support::ScratchFolder;
using testing_support::stereo_tone;
using testing_support::write_sound;

Effect effect(std::string type, std::map<std::string, ParamValue> params = {}, bool enabled = true) {
  // Braces evaluate left to right, so the id is built from type before the move takes it.
  return Effect{"fx-" + type, std::move(type), enabled, std::move(params)};
}

const EffectRegistry& registry() { return EffectRegistry::standard(); }

TEST(AudioEffects, FileStampIsTheModificationTimeAndSize) {
  ScratchFolder scratch("file-stamp");
  const std::filesystem::path file = scratch / "a.wav";
  // The temporary stream closes at the end of the statement, so the 5 bytes are written before the
  // first stamp is taken.
  std::ofstream(file) << "12345";
  struct Case {
    double unix_seconds;
    std::string stamp;
  };
  for (const Case& c :
       {Case{1'234'567'890.25, "1234567890.25|5"}, Case{1'600'000'000, "1600000000.0|5"}, Case{-10, "0.0|5"}}) {
    // The inverse of file_stamp()'s step, which adds the offset back. At -10 the time is clamped
    // to 0.0 while the size stays 5.
    ASSERT_TRUE(fingerprint::set_modification_date(file, Date{c.unix_seconds - Date::unix_offset}));
    EXPECT_EQ(file_stamp(file), c.stamp);
  }
  EXPECT_EQ(file_stamp(scratch / "missing.wav"), "0.0|0");
}

TEST(AudioEffects, IdentityNamesEveryResolvedParameter) {
  EXPECT_EQ(identity(std::vector{effect("compressor")}, registry(), 0),
            "level 0.000|compressor(attack=10.0000,knee=6.0000,makeup=0.0000,ratio=3.0000,release=200.0000,"
            "threshold=-14.0000)");
  // The given ceiling of -2 replaces the default while release keeps its 100. The disabled
  // compressor and the pitchShift leave no trace, and mode shows up although no stage reads it.
  EXPECT_EQ(
      identity(std::vector{effect("limiter", {{"ceiling", ParamValue::number(-2)}}), effect("compressor", {}, false),
                           effect("pitchShift"), effect("voiceCleanup", {{"mode", ParamValue::string("soft")}})},
               registry(), -3.25),
      "level -3.250|limiter(ceiling=-2.0000,release=100.0000)|voiceCleanup(expanderRange=10.0000,"
      "expanderThreshold=-40.0000,highPass=80.0000,mode=Optional(EngineCore.ParamValue.String(\"soft\")))");
  EXPECT_EQ(identity({}, registry(), 0), "level 0.000");

  // Only what the rounding keeps tells two renders apart.
  const auto ratio = [](double r, double gain) {
    return identity(std::vector{effect("compressor", {{"ratio", ParamValue::number(r)}})}, registry(), gain);
  };
  // Gains 0.0001 and 0.0004 both print as 0.000, while the 0.001 further down shows in the third
  // decimal.
  EXPECT_EQ(ratio(3, 0.0001), ratio(3.00001, 0.0004));
  EXPECT_NE(ratio(3, 0), ratio(3.5, 0));
  EXPECT_NE(ratio(3, 0), ratio(3, 0.001));
}

TEST(AudioEffects, EffectsAreTheClipsEnabledDynamicsEffectsInOrder) {
  Clip clip = Clip::create(ClipContent::media("m"), Time{}, Time{Time::per_second});
  EXPECT_TRUE(effects(clip, registry()).empty());
  clip.audio = AudioProperties{};
  clip.audio->effects = {effect("pitchShift", {{"semitones", ParamValue::number(3)}}), effect("limiter"),
                         effect("compressor", {}, false), effect("voiceCleanup")};
  const std::vector<Effect> got = effects(clip, registry());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, "limiter");
  EXPECT_EQ(got[1].type, "voiceCleanup");
}

TEST(AudioEffects, ChainsBuildAStagePerProcessorWithTheDefaults) {
  const auto build = [](std::vector<Effect> effects) {
    return AudioEffectChain::with_rate(effects, registry(), 2, 0, 48'000);
  };
  const auto compressor = build({effect("compressor")});
  ASSERT_TRUE(compressor);
  ASSERT_EQ(compressor->stages().size(), 1u);
  const auto& c = std::get<audio_dynamics::Compressor>(compressor->stages()[0]);
  EXPECT_EQ(c.threshold_db, -14);
  EXPECT_EQ(c.ratio, 3);
  EXPECT_EQ(c.knee_db, 6);
  // The expected value is spelled out with 10 ms as 0.01 s, so a mix-up of milliseconds and
  // seconds would show.
  EXPECT_NEAR(c.attack_coefficient, 1 - std::exp(-1 / (48'000 * 0.01)), 1e-15);
  EXPECT_EQ(compressor->latency(), 0u);

  const auto cleanup = build({effect("voiceCleanup")});
  ASSERT_TRUE(cleanup);
  ASSERT_EQ(cleanup->stages().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<audio_dynamics::HighPass>(cleanup->stages()[0]));
  EXPECT_EQ(std::get<audio_dynamics::Expander>(cleanup->stages()[1]).threshold_db, -40);

  // The ceiling is capped at 0 dB (the limiter aims 0.1 dB under it).
  auto limiter = build({effect("limiter", {{"ceiling", ParamValue::number(2)}})});
  ASSERT_TRUE(limiter);
  EXPECT_NEAR(std::get<limiter::TruePeakLimiter>(limiter->stages()[0]).ceiling(), std::pow(10, -0.1 / 20), 1e-12);
  // 240 frames of look-ahead plus 6; the flushed tail counts samples, hence twice that for stereo.
  EXPECT_EQ(limiter->latency(), 246u);
  EXPECT_EQ(limiter->flush().size(), 2 * 246u);

  // Zero switches off each half of voiceCleanup, and with no stage left there is no chain. The
  // second build ends the same way because its effects are filtered out first.
  EXPECT_FALSE(
      build({effect("voiceCleanup", {{"highPass", ParamValue::number(0)}, {"expanderRange", ParamValue::number(0)}})}));
  EXPECT_FALSE(build({effect("compressor", {}, false), effect("pitchShift")}));
}

TEST(AudioEffects, GainIsAppliedForTheStagesAndTakenOutAfter) {
  // A quiet tone that stays under the threshold at the working gain comes out at its own level.
  auto quiet = AudioEffectChain::with_rate(std::vector{effect("compressor", {{"threshold", ParamValue::number(0)}})},
                                           registry(), 2, 12, 48'000);
  ASSERT_TRUE(quiet);
  // 0.01 raised by 12 dB is about 0.04, or -28 dB, well below the 0 dB threshold and its 6 dB
  // knee, so the compressor has nothing to turn down.
  std::vector<float> tone = stereo_tone(4800, 0.01);
  const std::vector<float> before = tone;
  quiet->process(tone);
  for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(tone[i], before[i], 1e-6);
}

TEST(AudioEffects, RendersKeepTheSourcesFrameCount) {
  ScratchFolder scratch("audio-effects");
  struct Case {
    std::size_t frames;
    std::vector<Effect> effects;
  };
  // The first case runs a stage without delay into one that lags 246 frames; the last has no delay
  // and so an empty tail.
  const std::vector<Case> cases = {
      {48'000, {effect("compressor"), effect("limiter")}},
      {100, {effect("limiter")}},  // shorter than the limiter's delay
      {30'000, {effect("voiceCleanup")}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path source = scratch / ("source-" + std::to_string(c.frames) + ".wav");
    ASSERT_TRUE(write_sound(source, stereo_tone(c.frames)));
    auto made = file(source, c.effects, registry(), 0);
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->parent_path(), cache_folder());
    EXPECT_EQ(read_sound(*made).size(), 2 * c.frames);
    // Path, stamp and settings are unchanged, so the key and the path made from it must be too.
    auto again = file(source, c.effects, registry(), 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made);
    std::filesystem::remove(*made);  // the program never deletes renders; the tests clean up after themselves
  }
}

TEST(AudioEffects, ALimitedRenderStaysInStepWithTheSource) {
  ScratchFolder scratch("audio-effects-step");
  const std::filesystem::path source = scratch / "quiet.wav";
  const std::vector<float> tone = stereo_tone(9600, 0.1);
  ASSERT_TRUE(write_sound(source, tone));
  // An enabled limiter always adds a stage, so the optional can be dereferenced unchecked.
  AudioEffectChain chain = *AudioEffectChain::with_rate(std::vector{effect("limiter")}, registry(), 2, 0, 48'000);
  ASSERT_TRUE(render(source, chain, scratch / "out.caf"));
  const std::vector<float> out = read_sound(scratch / "out.caf");
  // Sizes first, since the loop indexes both. Its tolerance of 1e-6 is about eight 24-bit steps of
  // 1.2e-7.
  ASSERT_EQ(out.size(), tone.size());
  // Under the ceiling the limiter only delays, and the delay is removed (24-bit rounding aside).
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], tone[i], 1e-6) << i;
}

TEST(AudioEffects, SourcesWithoutStagesOrSoundAreReported) {
  ScratchFolder scratch("audio-effects-bad");
  const std::filesystem::path source = scratch / "plain.wav";
  ASSERT_TRUE(write_sound(source, stereo_tone(480)));
  // pitchShift isn't a dynamics type, so no stage is built and the path comes back as given.
  auto untouched = file(source, std::vector{effect("pitchShift")}, registry(), 0);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(*untouched, source);

  const std::vector limiter{effect("limiter")};
  auto silent = file(checkout::testdata() / "media/frame_index_h264.mp4", limiter, registry(), 0);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().text(), "No sound in frame_index_h264.mp4 to process.");

  std::ofstream(scratch / "broken.wav") << "RIFF, but not really";
  auto broken = file(scratch / "broken.wav", limiter, registry(), 0);
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().text().empty());
  // Both failures above happen inside the cache write, so this checks that neither left a partial
  // file behind.
  EXPECT_FALSE(testing_support::has_temporaries(cache_folder()));
}

}  // namespace
}  // namespace corvelin::render::audio_effects
