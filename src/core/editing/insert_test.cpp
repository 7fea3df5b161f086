/*
 * Pins down what inserting a clip does to a project, and the wording of its refusals and warnings.
 * The source, content, insertion point and held frame tests call those functions directly, while
 * the InsertClip tests send a whole command through editing::apply. The projects come from
 * media_project, which insert_project extends with a take, a B-roll track and a Layout track.
 * Messages are compared almost everywhere as complete strings, so a change of wording in the code
 * has to be made here too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_operations.h"
#include "core/kit/kit.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// One frame at 30 fps.
constexpr Time kInsertFrame{23'520'000};

// Forwards its argument struct into an EditCommand, the form that editing::apply takes.
template <class Args>
EditCommand insert_command(Args&& args) {
  return EditCommand{std::forward<Args>(args)};
}

// "med_a" is a 10 s movie with picture and sound; "med_snd" a 10 s sound; "med_pic" a still image;
// "med_open" a movie of unknown length.
Project media_project(std::vector<Track> tracks = {}) {
  Project p = timeline(std::move(tracks));
  // timeline() already supplies this first item, and media_clip refers to it when no media
  // identifier is passed.
  MediaItem& a = p.media[0];
  a.duration = sec(10);
  a.hasVideo = true;
  a.hasAudio = true;
  // hasVideo is not set here, which is what gets this item refused on a video track.
  MediaItem sound = MediaItem::with_id("med_snd", "/media/voice.wav", MediaKind::audio, MediaRole::other);
  sound.duration = sec(10);
  sound.hasAudio = true;
  p.media.push_back(sound);
  // Neither hasVideo nor a duration is set, so a still has to be accepted on a video track by its
  // kind alone.
  MediaItem picture = MediaItem::with_id("med_pic", "/media/logo.png", MediaKind::image, MediaRole::image);
  p.media.push_back(picture);
  // The duration is left unset on purpose of the "unknown length" case, where a start at 50 s must
  // pass.
  MediaItem open = MediaItem::with_id("med_open", "/media/live.mov", MediaKind::video, MediaRole::broll);
  open.hasVideo = true;
  p.media.push_back(open);
  return p;
}

// The base clip plays 10 s of a 10 s movie, so it fills its media exactly and a shift of
// sourceStart in either direction runs past one end.
TEST(CheckSource, FrameOfToleranceAtBothEndsOfTheMedia) {
  const Project p = media_project();
  struct Case {
    const char* what;
    std::function<void(Clip&)> change;
    const char* expected;
  };
  // The limits are tried from both sides: one frame passes, a little more does not. The 14,700
  // flicks are one sample at 48 kHz, 705,600,000 / 48,000. Times in the messages are rounded to
  // milliseconds, so a need just over the limit still reads 00:10.033.
  const Case cases[] = {
      {"plain", [](Clip&) {}, "ok"},
      {"one frame early", [](Clip& c) { c.sourceStart = Time{0} - kInsertFrame; }, "ok"},
      {"a flick more than a frame early", [](Clip& c) { c.sourceStart = Time{-kInsertFrame.flicks - 1}; },
       "Invalid edit: clip c would start 00:00.033 before the beginning of its media. Set holdEdges on it to hold "
       "its first frame there, or trim it"},
      {"ends a frame past the media", [](Clip& c) { c.sourceStart = kInsertFrame; }, "ok"},
      {"ends a sample beyond that", [](Clip& c) { c.sourceStart = kInsertFrame + Time{14'700}; },
       "Invalid edit: clip c needs media up to 00:10.033 but the file is 00:10.000 long. Set holdEdges on it to "
       "hold its last frame past the end, or trim it"},
      {"double speed plays twice the media",
       [](Clip& c) {
         // 5.5 s at double speed plays 11 s of media, 1 s more than there is, although the clip is
         // shorter than the file.
         c.speed = 2;
         c.duration = sec(5.5);
       },
       "Invalid edit: clip c needs media up to 00:11.000 but the file is 00:10.000 long. Set holdEdges on it to "
       "hold its last frame past the end, or trim it"},
      {"freeze frame within the last frame",
       [](Clip& c) {
         // A freeze frame needs its start and nothing more, so the clip's 10 s duration doesn't
         // count and this lies exactly on the limit.
         c.freezeFrame = true;
         c.sourceStart = sec(10) + kInsertFrame;
       },
       "ok"},
      {"freeze frame past it",
       [](Clip& c) {
         // One flick over the limit is enough to be refused.
         c.freezeFrame = true;
         c.sourceStart = sec(10) + kInsertFrame + Time{1};
       },
       "Invalid edit: clip c needs media up to 00:10.033 but the file is 00:10.000 long. Set holdEdges on it to "
       "hold its last frame past the end, or trim it"},
      {"held edges", [](Clip& c) { c.holdEdges = true, c.sourceStart = sec(-50); }, "ok"},
      {"looped", [](Clip& c) { c.loop = true, c.sourceStart = sec(50); }, "ok"},
      {"a still", [](Clip& c) { c.content = ClipContent::media("med_pic"), c.sourceStart = sec(50); }, "ok"},
      {"unknown length", [](Clip& c) { c.content = ClipContent::media("med_open"), c.sourceStart = sec(50); }, "ok"},
      {"missing media", [](Clip& c) { c.content = ClipContent::media("med_gone"), c.sourceStart = sec(50); }, "ok"},
      {"held but no length", [](Clip& c) { c.holdEdges = true, c.duration = Time{0}; },
       "Invalid edit: clip c would have no duration"},
      {"no length before no speed", [](Clip& c) { c.duration = sec(-1), c.speed = 0; },
       "Invalid edit: clip c would have no duration"},
      {"no speed", [](Clip& c) { c.speed = 0; }, "Invalid edit: clip c needs a speed above 0"},
      {"NaN speed", [](Clip& c) { c.speed = std::nan(""); }, "Invalid edit: clip c needs a speed above 0"},
  };
  for (const Case& c : cases) {
    // A new clip for each case, so that one change can't carry over into the next.
    Clip clip = media_clip("c", 0, 10);
    c.change(clip);
    EXPECT_EQ(outcome(editing::check_source(clip, p)), c.expected) << c.what;
  }
}

// The tracks cover four kinds: video, audio, zoom and layout. Their identifiers are single
// letters, which the cases use to pick one.
TEST(CheckContent, WhatMayStandOnEachKindOfTrack) {
  Project p = media_project({video("v", "B-roll", RippleMode::follow), audio("a", "Music", RippleMode::follow),
                             zoom_track("z", RippleMode::cut), layout_track("l", RippleMode::cut)});
  // Lets the same default clip be accepted on the video track and refused on the audio track.
  p.media[0].hasAudio = false;  // a silent movie
  // Both the glow and the spotlight are out of range. The expected message names the glow alone,
  // which fixes the order in which the effects are checked.
  Clip glowing = media_clip("c", 0, 1);
  glowing.video = VideoProperties{};
  glowing.video->glow = Glow{"#FFFFFF", 200, 24};
  glowing.video->spotlight = Spotlight{};
  glowing.video->spotlight->amount = -1;
  struct Case {
    Clip clip;
    const char* track;
    const char* expected;
  };
  // Regions are refused even on a track of their own kind. The zoom track accepts a media clip,
  // because check_content limits what stands on video and audio tracks only, yet missing media is
  // reported there as well.
  const Case cases[] = {
      {region_clip("c", 0, 1), "l",
       "Invalid edit: a layout region goes on the Layout track: addLayoutRegion or applyLayoutPreset"},
      {zoom_clip("c", 0, 1), "z", "Invalid edit: a zoom region goes on the Zoom track: addZoom or zoomToWords"},
      {media_clip("c", 0, 1, "med_gone"), "z", "Not found: media med_gone"},
      {media_clip("c", 0, 1), "z", "ok"},
      {media_clip("c", 0, 1), "v", "ok"},
      {media_clip("c", 0, 1, "med_pic"), "v", "ok"},
      {media_clip("c", 0, 1, "med_snd"), "v",
       "Invalid edit: /media/voice.wav has no picture, so it can't go on video track \"B-roll\""},
      {media_clip("c", 0, 1, "med_snd"), "a", "ok"},
      {media_clip("c", 0, 1), "a", "Invalid edit: /media/a.mov has no sound, so it can't go on audio track \"Music\""},
      {text_clip("c", 0, 1), "a", "Invalid edit: audio track \"Music\" can only hold media clips"},
      {text_clip("c", 0, 1), "v", "ok"},
      {glowing, "v", "Invalid edit: clip c: glow strength takes 0 to 100, not 200"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(editing::check_content(c.clip, *p.track(c.track), p)), c.expected) << c.expected;
}

// A take of 0-4 and 4-8 on a cut track with a follow track beside it.
Project insert_project() {
  // The take fills 0 to 8 without a gap, so there is a cut at 4 to snap to and free space from 8
  // on. The B-roll clip at 6-7 shows whether an edit moves the followers.
  Project p = media_project({video("scr", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 4)}),
                             video("brl", "B-roll", RippleMode::follow, {media_clip("x", 6, 1)}),
                             layout_track("lay", RippleMode::cut)});
  // Fixes half a frame at 16.67 ms, so that 4.01 lies close enough to the cut at 4 to snap.
  p.settings.frameRate = FrameRate{30, 1};
  return p;
}

// Compares the resulting spans on both tracks, so that an edit which wrongly moves the B-roll
// fails as well.
TEST(InsertClip, PlaceOverwriteAndInsert) {
  struct Case {
    std::optional<InsertMode> mode;
    double start;
    const char* screen;
    const char* broll;
  };
  // No mode means place, and a clip may start exactly where another ends. Overwrite trims both
  // clips around 3-5 and leaves the B-roll where it was. Insert shifts everything from 4 on by the
  // clip's 2 s.
  const Case cases[] = {
      {std::nullopt, 8, "a 0-4, b 4-8, n 8-10", "x 6-7"},
      {InsertMode::overwrite, 3, "a 0-3, n 3-5, b 5-8", "x 6-7"},
      // Snaps to the cut at 4 from within half a frame, and the take and its followers move on.
      {InsertMode::insert, 4.01, "a 0-4, n 4-6, b 6-10", "x 8-9"},
  };
  for (const Case& c : cases) {
    Project p = insert_project();
    EditContext context = EditContext::seeded(7);
    Clip clip = media_clip("n", c.start, 2);
    // The track is given by its title here and by its identifier in the tests below; both have to
    // lead to the same track.
    ASSERT_TRUE(editing::apply(insert_command(InsertClipArgs{"Screen", clip, c.mode}), p, context));
    EXPECT_EQ(spans(*p.track("scr")), c.screen);
    EXPECT_EQ(spans(*p.track("brl")), c.broll);
    EXPECT_EQ(context.created_ids, std::vector<std::string>{"n"});
    // Snapping from 4.01 to 4 must not produce a warning about a short piece.
    EXPECT_TRUE(context.notes.empty());
  }
}

// The unchanged command puts a clip at 3-5 over the take, so it already fails on the overlap, the
// last check of all. The cases that name an order break two or more rules at once and expect the
// one checked first.
TEST(InsertClip, RefusalsInOrder) {
  struct Case {
    const char* what;
    std::function<void(Project&, InsertClipArgs&)> change;
    const char* expected;
  };
  const Case cases[] = {
      {"taken range", [](Project&, InsertClipArgs&) {},
       "Overlap: \"Screen\" already has a clip between 00:03.000 and 00:05.000"},
      {"unknown track", [](Project&, InsertClipArgs& a) { a.trackID = "trk_none"; }, "Not found: track trk_none"},
      {"layout track before lock and identifier",
       [](Project& p, InsertClipArgs& a) {
         // Three reasons to refuse at once: a layout track, an identifier in use and a lock. The
         // kind of track must win.
         a.trackID = "lay";
         a.clip.id = "a";
         p.lookTracks[0].locked = true;
       },
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {"lock before identifier",
       [](Project& p, InsertClipArgs& a) {
         // The identifier belongs to a clip of the take, but the lock on the track is reported
         // first.
         a.clip.id = "a";
         p.videoTracks[0].locked = true;
       },
       "Locked: track \"Screen\" is locked"},
      {"identifier of a track", [](Project&, InsertClipArgs& a) { a.clip.id = "brl"; },
       "Invalid edit: ID brl is already in use"},
      {"negative start before content",
       [](Project&, InsertClipArgs& a) {
         // The sound has no picture for this video track either, so this shows that the start is
         // checked before the content.
         a.clip.start = sec(-1);
         a.clip.content = ClipContent::media("med_snd");
       },
       "Invalid edit: clips can't start before 0"},
      {"content before source",
       [](Project&, InsertClipArgs& a) {
         // Speed 0 would be refused by check_source, which must not be reached while the content
         // is wrong.
         a.clip.content = ClipContent::media("med_snd");
         a.clip.speed = 0;
       },
       "Invalid edit: /media/voice.wav has no picture, so it can't go on video track \"Screen\""},
      {"source", [](Project&, InsertClipArgs& a) { a.clip.sourceStart = sec(9); },
       "Invalid edit: clip n needs media up to 00:11.000 but the file is 00:10.000 long. Set holdEdges on it to hold "
       "its last frame past the end, or trim it"},
  };
  for (const Case& c : cases) {
    Project p = insert_project();
    InsertClipArgs args{"scr", media_clip("n", 3, 2), std::nullopt};
    c.change(p, args);
    // Copied after the case has made its changes, so the comparison below sees just what the
    // command did.
    const Project before = p;
    EditContext context;
    EXPECT_EQ(outcome(editing::apply(insert_command(args), p, context)), c.expected) << c.what;
    // A refused command must leave the project exactly as it found it.
    EXPECT_EQ(p, before) << c.what;
  }
}

TEST(InsertClip, NewTitleOnAKitProjectFollowsTheKit) {
  // The same command runs with and without a kit, so the tags can be put down to the kit alone.
  for (bool kit : {false, true}) {
    Project p = insert_project();
    if (kit) {
      KitRef ref;
      ref.id = "kit_1";
      ref.name = "Brand";
      ref.version = 2;
      ref.path = KitRef::pinned_path("kit_1", 2);
      // The kit is recognised by this metadata entry, which is what KitRef::of finds when the clip
      // is inserted.
      p.metadata[std::string(kKitMetadataKey)] = ref.metadata_value();
    }
    EditContext context;
    ASSERT_TRUE(editing::apply(insert_command(InsertClipArgs{"brl", text_clip("t", 0, 2), std::nullopt}), p, context));
    // The tags hold references into the kit, not the font and colour themselves.
    const std::vector<std::string> tags{"kit:font={type.heading}", "kit:color={brand.text}"};
    EXPECT_EQ(p.clip("t")->tags, kit ? tags : std::vector<std::string>{});
  }
}

// Covers the choice of tracks to search, the limits for snapping and for warning, and the rule of
// one warning per edge.
TEST(InsertionPoint, SliverNotes) {
  // Two take tracks whose clips start together at 2; inserting at 2.1 finds no edge within half a frame.
  Project p = media_project({video("scr", "Screen", RippleMode::cut, {media_clip("a", 2, 4)}),
                             audio("mic", "Mic", RippleMode::cut, {media_clip("m", 2, 2, "med_snd")}),
                             video("brl", "B-roll", RippleMode::follow, {media_clip("x", 2.09, 5)})});
  EditContext context;
  // The start at 2 is 100 ms away: too far to snap, but under a quarter second, so it is noted.
  // Naming "scr" brings in "mic" as well, since both are cut tracks, while the closer edge at 2.09
  // on the follow track is ignored.
  EXPECT_EQ(editing::insertion_point(p, sec(2.1), IdSet{"scr"}, context), sec(2.1));
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"Inserting at 00:02.100 leaves a 0.100 s piece of clip a before the inserted "
                                     "time: it starts at 00:02.000. Insert at 2 to move the whole clip after it."})
      << "a start is noted once; a follow track isn't looked at";

  // Warnings accumulate in a context, so each call whose notes are compared gets a new one.
  EditContext after;
  // The sound clip ended at 4, so the picture clip is the only take clip that the insert cuts.
  EXPECT_EQ(editing::insertion_point(p, sec(5.9), IdSet{"scr"}, after), sec(5.9));
  EXPECT_EQ(after.notes,
            std::vector<std::string>{"Inserting at 00:05.900 leaves a 0.100 s piece of clip a after the inserted "
                                     "time: it ends at 00:06.000. Insert at 6 to keep the whole clip before it."});

  // Naming only the follow track looks at it alone; its edge 2.09 lies within half a frame (16.67 ms).
  EditContext follow;
  EXPECT_EQ(editing::insertion_point(p, sec(2.1), IdSet{"brl"}, follow), sec(2.09));
  EXPECT_TRUE(follow.notes.empty());
  // Within a quarter second of both ends of a short clip only the piece before is noted.
  Project short_clip = media_project({video("scr", "Screen", RippleMode::cut, {media_clip("s", 2, 0.2)})});
  EditContext both;
  // The returned time is not used; this call is made for its warnings.
  editing::insertion_point(short_clip, sec(2.1), IdSet{"scr"}, both);
  EXPECT_EQ(both.notes.size(), 1u);
  EXPECT_TRUE(both.notes[0].find("before the inserted time") != std::string::npos) << both.notes[0];

  // Locked tracks offer no edges.
  p.videoTracks[0].locked = true;
  p.audioTracks[0].locked = true;
  EditContext locked;
  // The edge at 2 is just 10 ms away and would attract the insert if its tracks were unlocked.
  // With no candidates left the time comes back unchanged.
  EXPECT_EQ(editing::insertion_point(p, sec(2.01), IdSet{"scr"}, locked), sec(2.01));
  EXPECT_TRUE(locked.notes.empty());
}

TEST(HeldFrames, TransitionsPastTheMedia) {
  // "a" plays its media to the last frame; "b" starts at the beginning of its media.
  Project p = media_project();
  Clip a = media_clip("a", 0, 4);
  a.name = "Intro";
  // 6 s plus the clip's 4 s reaches the end of the 10 s movie, so no frame is left for the
  // transition.
  a.sourceStart = sec(6);
  Clip b = media_clip("b", 4, 4);
  b.name = "Talk";
  Track track = video("v", "Screen", RippleMode::cut, {a, b});
  // A transition of 1 s asks each clip for 0.5 s beyond the cut, and neither has any.
  const Transition dissolve = transition("t", "a", "b", 1);
  EXPECT_EQ(editing::held_frames(dissolve, track, p),
            (std::vector<std::string>{
                "Intro has no frames after its end, so its last frame holds for 0.5 s of the dissolve.",
                "Talk has no frames before its start, so its first frame holds for 0.5 s of the dissolve."}));

  // Faster clips use up their media faster and hold for less of the transition.
  track.clips[0].speed = 2;
  // 2 s at speed 2 still plays the media from 6 to 10, so the clip again ends on the last frame.
  // Its half of the transition lacks 1 s of media, which is 0.5 s on the timeline.
  track.clips[0].duration = sec(2);
  track.clips[0].sourceStart = sec(6);
  track.clips[1].start = sec(2);
  track.clips[1].speed = 2;
  // The incoming clip needs 0.5 s at speed 2, which is 1 s of media, and has 0.5 s before its
  // start. The missing half second lasts 0.25 s on the timeline.
  track.clips[1].sourceStart = sec(0.5);
  EXPECT_EQ(editing::held_frames(transition("t", "a", "b", 1, TransitionType::push), track, p),
            (std::vector<std::string>{
                "Intro has no frames after its end, so its last frame holds for 0.5 s of the push.",
                "Talk has no frames before its start, so its first frame holds for 0.25 s of the push."}));

  // Held edges silence the note for the outgoing clip, whose media is still too short.
  track.clips[0].holdEdges = true;
  // Exactly the 1 s of media that half the transition uses at speed 2, so nothing is lacking.
  track.clips[1].sourceStart = sec(1);
  EXPECT_TRUE(editing::held_frames(dissolve, track, p).empty());
  // With a clip on one side only there is no pair to examine.
  EXPECT_TRUE(editing::held_frames(transition("t", "a", std::nullopt), track, p).empty());
}

}  // namespace
}  // namespace corvelin
