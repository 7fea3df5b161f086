/*
 * Runs the transition rules and the add, update and remove commands against one small timeline and
 * compares each outcome with its full message text, so a reworded refusal has to be changed here
 * too. Most checks are tables whose inputs often break several rules at once, which pins the order
 * in which the rules are tried. The add and update tables build a new project for each case, so
 * cases don't affect one another. The remaining checks run several commands in a row on one
 * project and depend on that order. Some tests reach tracks and transitions by position, so the
 * order in which the helpers list them matters.
 */
#include "core/editing/transitions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// For literals known to parse: both results are unwrapped without a check, so a malformed patch
// breaks the test instead of showing up as a refusal.
JSONValue transition_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// Overwrites the start and duration that media_clip set, so that a case can place clips a single
// flick apart, which whole seconds can't express.
Clip at_flicks(std::string id, std::int64_t start, std::int64_t duration) {
  Clip c = media_clip(std::move(id), 0, 1);
  c.start = Time{start};
  c.duration = Time{duration};
  return c;
}

constexpr std::int64_t S = Time::per_second;

// p and q (1 s each) meet; c is 0.9 s; x1 and x2 meet but carry one-sided transitions; g1 and g2 are a
// flick apart; o1 and o2 overlap by a flick.
Track screen() {
  Track t = video("v1", "Screen", RippleMode::cut,
                  {at_flicks("p", 0, S), at_flicks("q", S, S), at_flicks("c", 2 * S, 9 * S / 10),
                   at_flicks("x1", 3 * S, S), at_flicks("x2", 4 * S, S), at_flicks("g1", 6 * S, S),
                   at_flicks("g2", 7 * S + 1, S), at_flicks("o1", 9 * S, S), at_flicks("o2", 10 * S - 1, S)});
  // The order counts: later tests reach t_end as transitions[0] and t_start as transitions[1].
  t.transitions = {transition("t_end", "x1", std::nullopt), transition("t_start", std::nullopt, "x2")};
  return t;
}

TEST(ValidateTransition, ChecksInOrder) {
  struct Case {
    // An empty end makes the transition one-sided.
    std::optional<std::string> from, to;
    double duration;
    // The ID of a transition on the track to leave out of the check, as an update does with its
    // own.
    std::optional<std::string_view> excluded;
    const char* result;
  };
  // The first row has unknown clips and a zero length, and the length is what gets reported. For
  // x1 and x2 both ends are taken: the leaving end is reported first, and with t_end excluded the
  // entering end is reported. At 2 s, q and c fail because half is 1 s and c lasts 0.9 s, while p
  // and q at 1 s each just pass.
  const Case cases[] = {
      {"zz", "zz", 0, std::nullopt, "Invalid edit: transition duration must be positive"},
      {"p", "q", -1, std::nullopt, "Invalid edit: transition duration must be positive"},
      {std::nullopt, std::nullopt, 1, std::nullopt, "Invalid edit: a transition needs fromClipID, toClipID or both"},
      // Entering only.
      {std::nullopt, "zz", 1, std::nullopt, "Not found: clip zz on \"Screen\""},
      {std::nullopt, "x2", 0.5, std::nullopt, "Invalid edit: clip x2 already has a transition at its start"},
      {std::nullopt, "x2", 0.5, "t_start", "ok"},
      {std::nullopt, "c", 1, std::nullopt, "Invalid edit: the transition is longer than clip c"},
      {std::nullopt, "c", 0.9, std::nullopt, "ok"},
      // Leaving only.
      {"zz", std::nullopt, 1, std::nullopt, "Not found: clip zz on \"Screen\""},
      {"x1", std::nullopt, 0.5, std::nullopt, "Invalid edit: clip x1 already has a transition at its end"},
      {"c", std::nullopt, 1, std::nullopt, "Invalid edit: the transition is longer than clip c"},
      {"p", std::nullopt, 1, std::nullopt, "ok"},
      // Both.
      {"zz", "yy", 1, std::nullopt, "Not found: clip zz on \"Screen\""},
      {"p", "yy", 1, std::nullopt, "Not found: clip yy on \"Screen\""},
      {"x1", "x2", 1, std::nullopt, "Invalid edit: clip x1 already has a transition at its end"},
      {"x1", "x2", 1, "t_end", "Invalid edit: clip x2 already has a transition at its start"},
      {"p", "c", 1, std::nullopt, "Invalid edit: clips p and c don't meet, so they can't share a transition"},
      {"g1", "g2", 1, std::nullopt, "Invalid edit: clips g1 and g2 don't meet, so they can't share a transition"},
      {"o1", "o2", 1, std::nullopt, "Invalid edit: clips o1 and o2 don't meet, so they can't share a transition"},
      {"q", "c", 2, std::nullopt, "Invalid edit: a 00:02.000 transition is longer than one of its clips"},
      {"p", "q", 2, std::nullopt, "ok"},
      {"p", "q", 1.0 / 705'600'000, std::nullopt, "ok"},
  };
  // One track serves all the cases, because validation takes it as const and changes nothing.
  const Track track = screen();
  for (const Case& c : cases) {
    Transition t = transition("t_new", c.from, c.to, c.duration);
    // Sets the shortest case to exactly one flick, without relying on how a tiny fraction of a
    // second is converted. Its half rounds down to 0, so it passes.
    if (c.duration > 0 && c.duration < 1e-6) t.duration = Time{1};
    EXPECT_EQ(outcome(editing::validate_transition(t, track, c.excluded)), c.result)
        << c.from.value_or("-") << " " << c.to.value_or("-") << " " << c.duration;
  }
}

