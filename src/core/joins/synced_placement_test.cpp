/*
 * Exercises the commands that place a synced file beside its take and that switch camera angles,
 * by running them on small in-memory projects and comparing the resulting tracks as text. Two
 * builders supply the timelines, and thin wrappers send the commands through the same dispatcher
 * that handles other edits, so error text is checked as a caller gets it. Tests reach tracks and
 * media by position, so the order inside the builders is part of what they rely on. Table-driven
 * cases build a fresh project for each row, since a command changes the project it is given.
 */
#include "core/joins/synced_placement.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/dispatch/dispatch.h"
#include "core/editing/audio_levels.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// An offset of 0 leaves takeOffset unset instead of storing a zero, so files that start with their
// take also cover the case of having no offset at all. Being synced is expressed by the take ID
// alone: "loose" and "cam" both lack an offset, but only "cam" has a take.
MediaItem file(std::string id, std::string path, MediaKind kind, MediaRole role, std::optional<std::string> take,
               double offset, double duration, bool picture, bool sound) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(path), kind, role);
  m.takeID = std::move(take);
  if (offset != 0) m.takeOffset = sec(offset);
  m.duration = sec(duration);
  m.hasVideo = picture;
  m.hasAudio = sound;
  return m;
}

// Clips are given in timeline seconds, with source as the point in the media where playback
// begins. Leaving the group out makes an unlinked clip, which keeps the angle tests free of linked
// sound.
Clip of(std::string id, std::string media, double start, double duration, double source = 0,
        std::optional<std::string> group = std::nullopt) {
  Clip c = media_clip(std::move(id), start, duration, std::move(media));
  c.sourceStart = sec(source);
  c.linkGroup = std::move(group);
  return c;
}

// "0-2.033333, 2.033333-12": each clip's start and end in seconds.
std::string times(const Track& track) {
  // Adjoining pieces are listed separately, so a cut shows up even where no time was removed: a
  // 0-20 clip cut at 5 reads "0-5, 5-20".
  std::string out;
  for (const Clip& c : track.clips) {
    if (!out.empty()) out += ", ";
    out += seconds_of(c.start) + "-" + seconds_of(end_of(c));
  }
  return out;
}

// A camera take on the Camera track with its own sound on Mic, linked; more files of the take to place.
Project take_project() {
  // Positions matter to the tests: Screen, Camera and B-roll are video tracks 0 to 2, Mic and
  // System audio are audio tracks 0 and 1. A new angle track goes in at 2 and moves B-roll to 3.
  Project p = timeline({video("v_scr", "Screen", RippleMode::cut),
                        video("v_cam", "Camera", RippleMode::cut, {of("c1", "cam", 0, 20, 0, "G")}),
                        video("v_broll", "B-roll", RippleMode::follow),
                        audio("a_mic", "Mic", RippleMode::cut, {of("s1", "cam", 0, 20, 0, "G")}),
                        audio("a_sys", "System audio", RippleMode::cut)});
  // ShortStretches changes cam2 as entry 1, so keep it there. "still" and "empty" both claim to
  // have a picture yet must be refused, one for being an image and the other for having no
  // duration; "other" has a take with nothing on the timeline.
  p.media = {file("cam", "/media/cam.mov", MediaKind::video, MediaRole::camera, "T", 0, 60, true, true),
             file("cam2", "/media/cam2.mov", MediaKind::video, MediaRole::camera, "T", 2.01, 10, true, true),
             file("rec", "/media/rec.wav", MediaKind::audio, MediaRole::other, "T", 0, 60, false, true),
             file("loose", "/media/loose.mov", MediaKind::video, MediaRole::broll, std::nullopt, 0, 10, true, true),
             file("still", "/media/still.png", MediaKind::image, MediaRole::image, "T", 0, 10, true, false),
             file("empty", "/media/empty.mov", MediaKind::video, MediaRole::other, "T", 0, 0, true, true),
             file("other", "/media/other.mov", MediaKind::video, MediaRole::camera, "U", 0, 10, true, true)};
  return p;
}

// Going through apply rather than calling the placement function directly means the command is
// also covered as the dispatcher routes it.
Result<void, EditError> place(Project& p, std::string media, std::optional<std::string> track, EditContext& context) {
  return editing::apply(EditCommand{PlaceSyncedArgs{std::move(media), std::move(track)}}, p, context);
}

