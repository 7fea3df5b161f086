/*
 * Checks voice chain planning on a small project built in memory, with no files or network.
 * Requests go through plan, and the tests compare the refusal text, targets, commands, notes and
 * undo label that come back; patched, plays, label and sends_to_auphonic are also called directly.
 * The wording is compared exactly, so changing a message or label in the planner means changing it
 * here. Since plan takes the project as const, one project serves many requests within a test.
 */
#include "api/voice/voice_chain_plan.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::voice_chain {
namespace {

using namespace test_timeline;

// With the defaults this is a step that is on at full amount; its params are left as VoiceStep
// starts them.
VoiceStep step(VoiceStepKind kind, bool enabled = true, VoiceStrength strength = VoiceStrength::amount(1.0)) {
  VoiceStep s;
  s.type = kind;
  s.enabled = enabled;
  s.strength = strength;
  return s;
}

VoiceChain chain(std::vector<VoiceStep> steps) { return VoiceChain{std::move(steps)}; }

// Replaces the clip's whole audio value, so other audio settings return to their defaults. An
// empty own leaves the clip following its track; an isolation above 0 stands for the older
// clean-up.
Clip with_audio(Clip clip, std::optional<VoiceChain> own, double isolation = 0) {
  AudioProperties audio;
  audio.voiceChain = std::move(own);
  audio.voiceIsolation = isolation;
  clip.audio = audio;
  return clip;
}

// Mic (speech, cut) holds "m1" following the track and "m2" with a chain of its own; Music holds "s1".
Project voice_project() {
  // The video track is here so that the refusals can name a clip and a track that exist but aren't
  // audio.
  Project p = timeline(
      {video("v1", "Screen", RippleMode::cut, {media_clip("c1", 0, 4)}),
       audio("a1", "Mic", RippleMode::cut,
             {media_clip("m1", 0, 4), with_audio(media_clip("m2", 4, 4), chain({step(VoiceStepKind::deEss)}))}),
       audio("a2", "Music", RippleMode::follow, {media_clip("s1", 0, 4)})});
  // Index 0 is Mic although Screen comes first above, because video tracks aren't counted in
  // audioTracks.
  p.audioTracks.at(0).voiceChain = chain({step(VoiceStepKind::denoise, true, VoiceStrength::automatic())});
  return p;
}

// A success becomes the word "planned", so a case that should have been refused fails as a
// readable text mismatch and error() is never read on a success.
std::string refusal(const Result<VoiceChainPlan, ServiceError>& r) {
  return r ? "planned" : r.error().code + ": " + r.error().message;
}

TEST(VoiceChainPlan, RefusalsNameWhatIsWrong) {
  const Project p = voice_project();
  // Each case starts from an empty request, which alone would only list, so the refusal comes from
  // the one or two fields the case sets.
  const auto with = [](auto change) {
    PlanRequest r;
    change(r);
    return r;
  };
  const struct {
    PlanRequest request;
    std::string expected;
  } cases[] = {
      {with([](PlanRequest& r) { r.own = false; }), "badRequest: own is for clips: name them with clips."},
      {with([](PlanRequest& r) { r.preset = "Studio"; }),
       "badRequest: \"Studio\" isn't an Auphonic preset: studioVoice or aligned."},
      {with([](PlanRequest& r) { r.provider = "dolby"; }), "badRequest: \"dolby\" isn't a provider: auphonic or none."},
      {with([](PlanRequest& r) { r.clips = {"nope"}; }), "notFound: No clip nope."},
      {with([](PlanRequest& r) { r.clips = {"c1"}; }),
       "badRequest: c1 is on Screen, not an audio track: a voice chain is a sound clip's."},
      {with([](PlanRequest& r) { r.track = "Gone"; }), "notFound: No track Gone."},
      {with([](PlanRequest& r) { r.track = "v1"; }), "badRequest: Screen isn't an audio track."},
      {with([](PlanRequest& r) {
         // Step names match by exact case: this is refused, while "denoise" is accepted further
         // down.
         r.steps = StepChanges{{"Denoise", {}}};
       }),
       "badRequest: \"Denoise\" isn't a step; the steps are auphonic, deReverb, denoise, deEss, leveler, eq, loudness"},
      {with([](PlanRequest& r) {
         // Hyphenated step names are refused too, unlike presets, where "studio-voice" is accepted
         // as a form of studioVoice.
         r.steps = StepChanges{{"de-reverb", {}}};
       }),
       "badRequest: \"de-reverb\" isn't a step; the steps are auphonic, deReverb, denoise, deEss, leveler, eq, "
       "loudness"},
      {with([](PlanRequest& r) {
         // The braces follow StepPatch's field order: enabled, strength, params. The step name is
         // known here and only its value doesn't fit, so the code is "invalid" and not
         // "badRequest".
         r.steps = StepChanges{{"eq", {std::nullopt, VoiceStrength::automatic(), {}}}};
       }),
       "invalid: EQ takes an amount from 0 to 1, not auto"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(plan(p, c.request)), c.expected);

  // A copy is locked so that p itself stays editable.
  Project locked = p;
  locked.audioTracks.at(0).locked = true;
  PlanRequest denoise_off;
  denoise_off.steps = StepChanges{{"denoise", {false, std::nullopt, {}}}};
  EXPECT_EQ(refusal(plan(locked, denoise_off)), "locked: Mic is locked.");
  PlanRequest listing;
  EXPECT_EQ(refusal(plan(locked, listing)), "planned");  // listing never looks at locks

  // With no audio track even a plain listing is refused, so this check doesn't depend on the
  // request changing anything.
  Project silent = Project::create("Silent");
  EXPECT_EQ(refusal(plan(silent, listing)), "invalid: There's no audio track to hold a voice chain.");
}

TEST(VoiceChainPlan, ListingShowsTracksAndTheClipsThatPlaySomethingElse) {
  Project p = voice_project();
  // m3 has no chain of its own but keeps an isolation of 0.5. It therefore counts among the 3
  // clips, not among those with their own chain, and shows up in a note instead of as a target.
  p.audioTracks.at(0).clips.push_back(with_audio(media_clip("m3", 8, 4), std::nullopt, 0.5));
  const VoiceChainPlan listed = *plan(p, PlanRequest{});
  ASSERT_EQ(listed.targets.size(), 2u);  // the speech track, then its clip with a chain of its own
  EXPECT_EQ(listed.targets[0].kind, "track");
  EXPECT_EQ(listed.targets[0].plays, "3 clips, 1 with a chain of their own");
  EXPECT_EQ(listed.targets[1].id, "m2");
  EXPECT_EQ(listed.targets[1].plays, "own");
  // A listing leaves after, commands and label empty; a reader can tell from these that nothing is
  // to be applied.
  EXPECT_FALSE(listed.targets[0].after);
  EXPECT_TRUE(listed.commands.empty());
  EXPECT_FALSE(listed.label);
  EXPECT_EQ(listed.notes,
            (std::vector<std::string>{
                "1 clip on Mic keeps Apple's clean-up from before (voiceIsolation) and also plays through "
                "the track's chain."}));

  // Without a track chain the older clean-up is what plays.
  p.audioTracks.at(0).voiceChain.reset();
  // Index 2 is m3, pushed above, and index 0 is m1, which has neither a chain nor the older
  // clean-up.
  EXPECT_EQ(plays(std::nullopt, p.audioTracks[0].clips[2]), "before (Apple's clean-up, kept until changed)");
  EXPECT_EQ(plays(std::nullopt, p.audioTracks[0].clips[0]), "none");
  // A chain without steps still counts as a chain: what matters is whether the optional holds one,
  // not how many steps it has.
  EXPECT_EQ(plays(chain({}), p.audioTracks[0].clips[0]), "track");
}

TEST(VoiceChainPlan, PatchesLabelsAndCommands) {
  const Project p = voice_project();
  // Reports a refusal with its message and hands back an empty plan. The message is streamed only
  // when the check fails, so error() isn't touched on success.
  const auto planned = [&](PlanRequest r) {
    auto made = plan(p, r);
    EXPECT_TRUE(made) << made.error().message;
    return made ? *made : VoiceChainPlan{};
  };

  // An empty change adds the step with its starting strength; params alone turn a step back on.
  {
    const auto patching = patched(
        chain({step(VoiceStepKind::leveler, false, VoiceStrength::amount(0.2))}),
        StepChanges{{"deEss", {}}, {"leveler", {std::nullopt, std::nullopt, {{"target", ParamValue::number(-20)}}}}},
        false);
    ASSERT_TRUE(patching) << patching.error().message;
    const std::optional<VoiceChain>& made = *patching;
    ASSERT_TRUE(made);
    ASSERT_EQ(made->steps.size(), 2u);
    // The added de-ess stands before the leveler that was already there, so new steps take their
    // place in the chain's order and aren't appended.
    EXPECT_EQ(made->steps[0].type, VoiceStepKind::deEss);
    EXPECT_EQ(made->steps[0].strength, VoiceStrength::amount(0.5));
    EXPECT_TRUE(made->steps[1].enabled);
    // The patch gave no strength, so the leveler keeps its 0.2 while its enabled goes from false
    // to true.
    EXPECT_EQ(made->steps[1].strength, VoiceStrength::amount(0.2));
    // The same empty change on a step the chain has changes nothing.
    EXPECT_EQ(*patched(made, StepChanges{{"deEss", {}}}, false), made);
  }

  // own false on a clip that follows its track changes nothing.
  PlanRequest own_off;
  own_off.clips = {"m1"};
  own_off.own = false;
  const VoiceChainPlan nothing = planned(own_off);
  EXPECT_TRUE(nothing.commands.empty());
  EXPECT_EQ(nothing.notes, (std::vector<std::string>{"Nothing to change: the chains are already like that."}));

  // own false on a clip with its own chain writes null for it.
  own_off.clips = {"m2"};
  // own is still false from above; only the clip differs.
  const VoiceChainPlan removed = planned(own_off);
  ASSERT_EQ(removed.commands.size(), 1u);
  EXPECT_EQ(
      removed.commands[0],
      EditCommand(UpdateClipArgs{"m2", *JSONValue::from_json(*corvelin::parse(R"({"audio":{"voiceChain":null}})"))}));
  // An empty after can mean unchanged or removed, so it has to be read together with the commands:
  // none for m1 above, one here.
  EXPECT_FALSE(removed.targets[0].after);

  // A named clip that follows its track starts from the track's chain.
  PlanRequest deess;
  // The repeated ID is deliberate, since duplicates are planned once per mention and not merged.
  deess.clips = {"m1", "m1"};
  deess.steps = StepChanges{{"deEss", {true, std::nullopt, {}}}};
  const VoiceChainPlan own_chain = planned(deess);
  ASSERT_EQ(own_chain.commands.size(), 2u);  // named twice: two targets, two equal commands
  EXPECT_EQ(own_chain.commands[0], own_chain.commands[1]);
  ASSERT_TRUE(own_chain.targets[0].after);
  EXPECT_EQ(own_chain.targets[0].after->steps.size(), 2u);  // the track's denoise, then the new de-ess
  EXPECT_EQ(own_chain.targets[0].after->steps[0].type, VoiceStepKind::denoise);
  // The label compares with what played before, the track's denoise, so only de-ess differs.
  // Measured from m1's own empty chain, two steps would differ and the label would be "Change
  // Voice Chain".
  EXPECT_EQ(*own_chain.label, "Turn On De-ess");

  // Clearing a track.
  PlanRequest clear;
  clear.track = "Mic";
  clear.clear = true;
  const VoiceChainPlan cleared = planned(clear);
  // The request names the track "Mic", but the command carries its ID, a1.
  EXPECT_EQ(cleared.commands, (std::vector<EditCommand>{EditCommand(UpdateTrackArgs{
                                  "a1", *JSONValue::from_json(*corvelin::parse(R"({"voiceChain":null})"))})}));
  EXPECT_EQ(*cleared.label, "Remove Voice Chain");
  clear.label = "Plain voice";
  EXPECT_EQ(*planned(clear).label, "Plain voice");

  // The provider wins over the request's own change of the step; a preset names its canonical form.
  PlanRequest studio;
  studio.track = "Mic";
  studio.provider = "auphonic";
  studio.preset = "studio-voice";
  studio.steps = StepChanges{{"auphonic", {false, std::nullopt, {}}}};
  const VoiceChainPlan on = planned(studio);
  // The lookup gives a null pointer when the step is absent, hence the ASSERT before anything is
  // read through it.
  const VoiceStep* auphonic = on.targets[0].after->step(VoiceStepKind::auphonic);
  ASSERT_NE(auphonic, nullptr);
  EXPECT_TRUE(auphonic->enabled);
  EXPECT_EQ(auphonic->params.at("preset"), ParamValue::string("studioVoice"));
  // No strength was asked for, so this is the step's starting strength: 1.0 here, where de-ess
  // starts at 0.5.
  EXPECT_EQ(auphonic->strength, VoiceStrength::amount(1.0));
  EXPECT_EQ(*on.label, "Turn On Auphonic");
  // Only the last note is compared, so this holds whatever notes come before it.
  EXPECT_EQ(
      on.notes.back(),
      "Auphonic is on, so the chain's own de-reverb and denoise are bypassed for those clips (they come back when "
      "it's off).");
  EXPECT_TRUE(sends_to_auphonic(on.targets[0].chain, on.targets[0].after));
  EXPECT_FALSE(sends_to_auphonic(on.targets[0].after, on.targets[0].after));
  VoiceChain aligned = *on.targets[0].after;
  // Index 0 relies on auphonic coming first in the chain, ahead of the track's denoise.
  aligned.steps[0].params["preset"] = ParamValue::string("aligned");
  EXPECT_TRUE(sends_to_auphonic(on.targets[0].after, aligned));  // another preset is another upload
}

TEST(VoiceChainPlan, LabelNamesTheOneStepThatChanged) {
  const std::optional<VoiceChain> none;
  const std::optional<VoiceChain> gentle = chain({step(VoiceStepKind::denoise, true, VoiceStrength::amount(0.5))});
  const std::optional<VoiceChain> full = chain({step(VoiceStepKind::denoise)});
  const std::optional<VoiceChain> off = chain({step(VoiceStepKind::denoise, false)});
  const std::optional<VoiceChain> both = chain({step(VoiceStepKind::denoise), step(VoiceStepKind::deEss)});
  // The label names a step only when it is the single one that differs in all pairs. none to full
  // and off to full both end with denoise newly on, giving "Turn On". Paired with gentle to full,
  // which only moves 0.5 to 1.0, the pairs disagree and the verb falls back to "Change". Two
  // changed steps, or no pairs, give the general label.
  const struct {
    std::vector<ChangePair> pairs;
    std::string expected;
  } cases[] = {
      {{{none, full}, {off, full}}, "Turn On Denoise"},
      {{{full, off}}, "Turn Off Denoise"},
      {{{none, full}, {gentle, full}}, "Change Denoise"},
      {{{none, both}}, "Change Voice Chain"},
      {{}, "Change Voice Chain"},
  };
  for (const auto& c : cases) EXPECT_EQ(label(c.pairs, false), c.expected);
  // clear is decided before the pairs are looked at: the same pair without it gives "Turn Off
  // Denoise".
  EXPECT_EQ(label({{full, off}}, true), "Remove Voice Chain");
}

}  // namespace
}  // namespace corvelin::voice_chain