// The tracks cover the ways a command can be turned away: a locked one, an audio one, a layout one
// and a zoom one. The screen track is videoTracks[0] and the locked one videoTracks[1], which
// tests use by position.
Project project_with_tracks() {
  Track locked = video("vl", "Locked", RippleMode::off, {media_clip("l1", 0, 2), media_clip("l2", 2, 2)});
  locked.locked = true;
  Track sounds = audio("a1", "SFX", RippleMode::follow, {media_clip("s1", 0, 1), media_clip("s2", 2, 1)});
  // Puts s2 in a transition of its own, which rules it out as another transition's sound, while s1
  // stays free.
  sounds.transitions = {transition("t_a", "s2", std::nullopt, 0.5)};
  return timeline({screen(), locked, sounds, layout_track("lay", RippleMode::cut),
                   zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 0, 2), zoom_clip("z2", 2, 2)})});
}

TEST(AddTransition, RefusalsInOrderAndAppending) {
  struct Case {
    const char* track;
    Transition transition;
    std::optional<TransitionSound> sound;
    const char* result;
  };
  // s1 is a clip on the audio track and can be tied. The second copy points at c, which is on the
  // video track, and has to be refused.
  Transition tied = transition("t_new", "p", "q");
  tied.soundClipID = "s1";
  Transition on_video = tied;
  on_video.soundClipID = "c";
  // q is a clip's ID and t_end a transition's, so both kinds of clash are covered. The tied
  // transition is refused when a sound comes with it and accepted alone. The zoom row shows that
  // zoom clips can share a transition too.
  const Case cases[] = {
      {"zz", transition("t_new", "p", "q"), std::nullopt, "Not found: track zz"},
      {"lay", transition("t_new", "p", "q"), std::nullopt,
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {"vl", transition("t_new", "l1", "l2"), std::nullopt, "Locked: track \"Locked\" is locked"},
      {"v1", transition("q", "p", "q"), std::nullopt, "Invalid edit: ID q is already in use"},
      {"v1", transition("t_end", "p", "q"), std::nullopt, "Invalid edit: ID t_end is already in use"},
      {"v1", transition("t_new", "p", "c"), std::nullopt,
       "Invalid edit: clips p and c don't meet, so they can't share a transition"},
      {"v1", tied, TransitionSound{"med_a", std::nullopt, std::nullopt},
       "Invalid edit: give a transition sound or soundClipID, not both"},
      {"v1", on_video, std::nullopt,
       "Invalid edit: clip c isn't on an audio track, so it can't be a transition's sound"},
      {"v1", tied, std::nullopt, "ok"},
      {"zm", transition("t_new", "z1", "z2"), std::nullopt, "ok"},
  };
  for (const Case& c : cases) {
    Project p = project_with_tracks();
    // A whole copy of the project, so that a refused add can be shown to have changed nothing in
    // it.
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    const EditResult r = editing::add_transition(p, {c.track, c.transition, c.sound}, context);
    EXPECT_EQ(outcome(r), c.result) << c.track << " " << c.transition.id;
    if (!r) {
      EXPECT_EQ(p, before);
      continue;
    }
    const Track& track = *p.track(c.track);
    // The stored transition equals the one passed in, tie included, and stands last.
    EXPECT_EQ(track.transitions.back(), c.transition);
    // The accepted cases bring no new sound, so the transition's ID is the one ID recorded.
    EXPECT_EQ(context.created_ids, std::vector<std::string>{"t_new"});
  }
}

TEST(UpdateTransition, PatchRulesAndSoundClipTies) {
  struct Case {
    const char* id;
    const char* patch;
    const char* result;
  };
  // Every case starts with s1 tied to t_end. That is why t_start can't take s1, why naming s1
  // again on t_end is no change, and why "sound": null beside s2 is still a conflict. The 5 s
  // patch fails because x1 lasts 1 s.
  const Case cases[] = {
      {"zz", "{}", "Not found: transition zz"},
      {"t_end", "[]", "Invalid edit: transition patch must be a JSON object"},
      {"t_end", R"({"id": "t_end"})", "Invalid edit: transition patch can't change \"id\""},
      {"t_end", R"({"soundClipID": "s2", "sound": null})",
       "Invalid edit: give a transition's sound or its soundClipID, not both"},
      {"t_end", R"({"duration": 5})", "Invalid edit: the transition is longer than clip x1"},
      {"t_end", R"({"type": "spin"})",
       "Invalid edit: type: cannot initialize TransitionType from invalid String value spin"},
      {"t_end", R"({"fromClipID": "x1", "type": "wipe"})", "ok"},
      {"t_end", R"({"soundClipID": 5})", "Invalid edit: a transition's soundClipID is a clip's ID, or null"},
      {"t_end", R"({"soundClipID": "p"})",
       "Invalid edit: clip p isn't on an audio track, so it can't be a transition's sound"},
      {"t_end", R"({"soundClipID": "s2"})",
       "Invalid edit: clip s2 is in transition t_a on its own track, so it can't be a transition's sound"},
      {"t_start", R"({"soundClipID": "s1"})", "Invalid edit: clip s1 is already the sound of transition t_end"},
      // The current sound clip named again counts as no change, so a sound beside it is allowed.
      {"t_end", R"({"soundClipID": "s1", "sound": {"gainDB": -6}})", "ok"},
      {"t_end", R"({"id": "t_other"})", "Invalid edit: transition patch can't change \"id\""},
  };
  for (const Case& c : cases) {
    Project p = project_with_tracks();
    // Set directly on the model, so the starting tie doesn't depend on the command under test.
    p.videoTracks[0].transitions[0].soundClipID = "s1";
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::update_transition(p, {c.id, transition_patch(c.patch)}, context)), c.result) << c.patch;
  }

  // From here one project goes through several updates, each relying on the one before.
  Project p = project_with_tracks();
  p.videoTracks[0].transitions[0].soundClipID = "s1";
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(
      editing::update_transition(p, {"t_end", transition_patch(R"({"soundClipID": null, "type": "wipe"})")}, context));
  EXPECT_FALSE(p.videoTracks[0].transitions[0].soundClipID);
  EXPECT_EQ(p.videoTracks[0].transitions[0].type, TransitionType::wipe);
  EXPECT_TRUE(p.clip("s1"));  // the clip stays as an ordinary clip
  // Works because the update above freed s1; in the table the same patch is refused while t_end
  // holds it.
  ASSERT_TRUE(editing::update_transition(p, {"t_start", transition_patch(R"({"soundClipID": "s1"})")}, context));
  EXPECT_EQ(p.videoTracks[0].transitions[1].soundClipID, "s1");

  Track& locked = p.videoTracks[1];
  locked.transitions = {transition("t_l", "l1", "l2")};
  // The patch isn't an object either, yet the lock is reported, so the lock is checked before the
  // shape of the patch.
  EXPECT_EQ(outcome(editing::update_transition(p, {"t_l", transition_patch("[]")}, context)),
            "Locked: track \"Locked\" is locked");
}

