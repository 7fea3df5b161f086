/*
 * Runs placeMedia against small projects built in memory and compares the resulting timeline, or
 * the refusal text, with a literal string. Most tests start from stock_project, adjust it and an
 * argument set from args, run the command and read the tracks back through layout. The expected
 * strings therefore depend on the stock track names, on file names and on the order of tracks.
 * Fixed seeds are used where an identifier made by the command has to be predicted. The last test
 * also calls the framing function directly, for a clip too short to pop and for one that must stay
 * untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "core/editing/edit_operations.h"
#include "core/editing/place_media.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

MediaItem media_file(std::string id, std::string path, MediaKind kind, MediaRole role, std::optional<double> seconds,
                     bool picture, bool sound) {
  MediaItem m = MediaItem::with_id(std::move(id), std::move(path), kind, role);
  // Without a length the duration stays unset, as for the stills here, which makes the command
  // fall back to its default or to the other files' length.
  if (seconds) m.duration = sec(*seconds);
  m.hasVideo = picture;
  m.hasAudio = sound;
  return m;
}

// The stock tracks (Screen, Camera, B-roll, Graphics, Text; Mic, System audio, Music, SFX) and one file
// of each role.
Project stock_project() {
  Project p = Project::standard("Placing");
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.media = {
      media_file("cam", "/rec/camera.mov", MediaKind::video, MediaRole::camera, 30, true, true),
      media_file("scr", "/rec/screen.mov", MediaKind::video, MediaRole::screen, 30, true, true),
      media_file("mic", "/rec/mic.wav", MediaKind::audio, MediaRole::other, 30, false, true),
      media_file("brl", "/lib/city.mov", MediaKind::video, MediaRole::broll, 30, true, true),
      media_file("img", "/lib/photo.jpg", MediaKind::image, MediaRole::image, std::nullopt, false, false),
      media_file("mus", "/lib/song.mp3", MediaKind::audio, MediaRole::music, 60, false, true),
      media_file("sfx", "/lib/whoosh.wav", MediaKind::audio, MediaRole::sfx, 1, false, true),
      media_file("sfx2", "/lib/hit.wav", MediaKind::audio, MediaRole::sfx, 1, false, true),
      media_file("stk", "/lib/star.png", MediaKind::image, MediaRole::sticker, std::nullopt, false, false),
  };
  // The sticker has to stay last in the list above: its size is set through back(), and the
  // framing test fetches it the same way.
  p.media.back().width = 500;
  p.media.back().height = 500;
  return p;
}

// Clips go in at 1 s unless told otherwise, so an expected start of 1 also shows that the time was
// passed on.
PlaceMediaArgs args(std::vector<std::string> ids, double at = 1) {
  PlaceMediaArgs a;
  a.mediaIDs = std::move(ids);
  a.at = sec(at);
  return a;
}

// "Track: clip start-end" for every clip, tracks in order.
std::string layout(const Project& p) {
  std::string out;
  for (const Track* t : p.video_and_audio_tracks()) {
    for (const Clip& c : t->clips) {
      if (!out.empty()) out += "; ";
      // Reads the name unchecked, so a clip a test puts down by hand needs a name before its
      // project is printed.
      out += t->name + ": " + *c.name + " " + seconds_of(c.start) + "-" + seconds_of(end_of(c));
    }
  }
  return out;
}

// Each case changes a fresh stock project and argument set, so cases don't affect one another and
// can be reordered freely.
TEST(PlaceMedia, RoutingByRole) {
  struct Case {
    const char* what;
    std::function<void(Project&, PlaceMediaArgs&)> change;
    const char* layout;
  };
  const Case cases[] = {
      {"camera: picture and sound", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"cam"}; },
       "Camera: camera 1-31; Mic: camera 1-31"},
      {"screen: picture only by default", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"scr"}; },
       "Screen: screen 1-31"},
      {"screen with its sound",
       [](Project&, PlaceMediaArgs& a) {
         a.mediaIDs = {"scr"};
         // An explicit choice wins over the role's default, which would leave a screen recording's
         // sound out.
         a.includeAudio = true;
       },
       "Screen: screen 1-31; System audio: screen 1-31"},
      {"b-roll leaves its sound out", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"brl"}; }, "B-roll: city 1-31"},
      {"a still runs 5 s", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"img"}; }, "B-roll: photo 1-6"},
      {"a microphone file", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"mic"}; }, "Mic: mic 1-31"},
      {"music", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"mus"}; }, "Music: song 1-61"},
      {"a sound effect on the free SFX track", [](Project&, PlaceMediaArgs& a) { a.mediaIDs = {"sfx"}; },
       "SFX: whoosh 1-2"},
      {"a missing standard track is made",
       [](Project& p, PlaceMediaArgs& a) {
         // With no video tracks left, the command has to add one and give it the role's standard
         // name, which the expected text shows.
         p.videoTracks.clear();
         a.mediaIDs = {"img"};
       },
       "B-roll: photo 1-6"},
      {"a locked standard track is passed over for the first free one",
       [](Project& p, PlaceMediaArgs& a) {
         // Index 1 is Camera. With it locked, the search takes the first unlocked video track,
         // Screen at index 0, rather than making a new one.
         p.videoTracks[1].locked = true;
         a.mediaIDs = {"cam"};
         a.includeAudio = false;
       },
       "Screen: camera 1-31"},
      {"explicit tracks for a single file",
       [](Project& p, PlaceMediaArgs& a) {
         a.mediaIDs = {"cam"};
         a.videoTrackID = p.videoTracks[4].id;  // Text
         a.audioTrackID = p.audioTracks[2].id;  // Music
       },
       "Text: camera 1-31; Music: camera 1-31"},
      {"explicit tracks are ignored for several files",
       [](Project& p, PlaceMediaArgs& a) {
         // The still has no length of its own, so the 60 s song sets the duration for both and the
         // photo also runs from 1 to 61.
         a.mediaIDs = {"img", "mus"};
         a.videoTrackID = p.videoTracks[4].id;
         // No such track exists. The command still succeeds because named tracks are not looked up
         // when there are several files.
         a.audioTrackID = "trk_nowhere";
       },
       "B-roll: photo 1-61; Music: song 1-61"},
  };
  for (const Case& c : cases) {
    Project p = stock_project();
    PlaceMediaArgs a = args({});
    c.change(p, a);
    EditContext context = EditContext::seeded(4);
    ASSERT_EQ(outcome(editing::place_media(p, a, context)), "ok") << c.what;
    EXPECT_EQ(layout(p), c.layout) << c.what;
  }
}

TEST(PlaceMedia, StartingSoundSettings) {
  auto audio_of = [](const Project& p, std::string_view track) {
    return p.track_named(track, TrackKind::audio)->clips.at(0).audio;
  };
  // Both modes run the same steps, so the expectations below show which settings depend on the
  // mode: speech does, while music and effects come out the same.
  for (LoudnessMode mode : {LoudnessMode::raw, LoudnessMode::levelled}) {
    Project p = stock_project();
    p.settings.loudness = mode;
    p.settings.speechLoudness = -18;
    EditContext context;
    // All of these start at 1 s in one project; they don't collide because each role goes to its
    // own track.
    for (const char* id : {"mic", "mus", "sfx"}) ASSERT_TRUE(editing::place_media(p, args({id}), context));
    PlaceMediaArgs screen = args({"scr"});
    screen.includeAudio = true;
    ASSERT_TRUE(editing::place_media(p, screen, context));

    AudioProperties speech;
    // The speech target is expected to be copied from the project setting above, and only in the
    // levelled mode; in raw mode the clip gets no sound settings at all.
    speech.normalizeTo = -18;
    EXPECT_EQ(audio_of(p, "Mic"), mode == LoudnessMode::levelled ? std::optional(speech) : std::nullopt);
    AudioProperties music;
    music.gainDB = -31;
    music.fadeOut = sec(2);
    EXPECT_EQ(audio_of(p, "Music"), music);
    AudioProperties effect;
    effect.gainDB = -15;
    EXPECT_EQ(audio_of(p, "SFX"), effect);
    EXPECT_EQ(audio_of(p, "System audio"), std::nullopt) << "screen sound is not speech";
  }
}

TEST(PlaceMedia, TakeAlignment) {
  // Starting without tracks makes the command create one for each clip, which fixes both the track
  // order and the count of created identifiers checked below.
  Project p = timeline({});
  p.media = {media_file("c", "/take/camera.mov", MediaKind::video, MediaRole::camera, 10, true, false),
             media_file("s", "/take/screen.mov", MediaKind::video, MediaRole::screen, 9, true, true),
             media_file("m", "/take/mic.wav", MediaKind::audio, MediaRole::other, 10, false, true)};
  // The screen starts last, at 0.5 s, so the take is entered there: the camera skips 0.5 s, the
  // microphone 0.3 s and the screen nothing.
  const double offsets[] = {0, 0.5, 0.2};
  for (std::size_t i = 0; i < 3; ++i) {
    p.media[i].takeID = "tk";
    p.media[i].takeOffset = sec(offsets[i]);
  }
  {
    // Each block works on its own copy, so the clips and tracks of one run aren't there for the
    // next.
    Project q = p;
    EditContext context = EditContext::seeded(8);
    ASSERT_TRUE(editing::place_media(q, args({"c", "s", "m"}), context));
    EXPECT_EQ(layout(q), "Camera: camera 1-10; Screen: screen 1-10; Mic: mic 1-10");
    const Clip& camera = q.videoTracks[0].clips[0];
    const Clip& screen = q.videoTracks[1].clips[0];
    const Clip& mic = q.audioTracks[0].clips[0];
    EXPECT_EQ(camera.sourceStart, sec(0.5));
    EXPECT_EQ(screen.sourceStart, sec(0));
    EXPECT_EQ(mic.sourceStart, sec(0.3));
    ASSERT_TRUE(camera.linkGroup.has_value());
    EXPECT_EQ(screen.linkGroup, camera.linkGroup);
    EXPECT_EQ(mic.linkGroup, camera.linkGroup);
    // From 0.5 s on, the screen has 9 s left, the camera 9.5 and the microphone 9.7. The shortest
    // sets the length, and the warning gives the gap to the longest, 0.7 s.
    EXPECT_EQ(context.notes, std::vector<std::string>{"Placed 00:09.000 of the take, as far as screen.mov goes "
                                                      "(mic.wav runs 0.700 s longer), so it ends at 00:10.000."});
    // Three new tracks, then the three clips.
    ASSERT_EQ(context.created_ids.size(), 6u);
    EXPECT_EQ(context.created_ids[3], camera.id);
  }
  {
    Project q = p;
    PlaceMediaArgs a = args({"c", "s", "m"});
    // Entering the take at 0.3 s would need the screen file 0.2 s before its own beginning, so the
    // whole command is refused.
    a.sourceStart = sec(0.3);
    EditContext context;
    EXPECT_EQ(outcome(editing::place_media(q, a, context)),
              "Invalid edit: /take/screen.mov starts 00:00.200 later in the take than the requested source start");
  }
  {
    // Files of different takes are not aligned; the speed divides the length of the shortest file.
    Project q = p;
    // One differing take is enough to drop the alignment: both files then start at 0 although
    // their offsets still differ. The 9 s file at speed 2 gives 4.5 s, hence 1 to 5.5.
    q.media[1].takeID = "other";
    PlaceMediaArgs a = args({"c", "s"});
    a.speed = 2;
    EditContext context;
    ASSERT_TRUE(editing::place_media(q, a, context));
    EXPECT_EQ(layout(q), "Camera: camera 1-5.5; Screen: screen 1-5.5") << "9 s of media at double speed";
    EXPECT_EQ(q.videoTracks[0].clips[0].sourceStart, Time{0});
  }
}

TEST(PlaceMedia, ClipsOfOneCommandDoNotShareATrack) {
  {
    // Two sound effects: the second finds the first SFX track taken by the first.
    Project p = stock_project();
    EditContext context;
    // Neither effect is in the project while the second is being routed, so this passes only if
    // clips planned by the same command count as taking up room.
    ASSERT_EQ(outcome(editing::place_media(p, args({"sfx", "sfx2"}), context)), "ok");
    EXPECT_EQ(layout(p), "SFX: whoosh 1-2; SFX 2: hit 1-2");
  }
  {
    // Two pictures without a standard track go to the next free track, made when there is none.
    Project p = timeline({video("v1", "Overlay", RippleMode::follow)});
    p.media = {media_file("a", "/x/a.mov", MediaKind::video, MediaRole::other, 4, true, false),
               media_file("b", "/x/b.mov", MediaKind::video, MediaRole::other, 4, true, false)};
    EditContext context;
    ASSERT_EQ(outcome(editing::place_media(p, args({"a", "b"}), context)), "ok");
    EXPECT_EQ(layout(p), "Overlay: a 1-5; Video 2: b 1-5");
  }
  {
    // Two stills for one standard track: refused instead of overlapping there.
    Project p = stock_project();
    // Both stills have B-roll as standard track, and routing returns that track busy or not. The
    // overlap is caught by the final check, which counts the first still as already placed.
    p.media.push_back(
        media_file("img2", "/lib/photo2.jpg", MediaKind::image, MediaRole::image, std::nullopt, false, false));
    EditContext context;
    EXPECT_EQ(outcome(editing::place_media(p, args({"img", "img2"}), context)),
              "Overlap: \"B-roll\" already has a clip between 00:01.000 and 00:06.000");
  }
}

TEST(PlaceMedia, Refusals) {
  struct Case {
    std::function<void(Project&, PlaceMediaArgs&)> change;
    const char* expected;  // "{clip}": the identifier of the first clip the command makes
  };
  const Case cases[] = {
      {[](Project&, PlaceMediaArgs& a) { a.mediaIDs = {}; }, "Invalid edit: placeMedia needs at least one media ID"},
      {[](Project&, PlaceMediaArgs& a) { a.at = sec(-1); }, "Invalid edit: clips can't start before 0"},
      {[](Project&, PlaceMediaArgs& a) { a.speed = 0; }, "Invalid edit: speed must be between 0 and 100"},
      {[](Project&, PlaceMediaArgs& a) { a.speed = 100.5; }, "Invalid edit: speed must be between 0 and 100"},
      {[](Project&, PlaceMediaArgs& a) { a.speed = std::nan(""); }, "Invalid edit: speed must be between 0 and 100"},
      {[](Project&, PlaceMediaArgs& a) {
         a.mediaIDs = {"cam", "gone"};
       },
       "Not found: media gone"},
      {[](Project&, PlaceMediaArgs& a) { a.sourceStart = sec(30); },
       "Invalid edit: nothing left to place after the source start"},
      {[](Project&, PlaceMediaArgs& a) {
         // Music has no picture and its sound is switched off, which leaves no clip to plan.
         a.mediaIDs = {"mus"};
         a.includeAudio = false;
       },
       "Invalid edit: none of those files has picture or sound to place"},
      {[](Project&, PlaceMediaArgs& a) { a.videoTrackID = "trk_none"; }, "Not found: track trk_none"},
      {[](Project& p, PlaceMediaArgs& a) {
         p.audioTracks[0].id = "trk_mic";
         a.videoTrackID = "trk_mic";
       },
       "Invalid edit: track trk_mic is a audio track"},
      {[](Project& p, PlaceMediaArgs& a) {
         // A layout track also has the wrong kind for a picture, but the expected text is the one
         // naming the layout commands, so that check must come first.
         p.lookTracks.push_back(layout_track("lay", RippleMode::cut));
         a.videoTrackID = "lay";
       },
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {[](Project& p, PlaceMediaArgs& a) {
         // A locked track named by the caller is refused, whereas routing by role quietly passes
         // over a locked one.
         p.audioTracks[0].locked = true;
         a.audioTrackID = p.audioTracks[0].id;
       },
       "Locked: track \"Mic\" is locked"},
      {[](Project& p, PlaceMediaArgs&) { p.videoTracks[1].clips.push_back(media_clip("there", 20, 1, "cam")); },
       "Overlap: \"Camera\" already has a clip between 00:01.000 and 00:31.000"},
      {[](Project&, PlaceMediaArgs& a) { a.duration = sec(40); },
       "Invalid edit: clip {clip} needs media up to 00:40.000 but the file is 00:30.000 long. Set holdEdges on it to "
       "hold its last frame past the end, or trim it"},
  };
  for (const Case& c : cases) {
    Project p = stock_project();
    PlaceMediaArgs a = args({"cam"});
    c.change(p, a);
    EditContext context = EditContext::seeded(1);
    std::string expected = c.expected;
    // A second context with the same seed gives the same first identifier. This holds while the
    // command asks for no other identifier before that of its first clip.
    if (auto at = expected.find("{clip}"); at != std::string::npos)
      expected.replace(at, 6, EditContext::seeded(1).make_id("clip"));
    EXPECT_EQ(outcome(editing::place_media(p, a, context)), expected);
  }
}

TEST(PlaceMedia, ModesAndFraming) {
  {
    // Insert pushes the take; overwrite cuts what is there.
    Project p = stock_project();
    p.videoTracks[1].clips = {media_clip("one", 0, 4, "cam")};
    // The layout helper reads the clip's name unchecked, and the expected text needs this one on
    // both halves after the cut.
    p.videoTracks[1].clips[0].name = "one";
    // Copied before the first command so that both modes meet the same 4 s clip.
    Project q = p;
    PlaceMediaArgs a = args({"cam"}, 2);
    a.duration = sec(1);
    a.includeAudio = false;
    a.mode = InsertMode::insert;
    EditContext context;
    ASSERT_TRUE(editing::place_media(p, a, context));
    // The insert splits the clip at 2 s and pushes its second half back by 1 s, so the track now
    // ends at 5. The overwrite below loses the part from 2 to 3 and still ends at 4.
    EXPECT_EQ(layout(p), "Camera: one 0-2; Camera: camera 2-3; Camera: one 3-5");
    a.mode = InsertMode::overwrite;
    ASSERT_TRUE(editing::place_media(q, a, context));
    EXPECT_EQ(layout(q), "Camera: one 0-2; Camera: camera 2-3; Camera: one 3-4");
  }
  {
    // A sticker at the bottom: at most 30 % of the canvas high, 5 % above its lower edge.
    Project p = stock_project();
    // No anchor is given, so the position below also shows that a sticker defaults to the bottom.
    // The still runs 5 s, long enough to pop.
    PlaceMediaArgs a = args({"stk"});
    a.pop = true;
    EditContext context;
    ASSERT_TRUE(editing::place_media(p, a, context));
    const Clip& sticker = p.track_named("Graphics", TrackKind::video)->clips.at(0);
    ASSERT_TRUE(sticker.video.has_value());
    // The 500 x 500 file is 1080 pixels high when fitted, and 30 % of the canvas is 324, hence
    // 0.3. Half its height is 0.15, so the centre lies at 0.95 - 0.15 = 0.8.
    EXPECT_DOUBLE_EQ(sticker.video->transform.scale, 0.3);
    EXPECT_DOUBLE_EQ(sticker.video->transform.position.x, 0.5);
    EXPECT_DOUBLE_EQ(sticker.video->transform.position.y, 0.8);
    EXPECT_EQ(sticker.keyframes.count("video.transform.scale"), 1u);
  }
  {
    Project p = stock_project();
    Clip clip = media_clip("c", 0, 0.5, "stk");
    editing::place(clip, p.media.back(), StickerAnchor::topRight, true, p);
    ASSERT_TRUE(clip.video.has_value());
    // One less the side margin (5 % of the height, 54 pixels) and half the drawn width (324 / 2 =
    // 162), both over 1920, which comes to 0.8875.
    EXPECT_DOUBLE_EQ(clip.video->transform.position.x, 1 - 1080 * 0.05 / 1920 - 0.3 * 1080 / 1920 * 0.5);
    // Half the height, 0.15, plus the 0.05 margin from the top.
    EXPECT_DOUBLE_EQ(clip.video->transform.position.y, 0.2);
    EXPECT_TRUE(clip.keyframes.empty()) << "too short to pop";
    Clip plain = media_clip("d", 0, 2, "stk");
    editing::place(plain, p.media.back(), std::nullopt, false, p);
    // Compares the whole clip, so any field touched without an anchor or pop would fail here.
    EXPECT_EQ(plain, media_clip("d", 0, 2, "stk"));
  }
}

}  // namespace
}  // namespace corvelin
