/*
 * Checks which clips are recorded as backdrops and how their notes appear, change and go. Some
 * tests run whole edit commands through `editing::apply`; others fill the `EditContext` by hand
 * and call `review_backdrops` or `gap_warning` directly. The long rewrite test carries one project
 * and one context through successive reviews, so each step depends on the note left by the step
 * before.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

template <class Args>
EditCommand command(Args&& args) {
  return EditCommand{std::forward<Args>(args)};
}

// A 10 s take on Screen (cut) and a 10 s image under it on B-roll (follow).
Project backdrop_project() {
  Project p = timeline({video("scr", "Screen", RippleMode::cut, {media_clip("take", 0, 10)}),
                        video("brl", "B-roll", RippleMode::follow, {media_clip("img", 0, 10, "med_img")})});
  p.media[0].duration = sec(60);
  p.media[0].hasVideo = true;
  // An image qualifies by its kind, so `hasVideo` needn't be set here as it is for the first item.
  p.media.push_back(MediaItem::with_id("med_img", "/media/logo.png", MediaKind::image, MediaRole::image));
  return p;
}

TEST(Backdrops, WhichClipsRunTheWholeTimeline) {
  Project p = backdrop_project();
  // Sound only: it runs the full length but has no picture, so it must be left out.
  MediaItem sound = MediaItem::with_id("med_snd", "/media/bed.wav", MediaKind::audio, MediaRole::music);
  sound.hasAudio = true;
  p.media.push_back(sound);
  MediaItem screen = MediaItem::with_id("med_scr", "/media/screen.mov", MediaKind::video, MediaRole::screen);
  screen.hasVideo = true;
  p.media.push_back(screen);
  // Right length, but disabled clips are passed over.
  Clip disabled = clip_of("off", 0, 10);
  disabled.enabled = false;
  // Within a frame (1/30 s) of both ends still counts.
  p.videoTracks.push_back(
      video("gfx", "Graphics", RippleMode::off,
            {clip_of("col", 0.03, 9.94), disabled, text_clip("txt", 0, 10), media_clip("snd", 0, 10, "med_snd"),
             media_clip("scr", 0, 10, "med_scr"), media_clip("gone", 0, 10, "med_gone"), clip_of("late", 0.04, 9.96)}));
  // This clip would qualify on an unlocked track; the lock alone keeps it out.
  Track locked = video("lck", "Locked", RippleMode::off, {clip_of("under", 0, 10)});
  locked.locked = true;
  p.videoTracks.push_back(locked);
  // Results follow track order. "col" ends at 9.97, within a frame of 10, while "late" starts at
  // 0.04, just over the 0.0333 s allowed. "gone" refers to media the project doesn't have.
  EXPECT_EQ(editing::full_length_backdrops(p), (std::vector<Backdrop>{{"brl", "img"}, {"gfx", "col"}}));

  // The clip covers this timeline exactly, yet a timeline no longer than one frame yields no
  // backdrops.
  const Project one_frame = timeline({video("v", "B-roll", RippleMode::follow, {clip_of("s", 0, 1.0 / 30)})});
  EXPECT_TRUE(editing::full_length_backdrops(one_frame).empty());
}

TEST(Backdrops, NoteRaisedByOpenedTimeAndWithdrawnWhenFilled) {
  Project p = backdrop_project();
  EditContext context = EditContext::seeded(3);
  // Inserting 2 s at 4 lengthens the take's track to 12 s, while the image under it still ends at
  // 10.
  ASSERT_TRUE(editing::apply(command(InsertClipArgs{"scr", media_clip("ins", 4, 2), InsertMode::insert}), p, context));
  EXPECT_EQ(spans(*p.track("brl")), "img 0-10") << "the image started before the opened time and stays";
  EXPECT_EQ(context.notes,
            std::vector<std::string>{
                "img on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't "
                "covered: nothing on \"B-roll\" at 00:10.000-00:12.000. Stretch it over the gap: {\"trim\": "
                "{\"clipID\": \"img\", \"edge\": \"end\", \"to\": 12}}."});
  // The stored text must equal the listed note exactly, since later reviews search for it by
  // value.
  EXPECT_EQ(context.backdrop_notes.at("img"), context.notes[0]);

  // A later command of the batch covers the gap: the note goes.
  ASSERT_TRUE(editing::apply(command(InsertClipArgs{"brl", clip_of("fill", 10, 2), std::nullopt}), p, context));
  // The new clip covers 10-12, so the track has no gap even though the image itself is still
  // short.
  EXPECT_TRUE(context.notes.empty());
  EXPECT_TRUE(context.backdrop_notes.empty());
}

TEST(Backdrops, GapsFixesAndRewrites) {
  // The backdrop was "bg" 0-12 and time opened at 3 and 8; "bg" is now cut into 0-3, 4-8 and 9-12 under a
  // 12 s take, with a half-frame sliver at the end.
  Project p = timeline({video("scr", "Screen", RippleMode::cut, {media_clip("take", 0, 12.01)}),
                        video("brl", "B-roll", RippleMode::follow)});
  Clip first = clip_of("bg", 0, 3);
  // The note uses this name; further down, clips without one are called by their identifier.
  first.name = "Backdrop";
  // The gaps are 3-4 and 8-9. The last clip ends at 12 against a timeline of 12.01, and that 0.01
  // s is under a frame, so it isn't reported.
  p.videoTracks[1].clips = {first, clip_of("bg2", 4, 4), clip_of("bg3", 9, 3)};
  EditContext context;
  // An unrelated note shows that reviews leave other entries and their order alone.
  context.notes = {"Earlier note."};
  // Recorded by hand, since no command runs in this test.
  context.backdrops.emplace("bg", Backdrop{"brl", "bg"});

  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes, std::vector<std::string>{"Earlier note."}) << "no time opened, no new note";

  context.time_opened = true;
  editing::review_backdrops(p, context);
  const std::string two_gaps =
      "Backdrop on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: "
      "nothing on \"B-roll\" at 00:03.000-00:04.000, 00:08.000-00:09.000. Stretch it over the gaps: {\"trim\": "
      "{\"clipID\": \"bg\", \"edge\": \"end\", \"to\": 4}}, {\"trim\": {\"clipID\": \"bg2\", \"edge\": \"end\", "
      "\"to\": "
      "9}}.";
  EXPECT_EQ(context.notes, (std::vector<std::string>{"Earlier note.", two_gaps}));
  // With a note behind it, a rewrite in place can be told from a removal followed by an append.
  context.warn("Later note.");

  // Covering one gap rewrites the note where it stands, even without opened time.
  context.time_opened = false;
  // "bg" now runs 0-4 and meets "bg2", which leaves only the gap at 8-9.
  p.videoTracks[1].clips[0].duration = sec(4);
  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes,
            (std::vector<std::string>{
                "Earlier note.",
                "Backdrop on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't "
                "covered: nothing on \"B-roll\" at 00:08.000-00:09.000. Stretch it over the gap: {\"trim\": "
                "{\"clipID\": \"bg2\", \"edge\": \"end\", \"to\": 9}}.",
                "Later note."}));

  // A gap of one frame is not reported.
  p.videoTracks[1].clips = {clip_of("bg", 0, 3), clip_of("mid", 3.5, 1), clip_of("bg3", 5, 7.01 - 1.0 / 30)};
  // Three gaps are found, but the last, from the end of "bg3" to 12.01, is one frame long and is
  // dropped.
  editing::review_backdrops(p, context);
  EXPECT_EQ(
      context.notes[1],
      "bg on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: "
      "nothing on \"B-roll\" at 00:03.000-00:03.500, 00:04.500-00:05.000. Stretch it over the gaps: {\"trim\": "
      "{\"clipID\": \"bg\", \"edge\": \"end\", \"to\": 3.5}}, {\"trim\": {\"clipID\": \"mid\", \"edge\": \"end\", "
      "\"to\": 5}}.");
  // "bg3" would leave only 3-3.1 and a sliver at the end. Disabled, it lets one gap run from 3 to
  // 12.01.
  p.videoTracks[1].clips = {clip_of("bg", 0, 3), clip_of("bg3", 3.1, 8.9)};
  p.videoTracks[1].clips[1].enabled = false;  // a disabled clip covers nothing
  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes[1],
            "bg on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: "
            "nothing on \"B-roll\" at 00:03.000-00:12.010. Stretch it over the gap: {\"trim\": {\"clipID\": \"bg\", "
            "\"edge\": \"end\", \"to\": 12.01}}.");
  // No clip ends at 0, so the fix falls to the clip that starts where the gap ends: "x" is
  // stretched back from 1 to 0.
  p.videoTracks[1].clips = {clip_of("x", 1, 11.01)};
  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes[1],
            "bg on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: "
            "nothing on \"B-roll\" at 00:00.000-00:01.000. Stretch it over the gap: {\"trim\": {\"clipID\": \"x\", "
            "\"edge\": \"start\", \"to\": 0}}.")
      << "the backdrop clip is gone: it is named by its identifier";
  // The take on the other track still sets the length at 12.01, so the empty track is one gap over
  // the whole timeline.
  p.videoTracks[1].clips.clear();
  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes[1],
            "bg on \"B-roll\" ran the whole timeline, like a backdrop, but time opened in this edit isn't covered: "
            "nothing on \"B-roll\" at 00:00.000-00:12.010.")
      << "no clip edge meets the gap, so there is no fix and no second sentence";

  // A track locked later in the batch withdraws the note.
  p.videoTracks[1].locked = true;
  // The gap is still there, but a locked track gives no warning, and that removes both the note
  // and its stored text.
  editing::review_backdrops(p, context);
  EXPECT_EQ(context.notes, (std::vector<std::string>{"Earlier note.", "Later note."}));
  EXPECT_TRUE(context.backdrop_notes.empty());
}

TEST(Backdrops, OneFrameGapIsNeverReported) {
  Project p = timeline({video("scr", "Screen", RippleMode::cut, {media_clip("take", 0, 10)}),
                        video("brl", "B-roll", RippleMode::follow, {clip_of("bg", 0, 10 - 1.0 / 30)})});
  // The gap is exactly one frame, and the limit itself still counts as covered.
  EXPECT_EQ(editing::gap_warning(Backdrop{"brl", "bg"}, p), std::nullopt);
  // Shortening the clip by this small step makes the gap just longer than a frame, enough to be
  // reported.
  p.videoTracks[1].clips[0].duration -= Time{14'700};
  EXPECT_NE(editing::gap_warning(Backdrop{"brl", "bg"}, p), std::nullopt);
  // A backdrop whose track no longer exists gives no warning.
  EXPECT_EQ(editing::gap_warning(Backdrop{"trk_gone", "bg"}, p), std::nullopt);
}

}  // namespace
}  // namespace corvelin
