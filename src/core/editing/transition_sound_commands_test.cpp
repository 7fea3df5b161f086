/*
 * Tests tying, making, patching and removing transition sounds on a small project built by
 * sounds(). The checks and some refusals call the functions directly, while most making and all
 * patching goes through add_transition and update_transition, so the tests also cover how those
 * commands pass the sound on. tied() builds on sounds() by adding two transitions with sounds, and
 * each patch case starts from a new copy of it. Refusals are compared by their full message, which
 * also fixes the order of the checks when several things are wrong.
 */
#include "core/editing/transition_sound_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Holds the patch for the whole transition, with the sound's own patch under "sound", because it
// is handed to update_transition.
JSONValue sound_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// Without seconds the item has no duration, which leads to the fallback of one second. The path is
// built from the id, so med_quiet appears as /media/med_quiet.wav in the refusal.
MediaItem sound(std::string id, std::optional<double> seconds, bool has_audio = true) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".wav", MediaKind::audio, MediaRole::sfx);
  m.hasAudio = has_audio;
  if (seconds) m.duration = sec(*seconds);
  return m;
}

// a and b meet at 4 s; c runs from 10 s to 14 s. "SFX" is empty; "Mic" holds m1 (in a transition of its
// own) and m2; "Locked" is a locked audio track holding k1.
Project sounds() {
  // Both clips play the same media, so what sets them apart for the tie check is that m1 has a
  // transition and m2 doesn't.
  Track mic = audio("a2", "Mic", RippleMode::cut, {media_clip("m1", 0, 2, "med_w"), media_clip("m2", 2, 2, "med_w")});
  mic.transitions = {transition("t_mic", "m1", std::nullopt, 0.5)};
  Track locked = audio("a3", "Locked", RippleMode::off, {media_clip("k1", 20, 1, "med_w")});
  locked.locked = true;
  Project p = timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 4), media_clip("c", 10, 4)}),
      audio("a1", "SFX", RippleMode::follow),
      mic,
      locked,
  });
  // One item for each case of the media checks: a known length of 0.8 s, an unknown length, and an
  // item without audio whose length is known, so its missing audio is the reason it is refused.
  p.media.push_back(sound("med_w", 0.8));
  p.media.push_back(sound("med_n", std::nullopt));
  p.media.push_back(sound("med_quiet", 2, false));
  return p;
}

// The transition must exist and name a clip that is still there, as nothing is checked on the way.
// The reference points into the project, so copy the clip to compare it across an edit.
const Clip& sound_of(const Project& p, std::string_view transition_id) {
  const auto at = p.location_of_transition(transition_id);
  return *p.clip(*p.at(at->track)->transitions[at->index].soundClipID);
}