// p and q play "med_a" from its first frame: a dissolve between them has no frames before q's start, so
// q's first frame holds for half the dissolve; p's media has no known end, so nothing holds there.
TEST(AddAndUpdateTransition, NoteHeldFramesOnlyWhenTheTransitionStands) {
  // Builds the whole expected list, one note, so that comparing with it also catches extra notes.
  auto held = [](const char* seconds) {
    return std::vector<std::string>{
        fmt::format("a has no frames before its start, so its first frame holds for {} s of the dissolve.", seconds)};
  };
  Project p = project_with_tracks();
  EditContext context = EditContext::seeded(1);
  // The new dissolve lasts 1 s and half of it lies before q's start, hence 0.5 s held.
  ASSERT_TRUE(editing::add_transition(p, {"v1", transition("t_pq", "p", "q"), std::nullopt}, context));
  EXPECT_EQ(context.notes, held("0.5"));

  // A one-sided transition holds nothing.
  context.notes.clear();
  ASSERT_TRUE(editing::add_transition(p, {"v1", transition("t_c", std::nullopt, "c", 0.5), std::nullopt}, context));
  EXPECT_TRUE(context.notes.empty());

  // A longer transition holds longer; a refused change notes nothing.
  ASSERT_TRUE(editing::update_transition(p, {"t_pq", transition_patch(R"({"duration": 2})")}, context));
  // Half of the new 2 s is 1 s. The notes were cleared above, so this one comes from the update
  // alone.
  EXPECT_EQ(context.notes, held("1"));
  context.notes.clear();
  // Half of 3 s is 1.5 s, more than the 1 s clips, and the refusal returns before the notes are
  // made.
  EXPECT_EQ(outcome(editing::update_transition(p, {"t_pq", transition_patch(R"({"duration": 3})")}, context)),
            "Invalid edit: a 00:03.000 transition is longer than one of its clips");
  EXPECT_TRUE(context.notes.empty());
}

TEST(RemoveTransition, KeepsTheOthersInOrder) {
  Project p = project_with_tracks();
  // Makes t_start the middle one of three, so removing it shows whether the others keep their
  // order.
  p.videoTracks[0].transitions.push_back(transition("t_pq", "p", "q"));
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::remove_transition(p, {"t_start"}, context));
  ASSERT_EQ(p.videoTracks[0].transitions.size(), 2u);
  EXPECT_EQ(p.videoTracks[0].transitions[0].id, "t_end");
  EXPECT_EQ(p.videoTracks[0].transitions[1].id, "t_pq");
  // The second removal finds nothing, which shows the ID is gone from the project.
  EXPECT_EQ(outcome(editing::remove_transition(p, {"t_start"}, context)), "Not found: transition t_start");
  p.videoTracks[1].transitions = {transition("t_l", "l1", "l2")};
  EXPECT_EQ(outcome(editing::remove_transition(p, {"t_l"}, context)), "Locked: track \"Locked\" is locked");
}

}  // namespace
}  // namespace corvelin
