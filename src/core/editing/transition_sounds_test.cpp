#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_operations.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sounds.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

template <class Args>
EditCommand sounds_command(Args&& args) {
  return EditCommand{std::forward<Args>(args)};
}

Clip sound_clip(std::string id, double start, double duration) {
  return media_clip(std::move(id), start, duration, "med_snd");
}

std::string audio_names(const Project& p) {
  std::string out;
  for (const Track& t : p.audioTracks) out += (out.empty() ? "" : ", ") + t.name;
  return out;
}

TEST(SfxTracks, Names) {
  for (const char* name : {"SFX", "sfx", "SFX 2", "sfx -1", "Sfx +07", "SFX 0"})
    EXPECT_TRUE(editing::is_sfx_track_name(name)) << name;
  for (const char* name : {"SFX two", "SFX 2b", "sfx  2", "SFX ", "SFX+2", "Effects", "sfx 99999999999999999999"})
    EXPECT_FALSE(editing::is_sfx_track_name(name)) << name;
}

TEST(SfxTracks, FreeTrackOrANewOne) {
  struct Case {
    const char* what;
    std::vector<Track> tracks;
    std::size_t expected;
    const char* names;
  };
  Track locked_sfx = audio("a1", "SFX", RippleMode::follow);
  locked_sfx.locked = true;
  const Case cases[] = {
      {"none yet", {audio("a0", "Mic", RippleMode::cut)}, 1, "Mic, SFX"},
      {"room on the first",
       {audio("a0", "Mic", RippleMode::cut), audio("a1", "sfx", RippleMode::follow)},
       1,
       "Mic, sfx"},
      {"less than a millisecond of overlap counts as room",
       {audio("a1", "SFX", RippleMode::follow, {sound_clip("s", 0, 2.0005)})},
       0,
       "SFX"},
      {"full", {audio("a1", "SFX", RippleMode::follow, {sound_clip("s", 0, 3)})}, 1, "SFX, SFX 2"},
      {"both full",
       {audio("a1", "SFX", RippleMode::follow, {sound_clip("s", 0, 3)}),
        audio("a2", "sfx 2", RippleMode::follow, {sound_clip("t", 2, 1)})},
       2,
       "SFX, sfx 2, SFX 3"},
      {"the next number taken",
       {audio("a1", "SFX", RippleMode::follow, {sound_clip("s", 0, 3)}), audio("a2", "Sfx 2b", RippleMode::off),
        audio("a3", "sfx 3", RippleMode::off, {sound_clip("t", 2, 1)})},
       3,
       "SFX, Sfx 2b, sfx 3, SFX 4"},
      {"locked with room", {locked_sfx}, 1, "SFX, SFX 2"},
  };
  for (const Case& c : cases) {
    Project p = timeline(c.tracks);
    EditContext context = EditContext::seeded(5);
    EXPECT_EQ(editing::free_sfx_track(sec(2), sec(1), p, context), c.expected) << c.what;
    EXPECT_EQ(audio_names(p), c.names) << c.what;
    if (p.audioTracks.size() > c.tracks.size()) {
      const Track& made = p.audioTracks.back();
      EXPECT_EQ(made.rippleMode, RippleMode::follow);
      EXPECT_TRUE(made.targeted);
      EXPECT_EQ(context.created_ids, std::vector<std::string>{made.id});
    }
  }
}

TEST(TransitionSoundPlace, HeadBeforeZeroAndLockedClips) {
  Project p = timeline({audio("fx", "SFX", RippleMode::follow)});
  EditContext context;
  EXPECT_TRUE(transition_sounds::place(sound_clip("s", -0.5, 2), std::nullopt, p, context));
  EXPECT_EQ(spans(p.audioTracks[0]), "s 0-1.5");
  EXPECT_FALSE(transition_sounds::place(sound_clip("gone", -1, 1), std::nullopt, p, context));
  EXPECT_EQ(p.clip("gone"), nullptr);

  // Placing it again moves it; to the preferred track when that has room.
  p.audioTracks.push_back(audio("mine", "Whooshes", RippleMode::follow));
  EXPECT_TRUE(transition_sounds::place(sound_clip("s", 1, 1), std::string("mine"), p, context));
  EXPECT_EQ(spans(p.audioTracks[0]), "");
  EXPECT_EQ(spans(p.audioTracks[1]), "s 1-2");

  p.audioTracks[1].locked = true;
  EXPECT_TRUE(transition_sounds::place(sound_clip("s", 5, 1), std::nullopt, p, context));
  EXPECT_EQ(spans(p.audioTracks[1]), "s 1-2");
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"A transition's sound on \"Whooshes\" didn't move with it: the track is locked."});
}