TEST(CheckTieable, OnlyAFreeClipOfAnAudioTrack) {
  Project p = sounds();
  // The tie is on a video track while m2 is on an audio track, so the check has to look beyond the
  // clip's own track to find it.
  Transition tied = transition("t_tied", "a", "b");
  tied.soundClipID = "m2";
  p.videoTracks[0].transitions.push_back(tied);
  struct Case {
    const char* clip;
    const char* result;
  };
  // k1 is on a locked track and still passes: the lock is not part of this check.
  const Case cases[] = {
      {"zz", "Not found: clip zz for the transition's sound"},
      {"a", "Invalid edit: clip a isn't on an audio track, so it can't be a transition's sound"},
      {"m1", "Invalid edit: clip m1 is in transition t_mic on its own track, so it can't be a transition's sound"},
      {"m2", "Invalid edit: clip m2 is already the sound of transition t_tied"},
      {"k1", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(editing::check_tieable(c.clip, p)), c.result) << c.clip;

  EXPECT_EQ(outcome(editing::sound_media("zz", p)), "Not found: media zz for the transition's sound");
  EXPECT_EQ(outcome(editing::sound_media("med_quiet", p)),
            "Invalid edit: /media/med_quiet.wav has no sound, so it can't be a transition's sound");
  EXPECT_EQ(editing::sound_media("med_w", p).value().id, "med_w");
}

TEST(AddTransitionSound, PlacesANewClipAroundTheCut) {
  struct Case {
    TransitionSound sound;
    double start;
    double duration;
    double gain;
  };
  // The cut is at 4 s and the transition lasts 1 s, so its window is 3.5-4.5 s. Without an offset
  // the sound starts at 3.5; offsets count from 4, so 0 gives 4 and -0.25 gives 3.75.
  const Case cases[] = {
      {{"med_w", std::nullopt, std::nullopt}, 3.5, 0.8, -15},  // the window's start
      {{"med_w", -3.0, sec(0)}, 4, 0.8, -3},                   // the middle
      {{"med_w", std::nullopt, sec(-0.25)}, 3.75, 0.8, -15},
      {{"med_n", std::nullopt, std::nullopt}, 3.5, 1, -15},  // unknown length: a second
  };
  for (const Case& c : cases) {
    Project p = sounds();
    EditContext context = EditContext::seeded(3);
    ASSERT_EQ(outcome(editing::add_transition(p, {"v1", transition("t_new", "a", "b"), c.sound}, context)), "ok");
    const Clip& clip = sound_of(p, "t_new");
    EXPECT_EQ(clip.start, sec(c.start));
    EXPECT_EQ(clip.duration, sec(c.duration));
    ASSERT_TRUE(clip.audio);
    EXPECT_EQ(clip.audio->gainDB, c.gain);
    EXPECT_EQ(clip.content, ClipContent::media(c.sound.mediaID));
    // The new clip lands on the empty "SFX" track, not on "Mic" or the locked one.
    EXPECT_EQ(p.track_containing_clip(clip.id)->id, "a1");
    // The order matters: the transition's identifier is recorded first, then that of its sound.
    EXPECT_EQ(context.created_ids, (std::vector<std::string>{"t_new", clip.id}));
    EXPECT_TRUE(context.sounds_placed.contains(clip.id));
  }
}

TEST(AddTransitionSound, Refusals) {
  struct Case {
    TransitionSound sound;
    const char* result;
  };
  // In the last case the clip would start at 4 - 10 = -6 s and end at -5.2 s, wholly before the
  // timeline. A start before zero alone is not what the message is about.
  const Case cases[] = {
      {{"zz", std::nullopt, std::nullopt}, "Not found: media zz for the transition's sound"},
      {{"med_quiet", std::nullopt, std::nullopt},
       "Invalid edit: /media/med_quiet.wav has no sound, so it can't be a transition's sound"},
      {{"med_w", std::nullopt, sec(-10)},
       "Invalid edit: the sound would end before the timeline starts; give it a later offset"},
  };
  for (const Case& c : cases) {
    Project p = sounds();
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(editing::add_transition(p, {"v1", transition("t_new", "a", "b"), c.sound}, context)), c.result);
  }
  // A transition whose clips are gone has no window for a sound.
  Project p = sounds();
  // Put into the list directly, since it names clips x and y that the project doesn't have. The
  // sound function is then called on its own, because the transition already exists.
  p.videoTracks[0].transitions.push_back(transition("t_gone", "x", "y"));
  EditContext context = EditContext::seeded(3);
  EXPECT_EQ(outcome(editing::add_transition_sound(p, {"med_w", std::nullopt, std::nullopt}, "t_gone", context)),
            "Invalid edit: transition t_gone isn't on its clips, so its sound has nowhere to go");
  EXPECT_EQ(outcome(editing::add_transition_sound(p, {"med_w", std::nullopt, std::nullopt}, "zz", context)),
            "Not found: transition zz");
}

// The project with t1 (a to b) tied to a new sound of med_w, and t_head entering c tied to another.
std::pair<Project, EditContext> tied() {
  // t1 is added first and so is transitions[0] of the video track, which later tests rely on. Its
  // sound starts at 3.5 s and that of t_head at 10 s, the starts of their windows.
  Project p = sounds();
  EditContext context = EditContext::seeded(5);
  EXPECT_TRUE(
      editing::add_transition(p, {"v1", transition("t1", "a", "b"), TransitionSound{"med_w", {}, {}}}, context));
  EXPECT_TRUE(editing::add_transition(
      p, {"v1", transition("t_head", std::nullopt, "c"), TransitionSound{"med_w", {}, {}}}, context));
  // The context goes along with the project, so the edits that follow carry on with the one that
  // made these clips.
  return {p, context};
}

