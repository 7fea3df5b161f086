/*
 * Runs make over small built timelines and compares the result as one line of text, where a lone
 * colon is an edit with no label and no commands. Refusals, whole edits and the first threshold
 * are compared in full. Step edits are searched for one fragment each, so those checks do not fix
 * the rest of the chain.
 */
#include "app/inspector/voice/voice_make.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/testing/edit_outcome.h"
#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::voice::voice_make_test {
namespace {

using namespace test_timeline;
using V = VoiceControl;

using testing_support::outcome;

// Gives the clip a chain of its own. The audio settings are optional and must be filled before a
// chain can be set on them.
Clip cleaned(std::string id, double start, double threshold) {
  Clip clip = media_clip(std::move(id), start, 1);
  clip.audio = AudioProperties{};
  clip.audio->voiceChain = VoiceChain::denoise(threshold);
  return clip;
}

Track speech(std::string id, std::vector<Clip> clips, std::optional<VoiceChain> own = std::nullopt) {
  Track t = audio(id, id, RippleMode::cut, std::move(clips));
  t.voiceChain = std::move(own);
  return t;
}

// Leaves voice_clips and picked empty, so make works from the tracks until a test adds more.
Targets on_tracks(std::vector<std::string> ids) {
  Targets t;
  t.voice_tracks = std::move(ids);
  return t;
}

TEST(VoiceMake, Refusals) {
  // One clip and no chain anywhere, so switching a step off has nothing to act on and comes back
  // as a lone colon.
  const Project p = test_timeline::timeline({speech("Mic", {media_clip("m", 0, 1)})});
  const Targets t = on_tracks({"Mic"});
  const struct {
    VoiceControl control;
    FieldInput value;
    std::string expected;
  } cases[] = {
      {{V::Auphonic{}}, FieldInput::text("on"), "! That isn't on or off."},
      {{V::On{VoiceStepKind::deEss}}, FieldInput::number(1), "! That isn't on or off."},
      {{V::JustThisClip{}}, FieldInput::text("yes"), "! That isn't on or off."},
      {{V::AuphonicPreset{}}, FieldInput::flag(true), "! That isn't an Auphonic preset."},
      {{V::AuphonicPreset{}}, FieldInput::text("Studio"), "! Studio isn't Studio Voice or Without Studio Voice."},
      {{V::DeReverb{}}, FieldInput::number(1), "! That isn't a de-reverb setting."},
      {{V::DeReverb{}}, FieldInput::text("Auto"), "! Auto isn't off, auto, gentle or full."},
      {{V::Denoise{}}, FieldInput::flag(false), "! That isn't a denoise setting."},
      {{V::Denoise{}}, FieldInput::text(" auto"), "!  auto isn't off, auto, gentle or full."},
      {{V::Amount{VoiceStepKind::leveler}}, FieldInput::text("0.5"), "! That isn't a number."},
      {{V::Target{VoiceStepKind::leveler}},
       FieldInput::number(std::numeric_limits<double>::quiet_NaN()),
       "! That isn't a number."},
      {{V::Eq{}}, FieldInput::number(2), "! That isn't an EQ."},
      {{V::Eq{}}, FieldInput::text("bright"), "! bright isn't one of the EQs."},
      // Nothing to switch off, and the controls the commit path answers.
      {{V::Auphonic{}}, FieldInput::flag(false), ":"},
      {{V::DeReverb{}}, FieldInput::text("off"), ":"},
      {{V::Eq{}}, FieldInput::text("off"), ":"},
      {{V::Before{}}, FieldInput::flag(true), ":"},
      {{V::AuphonicAllow{}}, FieldInput::flag(true), ":"},
      {{V::FollowTrack{}}, FieldInput::flag(true), ":"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(make(p, t, c.control, c.value)), c.expected) << c.control.mark();
}

TEST(VoiceMake, FirstExpanderThreshold) {
  const struct {
    std::vector<double> readings;
    std::optional<double> expected;
  } cases[] = {
      {{-23, -30, -18}, -43}, {{-30, -20}, -40}, {{-35.5}, -56}, {{-95}, -90}, {{5}, -20}, {{}, std::nullopt},
  };
  // -35.5 less 20 is -55.5, which rounds away from zero to -56. -95 would give -115 and 5 would
  // give -15, so both end on a limit.
  for (const auto& c : cases) EXPECT_EQ(first_threshold(c.readings), c.expected) << c.readings.size();

  // A new denoise step reads how loud each covered clip plays; a step already there keeps its settings.
  Project p = test_timeline::timeline({speech("Mic", {media_clip("a", 0, 1), media_clip("b", 1, 1, "med_b")})});
  Targets t = on_tracks({"Mic"});
  // Only one of the two files has a reading, so it alone sets the threshold: -24 less 20 is -44.
  t.values = {{"med_a", -24.0}};
  EXPECT_EQ(
      outcome(make(p, t, {V::Denoise{}}, FieldInput::text("auto"))),
      R"(Turn On Denoise: {"updateTrack":{"patch":{"voiceChain":{"steps":[{"enabled":true,"params":{"expanderThreshold":-44},"strength":"auto","type":"denoise"}]}},"trackID":"Mic"}};)");
}

TEST(VoiceMake, StepEdits) {
  VoiceChain leveler;
  // Starts at 0.5 so that a strength of 1 found below must come from the edit.
  leveler.steps.push_back(VoiceStep{VoiceStepKind::leveler, true, VoiceStrength::amount(0.5), {}});
  const Project p = test_timeline::timeline({speech("Mic", {media_clip("m", 0, 1)}, leveler)});
  const Targets t = on_tracks({"Mic"});
  auto commands = [&](VoiceControl control, FieldInput value) { return outcome(make(p, t, control, value)); };
  EXPECT_NE(commands({V::Amount{VoiceStepKind::leveler}}, FieldInput::number(7)).find(R"("strength":1)"),
            std::string::npos)
      << "amounts held to 0..1";
  // -3 lies above the ceiling of both kinds tried here, so each check sees the limit of its own
  // kind.
  EXPECT_NE(commands({V::Target{VoiceStepKind::leveler}}, FieldInput::number(-3)).find(R"("target":-10)"),
            std::string::npos)
      << "the leveler aims no higher than -10";
  EXPECT_NE(commands({V::Target{VoiceStepKind::loudness}}, FieldInput::number(-3)).find(R"("target":-5)"),
            std::string::npos);
  // The chain has a leveler but no Auphonic step, so this is a first switch-on, the case that adds
  // the preset and strength.
  const std::string on = commands({V::Auphonic{}}, FieldInput::flag(true));
  EXPECT_NE(on.find(R"("preset":"studioVoice")"), std::string::npos) << on;
  EXPECT_NE(on.find(R"("strength":1)"), std::string::npos) << on;
}

TEST(VoiceMake, DenoiseTakesTheOlderCleanUpOff) {
  // Carries both forms of the older clean-up and no denoise step, so off must yield the removals
  // alone.
  Clip isolated = media_clip("m", 0, 1);
  isolated.audio = AudioProperties{};
  isolated.audio->voiceIsolation = 0.6;
  Effect cleanup;
  cleanup.id = "fx1";
  cleanup.type = "voiceCleanup";
  isolated.audio->effects.push_back(cleanup);
  const Project p = test_timeline::timeline({speech("Mic", {isolated})});
  EXPECT_EQ(outcome(make(p, on_tracks({"Mic"}), {V::Denoise{}}, FieldInput::text("off"))),
            R"(Remove Voice Clean-up: {"updateClip":{"clipID":"m","patch":{"audio":{"voiceIsolation":0}}}};)"
            R"( {"removeEffect":{"clipID":"m","effectID":"fx1"}};)");
  // A refusal drops the removals with it.
  EXPECT_EQ(outcome(make(p, on_tracks({"gone"}), {V::Denoise{}}, FieldInput::text("full"))), "! No track gone.");
}

TEST(VoiceMake, JustThisClipOnFoldedTracks) {
  // a and b hold equal chains while Mic has none of its own, which lets the chain move up to the
  // track. Cam has no chain to share, so picking c adds no command.
  const Project p = test_timeline::timeline(
      {speech("Mic", {cleaned("a", 0, -40), cleaned("b", 1, -40)}), speech("Cam", {media_clip("c", 0, 1)})});
  Targets t = on_tracks({"Mic", "Cam"});
  t.picked = {"a", "c"};
  // a is picked and already holds the chain, so no command names it; b gives up its copy for the
  // track's.
  EXPECT_EQ(
      outcome(make(p, t, {V::JustThisClip{}}, FieldInput::flag(true))),
      R"(Change Voice Chain: {"updateTrack":{"patch":{"voiceChain":{"steps":[{"enabled":true,"params":{"expanderThreshold":-40},"strength":"auto","type":"denoise"}]}},"trackID":"Mic"}};)"
      R"( {"updateClip":{"clipID":"b","patch":{"audio":{"voiceChain":null}}}};)");
  // The tracks stay as targets, so the lone colon comes from the empty pick and not from a lack of
  // shared chains.
  Targets none = t;
  none.picked.clear();
  EXPECT_EQ(outcome(make(p, none, {V::JustThisClip{}}, FieldInput::flag(true))), ":");
}

}  // namespace
}  // namespace corvelin::app::inspector::voice::voice_make_test