TEST(PlaceSynced, SecondCameraBecomesAnAngleAboveTheCamera) {
  Project p = take_project();
  EditContext context = EditContext::seeded(7);
  ASSERT_EQ(outcome(place(p, "cam2", std::nullopt, context)), "ok");

  // The file starts 2.01 s into the take: its clip starts at the next frame and ends on the last whole
  // frame the file holds, and the camera clip (and its linked sound) is cut to the same span.
  ASSERT_EQ(p.videoTracks.size(), 4u);
  // Bound after the command has run, because inserting a track into the vector can invalidate
  // references taken earlier.
  const Track& angle = p.videoTracks[2];
  EXPECT_EQ(angle.name, "Angle 2");
  EXPECT_EQ(angle.rippleMode, RippleMode::cut);
  EXPECT_EQ(p.videoTracks[3].name, "B-roll");
  // At 30 frames a second the file covers frames 60.3 to 360.3 of the take. Rounding the start up
  // to 61 and the end down to 360 gives 2.033333 to 12, so the clip never asks for media outside
  // the file.
  EXPECT_EQ(times(angle), "2.033333-12");
  EXPECT_EQ(times(p.videoTracks[1]), "0-2.033333, 2.033333-12, 12-20");
  EXPECT_EQ(times(p.audioTracks[0]), "0-2.033333, 2.033333-12, 12-20");

  const Clip& placed = angle.clips[0];
  const Clip& piece = p.videoTracks[1].clips[1];
  EXPECT_EQ(placed.name, "cam2");
  EXPECT_EQ(placed.content, ClipContent::media("cam2"));
  // The clip starts on frame 61 but the file starts at 2.01 s, so playback begins about 0.0233 s
  // into the file. One frame is 23,520,000 flicks at this rate; comparing in flicks checks the
  // sync exactly, where rounded seconds could hide a small drift.
  EXPECT_EQ(placed.sourceStart, Time{61 * 23'520'000 - sec(2.01).flicks});
  // Checked before the comparisons below, since two unset link groups would also compare equal.
  EXPECT_TRUE(placed.linkGroup);
  EXPECT_EQ(placed.linkGroup, piece.linkGroup);
  EXPECT_EQ(placed.linkGroup, p.audioTracks[0].clips[1].linkGroup);
  // The camera clip had no picture settings to hand over, so the new clip must leave its own unset
  // rather than carry a block of defaults.
  EXPECT_FALSE(placed.video);
  EXPECT_FALSE(placed.audio);
  EXPECT_NE(std::find(context.created_ids.begin(), context.created_ids.end(), placed.id), context.created_ids.end());
}

// Opacity, the layout preset and the per-format hidden switch carry over to the new clip. The
// camera's scale of 2, its per-format crop and its cutout do not.
TEST(PlaceSynced, PictureSettingsTakenFromThePiece) {
  Project p = take_project();
  VideoProperties v;
  v.opacity = 0.8;
  v.layoutPreset = "pipRight";
  v.transform.scale = 2;
  FormatOverride over;
  over.transform = Transform{};
  over.crop = Crop{0.1, 0, 0, 0};
  over.hidden = true;
  over.cutout = true;
  v.formatOverrides["fmt_v"] = over;
  // Set on the whole 0-20 clip before placing, so the settings must survive the cut into pieces
  // before they can reach the angle.
  p.videoTracks[1].clips[0].video = v;
  EditContext context = EditContext::seeded(7);
  ASSERT_EQ(outcome(place(p, "cam2", std::nullopt, context)), "ok");
  const Clip& placed = p.videoTracks[2].clips[0];
  ASSERT_TRUE(placed.video);
  VideoProperties expected;
  expected.opacity = 0.8;
  expected.layoutPreset = "pipRight";
  FormatOverride kept;
  kept.transform = Transform{};
  kept.hidden = true;
  expected.formatOverrides["fmt_v"] = kept;
  EXPECT_EQ(*placed.video, expected);
}