TEST(PatchTransitionSound, ChangesMovesAndRemovesTheSound) {
  {  // A new gain, nothing else: the clip stays where it is.
    auto [p, context] = tied();
    // A copy, not a reference, or the comparison below would read the edited clip twice.
    const Clip before = sound_of(p, "t1");
    ASSERT_EQ(outcome(editing::update_transition(p, {"t1", sound_patch(R"({"sound": {"gainDB": -6}})")}, context)),
              "ok");
    EXPECT_EQ(sound_of(p, "t1").audio->gainDB, -6);
    EXPECT_EQ(sound_of(p, "t1").start, before.start);
  }
  {  // Another file: from its start, at its length.
    auto [p, context] = tied();
    // The length of med_n is unknown, so the clip becomes 1 s long, and the start is the middle at
    // 4 s plus 0.5.
    ASSERT_TRUE(editing::update_transition(p, {"t1", sound_patch(R"({"sound": {"mediaID": "med_n", "offset": 0.5}})")},
                                           context));
    const Clip& s = sound_of(p, "t1");
    EXPECT_EQ(s.content, ClipContent::media("med_n"));
    EXPECT_EQ(s.duration, sec(1));
    EXPECT_EQ(s.start, sec(4.5));
  }
  {  // The middle of a one-sided transition moves with its length; the sound follows.
    auto [p, context] = tied();
    EXPECT_EQ(sound_of(p, "t_head").start, sec(10));
    // The null mediaID counts as absent, so the sound patch asks for nothing. Yet the window grows
    // from 10-11 to 10-12 s, its middle moves from 10.5 to 11, and the sound moves by the same 0.5
    // s, not back to the window's start at 10.
    ASSERT_TRUE(editing::update_transition(p, {"t_head", sound_patch(R"({"duration": 2, "sound": {"mediaID": null}})")},
                                           context));
    EXPECT_EQ(sound_of(p, "t_head").start, sec(10.5));
  }
  {  // null takes the clip away and unties it.
    auto [p, context] = tied();
    // The identifier is copied because the clip it is read from is about to be removed.
    const std::string id = sound_of(p, "t1").id;
    ASSERT_TRUE(editing::update_transition(p, {"t1", sound_patch(R"({"sound": null})")}, context));
    EXPECT_FALSE(p.clip(id));
    EXPECT_FALSE(p.videoTracks[0].transitions[0].soundClipID);
  }
  {  // null on a transition whose sound clip is gone clears the stale identifier.
    Project p = sounds();
    Transition t = transition("t1", "a", "b");
    t.soundClipID = "gone";
    // With no clip to find, nothing is taken off a track and just the identifier is cleared.
    p.videoTracks[0].transitions.push_back(t);
    EditContext context = EditContext::seeded(5);
    ASSERT_TRUE(editing::update_transition(p, {"t1", sound_patch(R"({"sound": null})")}, context));
    EXPECT_FALSE(p.videoTracks[0].transitions[0].soundClipID);
  }
}

TEST(PatchTransitionSound, RefusalsInOrder) {
  struct Case {
    const char* transition;
    const char* patch;
    const char* result;
  };
  // Several cases hold two mistakes to fix which is reported: an unknown name before a wrong type,
  // and the gain before the offset. For t_bare a gain alone is refused as there is no clip to
  // apply it to, a null gain falls back to the default, and removing a sound that isn't there
  // succeeds.
  const Case cases[] = {
      {"t1", R"({"sound": "whoosh"})",
       "Invalid edit: a transition's sound is an object like {\"mediaID\": \"med_x\"}, or null for none"},
      {"t1", R"({"sound": {"volume": 1, "gainDB": "x"}})",
       "Invalid edit: a transition's sound has mediaID, gainDB and offset, not \"volume\""},
      {"t1", R"({"sound": {"mediaID": 3}})", "Invalid edit: the sound's mediaID must be a string"},
      {"t1", R"({"sound": {"gainDB": "x", "offset": "y"}})", "Invalid edit: the sound's gainDB must be a number"},
      {"t1", R"({"sound": {"offset": true}})", "Invalid edit: the sound's offset must be a number"},
      {"t1", R"({"sound": {"mediaID": "med_quiet"}})",
       "Invalid edit: /media/med_quiet.wav has no sound, so it can't be a transition's sound"},
      {"t1", R"({"sound": {"offset": -10}})",
       "Invalid edit: the sound would end before the timeline starts; give it a later offset"},
      {"t_bare", R"({"sound": {"gainDB": -6}})", "Invalid edit: transition t_bare has no sound yet; give its mediaID"},
      {"t_bare", R"({"sound": {"mediaID": "med_w", "gainDB": null}})", "ok"},
      {"t_bare", R"({"sound": null})", "ok"},
  };
  for (const Case& c : cases) {
    auto [p, context] = tied();
    // Added without a sound, so the t_bare cases reach the branch that makes a new clip.
    p.videoTracks[0].transitions.push_back(transition("t_bare", "c", std::nullopt));
    EXPECT_EQ(outcome(editing::update_transition(p, {c.transition, sound_patch(c.patch)}, context)), c.result)
        << c.patch;
  }

  // A sound on a locked track is neither changed nor removed.
  auto [p, context] = tied();
  // Ties t1 to the clip on the locked track directly, without going through a command.
  p.videoTracks[0].transitions[0].soundClipID = "k1";
  // Both patches run on the same project with the removal first. Had it untied the sound in spite
  // of the lock, the second patch would report that t1 has no sound yet instead of the lock.
  for (const char* value : {R"({"sound": null})", R"({"sound": {"gainDB": 1}})"})
    EXPECT_EQ(outcome(editing::update_transition(p, {"t1", sound_patch(value)}, context)),
              "Locked: track \"Locked\" is locked");
}

}  // namespace
}  // namespace corvelin