// A cut at 4 between "a" and "b" on Screen, with a 1 s dissolve "t1" sounding with "snd" (3.5-4.5) on SFX.
Project sounding(RippleMode sfx_mode = RippleMode::follow, std::vector<Clip> more_sounds = {}) {
  Track screen = video("scr", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 4)});
  Transition t1 = transition("t1", "a", "b", 1);
  t1.soundClipID = "snd";
  screen.transitions.push_back(t1);
  std::vector<Clip> sounds{sound_clip("snd", 3.5, 1)};
  for (Clip& c : more_sounds) sounds.push_back(std::move(c));
  Project p = timeline({screen, audio("fx", "SFX", sfx_mode, std::move(sounds))});
  p.media[0].duration = sec(60);
  p.media[0].hasVideo = true;
  MediaItem whoosh = MediaItem::with_id("med_snd", "/media/whoosh.wav", MediaKind::audio, MediaRole::sfx);
  whoosh.hasAudio = true;
  p.media.push_back(whoosh);
  return p;
}

TEST(TransitionSoundReconcile, SoundsFollowARipple) {
  struct Case {
    RippleMode sfx_mode;
    std::vector<Clip> more;
    const char* sfx;
    const char* sfx2;
  };
  const Case cases[] = {
      // The SFX track moved with the take: the sound is already where it belongs.
      {RippleMode::follow, {}, "snd 5.5-6.5", ""},
      // It stayed: the sound is put back on its own track...
      {RippleMode::off, {}, "snd 5.5-6.5", ""},
      // ...unless that track has no room there any more.
      {RippleMode::off, {sound_clip("busy", 5, 2)}, "busy 5-7", "snd 5.5-6.5"},
  };
  for (const Case& c : cases) {
    Project p = sounding(c.sfx_mode, c.more);
    EditContext context = EditContext::seeded(9);
    ASSERT_TRUE(
        editing::apply(sounds_command(InsertClipArgs{"scr", media_clip("ins", 1, 2), InsertMode::insert}), p, context));
    EXPECT_EQ(spans(p.audioTracks[0]), c.sfx);
    EXPECT_EQ(p.audioTracks.size() > 1 ? spans(p.audioTracks[1]) : "", c.sfx2);
    EXPECT_EQ(p.videoTracks[0].transitions[0].soundClipID, "snd");
  }
}

// Runs `change` as a command naming `named_by` would, with the dispatcher's bookkeeping around it.
void sounds_run(Project& p, EditContext& context, const EditCommand& named_by,
                const std::function<void(Project&, EditContext&)>& change) {
  const transition_sounds::Anchors anchors = transition_sounds::anchors(p);
  const IdSet named = editing::clips_named_by(named_by);
  const std::size_t before = context.created_ids.size();
  context.sounds_placed.clear();
  change(p, context);
  transition_sounds::reconcile(p, anchors, named, before, context);
}

// Moves the take (Screen) later by `by` seconds.
void shift_take(Project& p, double by) {
  for (Clip& c : p.videoTracks[0].clips) c.start += sec(by);
}

const EditCommand kUnrelated = EditCommand{UpdateMarkerArgs{}};