TEST(PlaceSynced, NewAngleTracksAreNumberedPastTheTakenNames) {
  struct Case {
    std::vector<std::string> names;
    std::string made;
  };
  // Numbering takes the lowest free number from 2 up and ignores letter case. "Angle 2" with
  // "ANGLE 3" gives 4, while "angle 3" alone leaves 2 free.
  for (const Case& c : std::vector<Case>{
           {{}, "Angle 2"}, {{"Angle 2"}, "Angle 3"}, {{"Angle 2", "ANGLE 3"}, "Angle 4"}, {{"angle 3"}, "Angle 2"}}) {
    Project p = take_project();
    // The named tracks go on top of B-roll, yet the new one is still expected at position 2,
    // directly above Camera.
    for (std::size_t i = 0; i < c.names.size(); ++i)
      p.videoTracks.push_back(video("v_angle" + std::to_string(i), c.names[i], RippleMode::cut));
    EditContext context = EditContext::seeded(7);
    ASSERT_EQ(outcome(place(p, "cam2", std::nullopt, context)), "ok");
    EXPECT_EQ(p.videoTracks[2].name, c.made);
  }
}

TEST(PlaceSynced, SoundOnlyTakeReferenceGoesAfterAllVideoTracks) {
  // Only the camera's sound is on the timeline: the picture is lined up with it on the audio track.
  Project p = take_project();
  // With no camera clip left, s1 on Mic becomes the reference. An audio track gives no picture
  // position to sit above, so the new track lands after B-roll, at 3 instead of 2.
  p.videoTracks[1].clips.clear();
  EditContext context = EditContext::seeded(7);
  ASSERT_EQ(outcome(place(p, "cam2", std::nullopt, context)), "ok");
  ASSERT_EQ(p.videoTracks.size(), 4u);
  EXPECT_EQ(p.videoTracks[3].name, "Angle 2");
  EXPECT_EQ(times(p.videoTracks[3]), "2.033333-12");
}

// The recording covers 0-60, so the 0-20 camera sound is replaced as a whole: s1 moves uncut,
// keeping its ID and group, and the recording joins group "G" as well.
TEST(PlaceSynced, RecorderReplacesTheCameraSoundOnMic) {
  for (bool existing : {false, true}) {
    Project p = take_project();
    // The odd capitals check that an existing track is found regardless of case. It sits at
    // position 2, after System audio, whereas a newly made one goes in at 1, right after Mic.
    if (existing) p.audioTracks.push_back(audio("a_cs", "camera SOUND", RippleMode::off));
    EditContext context = EditContext::seeded(7);
    ASSERT_EQ(outcome(place(p, "rec", std::nullopt, context)), "ok");

    const Track& mic = p.audioTracks[0];
    ASSERT_EQ(mic.clips.size(), 1u);
    const Clip& placed = mic.clips[0];
    EXPECT_EQ(placed.content, ClipContent::media("rec"));
    EXPECT_EQ(times(mic), "0-20");
    EXPECT_EQ(placed.linkGroup, "G");
    EXPECT_EQ(placed.audio, audio_levels::placed_audio(MediaRole::other, mic, p.settings));

    const Track& camera_sound = existing ? p.audioTracks[2] : p.audioTracks[1];
    // Name, mute and ripple mode are required just of a newly made track; a reused one is exempt
    // from this check.
    EXPECT_TRUE(existing || (camera_sound.name == "Camera sound" && camera_sound.muted &&
                             camera_sound.rippleMode == RippleMode::cut))
        << camera_sound.name;
    EXPECT_EQ(spans(camera_sound), "s1 0-20");
    EXPECT_EQ(camera_sound.clips[0].linkGroup, "G");
    EXPECT_EQ(p.videoTracks[1].clips[0].linkGroup, "G");
    // Three either way: two original tracks plus one made by the command, or plus the one added
    // above, with no second camera sound track beside it.
    EXPECT_EQ(p.audioTracks.size(), 3u);
  }
}

TEST(PlaceSynced, RecorderRefusesSomethingElseOnMic) {
  Project p = take_project();
  // Laid over s1 on purpose, so the command meets the take's own sound and a foreign clip in the
  // same stretch. The refusal names the foreign clip and its own 5-6 s span.
  Clip room = of("u", "med_a", 5, 1);
  room.name = "Room tone";
  p.audioTracks[0].clips.push_back(room);
  EditContext context = EditContext::seeded(7);
  EXPECT_EQ(outcome(place(p, "rec", std::nullopt, context)),
            "Overlap: \"Mic\" already has Room tone between 00:05.000 and 00:06.000, which isn't the take's own sound");
}

