/*
 * Checks folding, scope choice and planning on small in-memory timelines. The helpers build tracks
 * whose clips carry the older clean-up or whose own chain is set, and outcome() flattens a plan
 * into one line of text, so a test compares label, commands and their order at once. The folding
 * and scope tests cover what the planning tests rest on: which chain a track counts as having, and
 * whether an edit goes to clips or tracks.
 */
#include "app/inspector/voice/voice_plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/targets.h"
#include "app/inspector/voice/voice_scope.h"
#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::voice::voice_plan_test {
namespace {

using namespace test_timeline;

// Steps are enabled, automatic and without settings; a test that needs one off changes it
// afterwards.
VoiceChain chain(std::initializer_list<VoiceStepKind> kinds) {
  VoiceChain c;
  for (VoiceStepKind kind : kinds) c.steps.push_back(VoiceStep{kind, true, VoiceStrength::automatic(), {}});
  return c;
}

// A clip carrying the older per-clip clean-up: one automatic denoise at the threshold.
Clip cleaned(std::string id, double start, std::optional<double> threshold) {
  Clip clip = media_clip(std::move(id), start, 1);
  clip.audio = AudioProperties{};
  clip.audio->voiceChain = VoiceChain::denoise(threshold);
  return clip;
}

// The id doubles as the track's name, which is why the scope's words and the track ids read alike
// below. Without `own` the track has no chain, which folding requires.
Track speech(std::string id, std::vector<Clip> clips, std::optional<VoiceChain> own = std::nullopt) {
  Track t = audio(id, id, RippleMode::cut, std::move(clips));
  t.voiceChain = std::move(own);
  return t;
}

// A refusal reads "! message", a plan "label: command; command;". A plan with no label and no
// commands is therefore just ":".
std::string outcome(const Result<Planned, std::string>& planned) {
  if (!planned) return "! " + planned.error();
  std::string out = planned->label + ":";
  for (const EditCommand& command : planned->commands)
    out += " " + to_compact(JsonCodec<EditCommand>::write(command)) + ";";
  return out;
}

Targets tracks(std::vector<std::string> ids) {
  Targets t;
  t.voice_tracks = std::move(ids);
  return t;
}

// Only `enabled` is set in the patch, so a step's strength and settings should come through
// unchanged in the expected commands.
Result<Planned, std::string> denoise_off(const Project& p, const Targets& targets) {
  voice_chain::StepPatch off;
  off.enabled = false;
  return planned_scope(p, targets, off,
                       [](voice_chain::StepPatch patch) { return one_step(VoiceStepKind::denoise, std::move(patch)); });
}

TEST(VoiceFolded, SharedOlderCleanUp) {
  const Track three = speech("Mic", {cleaned("a", 0, -50), cleaned("b", 1, -40), cleaned("c", 2, -44)});
  const std::optional<Folded> f = folded(three);
  ASSERT_TRUE(f);
  // Sorted, the thresholds are -50, -44, -40; index 3 / 2 = 1 picks -44, whatever the clip order.
  EXPECT_EQ(f->chain, VoiceChain::denoise(-44.0));
  EXPECT_EQ(f->clips, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(following(three).size(), 3u);
  EXPECT_FALSE(has_own(three, three.clips[0]));

  // With two thresholds, index 2 / 2 = 1 is the higher one, -40.
  EXPECT_EQ(folded(speech("Mic", {cleaned("a", 0, -50), cleaned("b", 1, -40)}))->chain, VoiceChain::denoise(-40.0))
      << "the upper middle";
  // A clean-up without a threshold still folds, and the shared chain then has none either.
  EXPECT_EQ(folded(speech("Mic", {cleaned("a", 0, std::nullopt)}))->chain, VoiceChain::denoise(std::nullopt));

  Track more = three;
  // One extra step on "b" stops folding for the whole track, so "a" now counts as having its own
  // chain too, and no clip follows the track.
  more.clips[1].audio->voiceChain->steps.push_back(
      VoiceStep{VoiceStepKind::deEss, true, VoiceStrength::automatic(), {}});
  EXPECT_FALSE(folded(more)) << "a clip with more than the clean-up";
  EXPECT_TRUE(following(more).empty());
  EXPECT_TRUE(has_own(more, more.clips[0]));
  EXPECT_FALSE(folded(speech("Mic", three.clips, chain({VoiceStepKind::leveler})))) << "the track has its own";
}

TEST(VoiceScope, WordsAndSteps) {
  // Mic has its own chain, so m2's clean-up is not folded and stays the clip's own. Camera has
  // none, so c1's is folded into it.
  Project p = test_timeline::timeline(
      {speech("Mic", {media_clip("m1", 0, 1), cleaned("m2", 1, -40)}, chain({VoiceStepKind::leveler})),
       speech("Camera", {cleaned("c1", 0, -30)})});
  const Scope all = Scope::tracks_of(p);
  EXPECT_EQ(all.words(), "Mic and Camera tracks");
  Targets targets;
  all.fill(targets);
  EXPECT_EQ(targets.voice_tracks, (std::vector<std::string>{"Mic", "Camera"}));
  EXPECT_TRUE(scope_has_step(p, targets, VoiceStepKind::leveler));
  // Only the first track is asked: Mic has just a leveler, and Camera's folded denoise does not
  // count here.
  EXPECT_FALSE(scope_has_step(p, targets, VoiceStepKind::denoise));
  EXPECT_TRUE(scope_has_step(p, tracks({"Camera"}), VoiceStepKind::denoise)) << "the folded chain counts";
  EXPECT_FALSE(scope_has_step(p, tracks({"gone"}), VoiceStepKind::denoise));

  EXPECT_EQ(Scope::selection(p, {"m1"}).words(), "whole Mic track") << "no own chain: the track's";
  // The unknown id is skipped, leaving m2 as the single pick with its own chain.
  const Scope own = Scope::selection(p, {"m2", "nope"});
  EXPECT_EQ(own.words(), "this clip");
  Targets picked;
  own.fill(picked);
  EXPECT_EQ(picked.voice_clips, (std::vector<std::string>{"m2"}));
  EXPECT_TRUE(scope_has_step(p, picked, VoiceStepKind::denoise));
  // m1 follows its track, and one such clip is enough to move the edit from the clips to the
  // track.
  EXPECT_EQ(Scope::selection(p, {"m1", "m2"}).clips.size(), 0u);
}

TEST(VoicePlan, JoiningTrackPlans) {
  // Denoise is already off on "Plain", so its plan brings no commands and the label has to come
  // from "Mic".
  VoiceChain off = chain({VoiceStepKind::denoise});
  off.steps[0].enabled = false;
  const Project p = test_timeline::timeline({speech("Plain", {media_clip("p1", 0, 1)}, off),
                                             speech("Mic", {media_clip("m1", 0, 1)}, chain({VoiceStepKind::denoise})),
                                             speech("Cam", {media_clip("c1", 0, 1)}, chain({VoiceStepKind::denoise}))});
  const std::string mic =
      R"({"updateTrack":{"patch":{"voiceChain":{"steps":[{"enabled":false,"params":{},"strength":"auto","type":"denoise"}]}},"trackID":"Mic"}};)";
  const std::string cam =
      R"({"updateTrack":{"patch":{"voiceChain":{"steps":[{"enabled":false,"params":{},"strength":"auto","type":"denoise"}]}},"trackID":"Cam"}};)";
  EXPECT_EQ(outcome(denoise_off(p, tracks({"Plain", "Mic"}))), "Turn Off Denoise: " + mic) << "the first unchanged";
  EXPECT_EQ(outcome(denoise_off(p, tracks({"Mic", "Cam"}))), "Turn Off Denoise: " + mic + " " + cam);
  // Mic is planned before the unknown track fails, yet none of its commands are in the answer.
  EXPECT_EQ(outcome(denoise_off(p, tracks({"Mic", "gone", "Cam"}))), "! No track gone.");
  // No clips and no tracks make no requests, which is an empty plan and not an error.
  EXPECT_EQ(outcome(denoise_off(p, Targets{})), ":");
}

TEST(VoicePlan, FoldedTracksAndClips) {
  const Project p = test_timeline::timeline({speech("Mic", {cleaned("a", 0, -50), cleaned("b", 1, -40)})});
  // The folded threshold is -40, the upper of the two. The track takes the chain first, then each
  // clip's copy is cleared with a null.
  EXPECT_EQ(
      outcome(denoise_off(p, tracks({"Mic"}))),
      R"(Turn Off Denoise: {"updateTrack":{"patch":{"voiceChain":{"steps":[{"enabled":false,"params":{"expanderThreshold":-40},"strength":"auto","type":"denoise"}]}},"trackID":"Mic"}};)"
      R"( {"updateClip":{"clipID":"a","patch":{"audio":{"voiceChain":null}}}};)"
      R"( {"updateClip":{"clipID":"b","patch":{"audio":{"voiceChain":null}}}};)");
  voice_chain::StepPatch on;
  on.enabled = true;
  const auto denoise_on = [](voice_chain::StepPatch patch) {
    return one_step(VoiceStepKind::denoise, std::move(patch));
  };
  // The folded chain is already enabled, so the track plan is empty and no clearing commands are
  // added.
  EXPECT_EQ(outcome(planned_scope(p, tracks({"Mic"}), on, denoise_on)), ":") << "already so: the clips keep theirs";

  // Picked clips share one request and are not folded, so the edit lands on their own chains.
  Targets own;
  own.voice_clips = {"a", "b"};
  ASSERT_EQ(requests(own).size(), 1u);
  const Result<Planned, std::string> clips = denoise_off(p, own);
  ASSERT_TRUE(clips);
  EXPECT_EQ(clips->commands.size(), 2u) << outcome(clips);
  voice_chain::PlanRequest follow;
  follow.clips = std::vector<std::string>{"a"};
  follow.own = false;
  // The first 19 characters are the label with its colon; the commands are only printed when the
  // check fails.
  EXPECT_EQ(outcome(planned(p, {follow})).substr(0, 19), "Remove Voice Chain:") << outcome(planned(p, {follow}));
}

}  // namespace
}  // namespace corvelin::app::inspector::voice::voice_plan_test