TEST(TransitionSoundReconcile, RemovedTransitions) {
  auto remove_t1 = [](Project& p, EditContext&) {
    p.videoTracks[0].transitions.erase(p.videoTracks[0].transitions.begin());
  };
  {
    Project p = sounding();
    EditContext context;
    sounds_run(p, context, kUnrelated, remove_t1);
    EXPECT_EQ(spans(p.audioTracks[0]), "") << "the sound goes with its transition";
  }
  {
    // Another transition sounds with the same clip: it stays.
    Project p = sounding();
    Transition t2 = transition("t2", std::nullopt, "a", 1);
    t2.soundClipID = "snd";
    p.videoTracks[0].transitions.push_back(t2);
    EditContext context;
    sounds_run(p, context, kUnrelated, remove_t1);
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 3.5-4.5");
  }
  {
    Project p = sounding();
    p.audioTracks[0].locked = true;
    EditContext context;
    sounds_run(p, context, kUnrelated, remove_t1);
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 3.5-4.5");
    EXPECT_EQ(context.notes,
              std::vector<std::string>{"The sound of a removed transition stays on \"SFX\": the track is locked."});
  }
}

TEST(TransitionSoundReconcile, CommandsOnTheSoundClipItself) {
  {
    // Deleting the sound unties its transition.
    Project p = sounding();
    EditContext context;
    sounds_run(p, context, sounds_command(RemoveClipsArgs{{"snd"}, std::nullopt, std::nullopt}),
               [](Project& q, EditContext&) { q.audioTracks[0].clips.clear(); });
    EXPECT_EQ(p.videoTracks[0].transitions[0].soundClipID, std::nullopt);
  }
  {
    // A sound moved on purpose stays where it was moved, even when its transition moved too.
    Project p = sounding();
    EditContext context;
    MoveClipsArgs move;
    move.clipIDs = {"snd"};
    sounds_run(p, context, sounds_command(move), [](Project& q, EditContext&) {
      q.audioTracks[0].clips[0].start = sec(10);
      shift_take(q, 1);
    });
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 10-11");
    EXPECT_EQ(p.videoTracks[0].transitions[0].soundClipID, "snd");
  }
  {
    // A sound the command placed itself is left as it put it.
    Project p = sounding();
    EditContext context;
    sounds_run(p, context, kUnrelated, [](Project& q, EditContext& c) {
      shift_take(q, 1);
      c.sounds_placed.insert("snd");
    });
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 3.5-4.5");
  }
}

TEST(TransitionSoundReconcile, MovedTransitions) {
  {
    // A sound cut by the command is put back whole next to its transition; the piece goes.
    Project p = sounding();
    EditContext context = EditContext::seeded(2);
    sounds_run(p, context, kUnrelated, [](Project& q, EditContext& c) {
      track_split(q.audioTracks[0], sec(4), c);
      shift_take(q, 2);
    });
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 5.5-6.5");
  }
  {
    // A transition whose middle stayed keeps its sound where the command left it.
    Project p = sounding();
    EditContext context;
    sounds_run(p, context, kUnrelated, [](Project& q, EditContext&) { q.audioTracks[0].clips[0].start = sec(7); });
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 7-8");
  }
  {
    // A locked sound track keeps the sound, with a note.
    Project p = sounding();
    p.audioTracks[0].locked = true;
    EditContext context;
    sounds_run(p, context, kUnrelated, [](Project& q, EditContext&) { shift_take(q, 2); });
    EXPECT_EQ(spans(p.audioTracks[0]), "snd 3.5-4.5");
    EXPECT_EQ(context.notes,
              std::vector<std::string>{"A transition's sound on \"SFX\" didn't move with it: the track is locked."});
    EXPECT_EQ(p.videoTracks[0].transitions[0].soundClipID, "snd");
  }
  {
    // Moved so early that the sound would end before 0: it goes and its transition is untied.
    Project p = sounding();
    EditContext context;
    sounds_run(p, context, kUnrelated, [](Project& q, EditContext&) { shift_take(q, -5); });
    EXPECT_EQ(spans(p.audioTracks[0]), "");
    EXPECT_EQ(p.videoTracks[0].transitions[0].soundClipID, std::nullopt);
  }
}

}  // namespace
}  // namespace corvelin