TEST(PlaceSynced, ReferenceAtAnotherSpeedIsLeftAlone) {
  Project p = take_project();
  // Only the picture is sped up; s1 still plays at normal speed. The refusal nevertheless speaks
  // of "Camera", so an unusable camera clip does not make the command fall back to the sound.
  p.videoTracks[1].clips[0].speed = 2;
  p.videoTracks[1].clips[0].name = "Intro";
  EditContext context = EditContext::seeded(7);
  EXPECT_EQ(outcome(place(p, "cam2", std::nullopt, context)),
            "Invalid edit: /media/cam2.mov doesn't overlap any of the take's clips on \"Camera\"");
  // The note is expected although the command fails, since it explains why no clip was left to
  // line up with.
  EXPECT_EQ(context.notes, std::vector<std::string>{
                               "Left Intro alone: /media/cam2.mov only lines up with clips playing at normal speed."});
}

TEST(PlaceSynced, ShortStretches) {
  struct Case {
    const char* name;
    double clip_duration;
    double offset;
    std::string result;
  };
  const char* none = "Invalid edit: /media/cam2.mov doesn't overlap any of the take's clips on \"Camera\"";
  // The minimum length applies to a part of a longer clip: 0.3 s is refused and 0.5 s accepted. A
  // clip used whole may be shorter, as the 0.3 s one is, but must still hold a frame; 0.02 s is
  // 0.6 of a frame.
  for (const Case& c : std::vector<Case>{
           {"0.3 s of a longer clip", 20, 19.7, none},
           {"half a second of a longer clip", 20, 19.5, "ok"},
           {"a whole 0.3 s clip", 0.3, 0, "ok"},
           {"a whole clip shorter than a frame", 0.02, 0, none},
       }) {
    Project p = take_project();
    // The linked picture and sound are shortened together so they keep covering the same span.
    p.videoTracks[1].clips[0].duration = sec(c.clip_duration);
    p.audioTracks[0].clips[0].duration = sec(c.clip_duration);
    p.media[1].takeOffset = sec(c.offset);
    EditContext context = EditContext::seeded(7);
    EXPECT_EQ(outcome(place(p, "cam2", std::nullopt, context)), c.result) << c.name;
  }
}

TEST(PlaceSynced, Refusals) {
  struct Case {
    const char* media;
    std::optional<std::string> track;
    std::function<void(Project&)> change;
    std::string result;
  };
  // The "ok" rows are near twins of refusals and show what tips the result: an empty B-roll
  // accepts the file, and a track renamed "Voice" that still ripples by cutting accepts the sound,
  // unlike one renamed "Music" and set to follow. For a clash on B-roll the message gives the
  // stretch to be filled, 2.033 to 12, not the 11-16 s of the clip in the way.
  const std::vector<Case> cases = {
      {"nope", std::nullopt, {}, "Not found: media nope"},
      {"loose",
       std::nullopt,
       {},
       "Invalid edit: /media/loose.mov isn't synced to a take yet; nimbrello sync \"/media/loose.mov\" lines it up "
       "with the camera by sound"},
      {"still", std::nullopt, {}, "Invalid edit: /media/still.png has no picture or sound to place"},
      {"empty", std::nullopt, {}, "Invalid edit: /media/empty.mov has no picture or sound to place"},
      {"cam2", std::nullopt, [](Project& p) { p.videoTracks[2].clips.push_back(of("b1", "cam2", 30, 1)); },
       "Invalid edit: /media/cam2.mov is already on the timeline; remove its clips to place it again"},
      {"other",
       std::nullopt,
       {},
       "Invalid edit: nothing from its take is on the timeline to line it up with; place the camera take first"},
      {"cam2", std::nullopt, [](Project& p) { p.videoTracks[1].locked = true; }, "Locked: track \"Camera\" is locked"},
      {"cam2", std::nullopt,
       [](Project& p) {
         p.settings.frameRate = FrameRate{0, 0};
       },
       "Invalid edit: frame rate must be positive"},
      {"cam2", "Mic", {}, "Invalid edit: \"Mic\" is a sound track; a picture needs a video track"},
      {"cam2", "nope", {}, "Not found: track nope"},
      {"cam2", "B-roll", [](Project& p) { p.videoTracks[2].locked = true; }, "Locked: track \"B-roll\" is locked"},
      {"cam2", "B-roll", [](Project& p) { p.videoTracks[2].clips.push_back(of("b1", "med_a", 11, 5)); },
       "Overlap: \"B-roll\" already has a clip between 00:02.033 and 00:12.000"},
      {"cam2", "B-roll", {}, "ok"},
      {"rec", "Camera", {}, "Invalid edit: \"Camera\" is a video track; sound needs a sound track"},
      {"rec", std::nullopt, [](Project& p) { p.audioTracks[0].locked = true; }, "Locked: track \"Mic\" is locked"},
      {"rec", std::nullopt,
       [](Project& p) {
         p.audioTracks[0].name = "Music";
         p.audioTracks[0].rippleMode = RippleMode::follow;
       },
       "Invalid edit: there's no Mic track for the sound; name one with trackID"},
      {"rec", std::nullopt, [](Project& p) { p.audioTracks[0].name = "Voice"; }, "ok"},
  };
  for (const Case& c : cases) {
    Project p = take_project();
    // Rows without a change hold an empty std::function, and calling one of those throws.
    if (c.change) c.change(p);
    EditContext context = EditContext::seeded(7);
    EXPECT_EQ(outcome(place(p, c.media, c.track, context)), c.result) << c.media << " " << c.track.value_or("-");
  }
}

// --- showAngle

// Screen (below the camera), Camera and two angles of take T, all 0-20 s.
Project angle_project() {
  // Bottom to top, with Camera at 1 and the angles at 2 and 3. Clips are unlinked, so whatever
  // happens to one track comes from the command itself and not from a link.
  Project p = timeline({video("v_scr", "Screen", RippleMode::cut, {of("sc", "scr", 0, 20)}),
                        video("v_cam", "Camera", RippleMode::cut, {of("c", "cam", 0, 20)}),
                        video("v_a2", "Angle 2", RippleMode::cut, {of("x", "cam2", 0, 20)}),
                        video("v_a3", "Angle 3", RippleMode::cut, {of("y", "cam3", 0, 20)}),
                        audio("a_mic", "Mic", RippleMode::cut, {of("s", "cam", 0, 20)})});
  // Screen belongs to take T too, so it can be refused as an angle just for lying under the
  // camera. "u" has no take and "o" has another; the refusal cases put them on an angle track.
  p.media = {file("scr", "/media/scr.mov", MediaKind::video, MediaRole::screen, "T", 0, 60, true, false),
             file("cam", "/media/cam.mov", MediaKind::video, MediaRole::camera, "T", 0, 60, true, true),
             file("cam2", "/media/cam2.mov", MediaKind::video, MediaRole::other, "T", 0, 60, true, true),
             file("cam3", "/media/cam3.mov", MediaKind::video, MediaRole::other, "T", 0, 60, true, true),
             file("u", "/media/u.mov", MediaKind::video, MediaRole::other, std::nullopt, 0, 60, true, true),
             file("o", "/media/o.mov", MediaKind::video, MediaRole::camera, "U", 0, 60, true, true)};
  return p;
}

// Takes a start and a length, not an end: 5.01 and 3.01 describe the range up to 8.02.
Result<void, EditError> show(Project& p, std::string track, double start, double duration, EditContext& context) {
  return editing::apply(EditCommand{ShowAngleArgs{TimeRange{sec(start), sec(duration)}, std::move(track)}}, p, context);
}

// "on, off, on": each clip's switch.
std::string switches(const Track& track) {
  std::string out;
  for (const Clip& c : track.clips) out += std::string(out.empty() ? "" : ", ") + (c.enabled ? "on" : "off");
  return out;
}

TEST(ShowAngle, CutsAtFrameEdgesAndSwitchesTheAngles) {
  struct Case {
    const char* track;
    const char* angle2;
    const char* angle3;
  };
  // Choosing Angle 3 turns off just the middle of Angle 2. Choosing Camera turns off the middle of
  // both angles, which uncovers the camera beneath them.
  for (const Case& c :
       std::vector<Case>{{"Angle 3", "on, off, on", "on, on, on"}, {"Camera", "on, off, on", "on, off, on"}}) {
    Project p = angle_project();
    EditContext context = EditContext::seeded(3);
    // 5.01 s and 8.02 s round to frames 150 and 241.
    ASSERT_EQ(outcome(show(p, c.track, 5.01, 3.01, context)), "ok") << c.track;
    // Screen stays whole although it is from the same take, because it lies below the camera
    // track.
    EXPECT_EQ(times(p.videoTracks[0]), "0-20");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(times(p.videoTracks[i]), "0-5, 5-8.033333, 8.033333-20") << i;
    EXPECT_EQ(switches(p.videoTracks[1]), "on, on, on");
    EXPECT_EQ(switches(p.videoTracks[2]), c.angle2) << c.track;
    EXPECT_EQ(switches(p.videoTracks[3]), c.angle3) << c.track;
    EXPECT_TRUE(context.notes.empty());
  }
}

TEST(ShowAngle, NotesWhatTheAngleDoesNotCover) {
  Project p = angle_project();
  // The angle covers 5 to 6.3 of the range 5 to 8, hence the 1.3 s in the note. It lies wholly
  // inside the range, so neither edge cuts it and it stays one clip.
  p.videoTracks[2].clips = {of("x", "cam2", 5, 1.3)};
  EditContext context = EditContext::seeded(3);
  ASSERT_EQ(outcome(show(p, "Angle 2", 5, 3, context)), "ok");
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"\"Angle 2\" only covers 1.3 s of that; the camera shows the rest."});
  EXPECT_EQ(switches(p.videoTracks[2]), "on");
  // Angle 3 is off for the full range, including 6.3 to 8 where Angle 2 has nothing, so the camera
  // shows there as the note says.
  EXPECT_EQ(switches(p.videoTracks[3]), "on, off, on");
}

TEST(ShowAngle, Refusals) {
  struct Case {
    const char* track;
    double start, duration;
    std::function<void(Project&)> change;
    std::string result;
  };
  // Length is judged after rounding: 5 and 5.01 s both land on frame 150, leaving nothing. A
  // negative length ends before it starts and gets the same answer.
  const std::vector<Case> cases = {
      {"nope", 5, 3, {}, "Not found: track nope"},
      {"Mic", 5, 3, {}, "Invalid edit: \"Mic\" is a sound track; showAngle picks the picture"},
      {"Angle 2", 5, 3,
       [](Project& p) {
         p.settings.frameRate = FrameRate{0, 0};
       },
       "Invalid edit: frame rate must be positive"},
      {"Angle 2", 5, 0.01, {}, "Invalid edit: the range is shorter than a frame"},
      {"Angle 2", 5, -1, {}, "Invalid edit: the range is shorter than a frame"},
      {"Angle 2", 5, 3, [](Project& p) { p.videoTracks[2].clips = {of("x", "u", 0, 20)}; },
       "Invalid edit: \"Angle 2\" has nothing from a synced take between 00:05.000 and 00:08.000"},
      {"Angle 2", 5, 3,
       [](Project& p) {
         // The take changes at 6 s, inside the range, so there is no single take whose angles
         // could be switched.
         p.videoTracks[2].clips = {of("x", "cam2", 0, 6), of("z", "o", 6, 14)};
       },
       "Invalid edit: \"Angle 2\" has clips from more than one take between 00:05.000 and 00:08.000"},
      // Touching the range at its edge doesn't count.
      {"Angle 2", 5, 3,
       [](Project& p) {
         // The clip from the other take ends exactly where the range begins, which leaves cam2 as
         // the one clip that counts.
         p.videoTracks[2].clips = {of("x", "o", 0, 5), of("z", "cam2", 5, 3)};
       },
       "ok"},
      {"Screen", 5, 3, {}, "Invalid edit: \"Screen\" is under the take's camera track; angles go above it"},
      {"Camera", 5, 3,
       [](Project& p) {
         // With both angle tracks emptied, choosing the camera would have nothing to turn off, and
         // that is reported instead of passing as a silent success.
         p.videoTracks[2].clips.clear();
         p.videoTracks[3].clips.clear();
       },
       "Invalid edit: the take has no other angle between 00:05.000 and 00:08.000; nimbrello sync <file> adds one"},
      {"Angle 2", 5, 3, [](Project& p) { p.videoTracks[3].locked = true; }, "Locked: track \"Angle 3\" is locked"},
      // The camera track's lock is left to the cuts, which pass over it with a note.
      {"Angle 2", 5, 3, [](Project& p) { p.videoTracks[1].locked = true; }, "ok"},
  };
  for (const Case& c : cases) {
    Project p = angle_project();
    if (c.change) c.change(p);
    EditContext context = EditContext::seeded(3);
    EXPECT_EQ(outcome(show(p, c.track, c.start, c.duration, context)), c.result) << c.track << " " << c.start;
  }
}

}  // namespace
}  // namespace corvelin
