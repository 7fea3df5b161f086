/*
 * Runs the track, media and marker commands directly on a small project and compares the outcome
 * text and the resulting lists with expected values. The table cases each get a newly built or
 * copied project, so no case sees the edits of another. The refused media, marker and track patch
 * cases also compare the whole project with its earlier state, which shows that a refusal leaves
 * no partial change. The steps outside the tables share one project and build on each other, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Both steps are unwrapped with value(), so the text must be valid JSON. It need not be an object:
// the tests pass an array and a string to reach the refusal of such patches.
JSONValue tracks_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// The shared starting point: two video, two audio and two look tracks, with v2 locked. Both clips
// play med_a, which the refusal to remove that media counts as 2 users. The track, clip and marker
// IDs also serve as taken IDs in the add cases.
Project marker_containers() {
  Track locked = video("v2", "Camera", RippleMode::cut, {media_clip("c1", 0, 2)});
  locked.locked = true;
  Project p = timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2)}),
      locked,
      audio("a1", "Mic", RippleMode::cut),
      audio("a2", "Music", RippleMode::follow),
      layout_track("lay", RippleMode::cut),
      zoom_track("zm", RippleMode::cut),
  });
  // Two markers share second 1, so the order kept among equal times becomes visible in the marker
  // tests.
  p.markers = {marker("mk_1", 1), marker("mk_2", 1), marker("mk_3", 5)};
  return p;
}

// Joins the names in list order, so one string comparison checks both which tracks exist and where
// they stand.
std::string names(const TrackList& tracks) {
  std::string out;
  for (const Track& t : tracks) out += (out.empty() ? "" : ", ") + t.name;
  return out;
}

TEST(AddTrack, NamesModesPositionsAndRefusals) {
  struct Case {
    AddTrackArgs args;
    const char* result;  // "ok" or the error text
    const char* video;   // the video track names afterwards
    const char* audio;   // the audio track names afterwards
    // Not read for refused cases, where the value is only a filler: the loop continues before the
    // mode check.
    RippleMode mode;     // of the new track
  };
  // A default name counts the tracks of its list before the insert, so two audio tracks give
  // "Audio 3". The default ripple mode goes by name, ignoring case and track kind: "camera" on an
  // audio track gets cut. Indexes are clamped, so -5 becomes 0 and 99 becomes 2, the end. The NUL
  // name needs its explicit length of 9 (3 + 1 + 5), since a plain C string would stop after
  // "Mic". The taken IDs belong to a clip and a marker, because an ID must be unused in the whole
  // project, not just among tracks.
  const Case cases[] = {
      {{.kind = TrackKind::audio}, "ok", "Screen, Camera", "Mic, Music, Audio 3", RippleMode::follow},
      {{.kind = TrackKind::video}, "ok", "Screen, Camera, Video 3", "Mic, Music", RippleMode::follow},
      {{.kind = TrackKind::audio, .name = "camera"}, "ok", "Screen, Camera", "Mic, Music, camera", RippleMode::cut},
      {{.kind = TrackKind::audio, .name = "SYSTEM AUDIO", .rippleMode = RippleMode::off},
       "ok",
       "Screen, Camera",
       "Mic, Music, SYSTEM AUDIO",
       RippleMode::off},
      {{.kind = TrackKind::video, .name = "Low", .index = -5},
       "ok",
       "Low, Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::video, .name = "Top", .index = 99},
       "ok",
       "Screen, Camera, Top",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::audio, .name = "Mid", .index = 1},
       "ok",
       "Screen, Camera",
       "Mic, Mid, Music",
       RippleMode::follow},
      {{.kind = TrackKind::video, .name = "Min", .index = std::numeric_limits<std::int64_t>::min()},
       "ok",
       "Min, Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::audio, .name = "Max", .index = std::numeric_limits<std::int64_t>::max()},
       "ok",
       "Screen, Camera",
       "Mic, Music, Max",
       RippleMode::follow},
      {{.kind = TrackKind::audio, .name = std::string("Mic\0Music", 9)},
       "Invalid edit: track name contains a NUL byte",
       "Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::video, .id = "s1"},
       "Invalid edit: ID s1 is already in use",
       "Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::audio, .id = "mk_2"},
       "Invalid edit: ID mk_2 is already in use",
       "Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::layout},
       "Invalid edit: the Layout track comes with the first layout region (addLayoutRegion or applyLayoutPreset)",
       "Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
      {{.kind = TrackKind::zoom},
       "Invalid edit: the Zoom track comes with the first zoom (addZoom or zoomToWords)",
       "Screen, Camera",
       "Mic, Music",
       RippleMode::follow},
  };
  for (const Case& c : cases) {
    Project p = marker_containers();
    EditContext context = EditContext::seeded(11);
    const auto r = editing::add_track(p, c.args, context);
    EXPECT_EQ(outcome(r), c.result);
    EXPECT_EQ(names(p.videoTracks), c.video);
    EXPECT_EQ(names(p.audioTracks), c.audio);
    // No add may reach the look tracks, whether it is refused or not.
    EXPECT_EQ(p.lookTracks.size(), 2u);
    // A refused command must not report an ID, since no record with that ID was made.
    if (!r) {
      EXPECT_TRUE(context.created_ids.empty());
      continue;
    }
    ASSERT_EQ(context.created_ids.size(), 1u);
    // Looks the track up by the reported ID, which ties created_ids to the record that was
    // inserted.
    const Track* made = p.track(context.created_ids[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->rippleMode, c.mode) << made->name;
    EXPECT_EQ(made->kind, c.args.kind);
    EXPECT_TRUE(made->targeted && made->clips.empty() && !made->locked && !made->muted && !made->voiceChain);
  }
}

TEST(AddTrack, TakesTheGivenIdOrOneFromTheSeed) {
  Project p = marker_containers();
  EditContext a = EditContext::seeded(3);
  ASSERT_TRUE(editing::add_track(p, {.kind = TrackKind::video, .id = "trk_mine"}, a));
  EXPECT_EQ(a.created_ids, std::vector<std::string>{"trk_mine"});
  // Equal seeds must give equal IDs even though the projects differ: p already holds trk_mine and
  // q does not.
  EditContext b = EditContext::seeded(3);
  EditContext c = EditContext::seeded(3);
  Project q = marker_containers();
  ASSERT_TRUE(editing::add_track(p, {.kind = TrackKind::video}, b));
  ASSERT_TRUE(editing::add_track(q, {.kind = TrackKind::video}, c));
  EXPECT_EQ(b.created_ids, c.created_ids);
  // With a start position of 0, rfind can match only at index 0, so this is a prefix test.
  EXPECT_EQ(b.created_ids[0].rfind("trk_", 0), 0u);
}

// A lock stops a removal but not a move. Look tracks refuse a move, yet an unlocked one can be
// removed.
TEST(MoveAndRemoveTrack, ClampedIndexesLocksAndLookTracks) {
  struct Case {
    const char* name;
    std::variant<MoveTrackArgs, RemoveTrackArgs> args;
    const char* result;
    const char* video;
    const char* audio;
    std::size_t look_tracks;
  };
  // A move clamps to the last index, not to the size: with two video tracks, 7 becomes 1 and -3
  // becomes 0. The int64 limits check that the sign is tested before the index is converted to an
  // unsigned type.
  const Case cases[] = {
      {"past the end", MoveTrackArgs{"v1", 7}, "ok", "Camera, Screen", "Mic, Music", 2},
      {"below 0, a locked track", MoveTrackArgs{"v2", -3}, "ok", "Camera, Screen", "Mic, Music", 2},
      {"within audio", MoveTrackArgs{"a2", 0}, "ok", "Screen, Camera", "Music, Mic", 2},
      {"the lowest index", MoveTrackArgs{"v2", std::numeric_limits<std::int64_t>::min()}, "ok", "Camera, Screen",
       "Mic, Music", 2},
      {"the highest index", MoveTrackArgs{"a1", std::numeric_limits<std::int64_t>::max()}, "ok", "Screen, Camera",
       "Music, Mic", 2},
      {"unknown", MoveTrackArgs{"nope", 0}, "Not found: track nope", "Screen, Camera", "Mic, Music", 2},
      {"layout", MoveTrackArgs{"lay", 0},
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
       "Screen, Camera", "Mic, Music", 2},
      {"zoom", MoveTrackArgs{"zm", 0},
       "Invalid edit: \"Zoom\" holds zoom regions, which follow the take's ripple edits; change them with addZoom, "
       "setZoom, removeZoom or zoomToWords",
       "Screen, Camera", "Mic, Music", 2},
      {"remove", RemoveTrackArgs{"a1"}, "ok", "Screen, Camera", "Music", 2},
      {"remove a look track", RemoveTrackArgs{"zm"}, "ok", "Screen, Camera", "Mic, Music", 1},
      {"remove a locked track", RemoveTrackArgs{"v2"}, "Locked: track \"Camera\" is locked", "Screen, Camera",
       "Mic, Music", 2},
      {"remove unknown", RemoveTrackArgs{"nope"}, "Not found: track nope", "Screen, Camera", "Mic, Music", 2},
  };
  for (const Case& c : cases) {
    Project p = marker_containers();
    EditContext context;
    // The two commands take different argument types, so the choice must be made with if
    // constexpr: a plain if would have to compile both calls for each type.
    const auto r = std::visit(
        [&](const auto& args) -> EditResult {
          if constexpr (std::is_same_v<std::decay_t<decltype(args)>, MoveTrackArgs>)
            return editing::move_track(p, args, context);
          else
            return editing::remove_track(p, args, context);
        },
        c.args);
    EXPECT_EQ(outcome(r), c.result) << c.name;
    EXPECT_EQ(names(p.videoTracks), c.video) << c.name;
    EXPECT_EQ(names(p.audioTracks), c.audio) << c.name;
    EXPECT_EQ(p.lookTracks.size(), c.look_tracks) << c.name;
  }
}

// First the refusals, each on its own project, then accepted patches applied in turn to one
// project.
TEST(UpdateTrack, PatchRulesAndDefaults) {
  struct Case {
    const char* track;
    const char* patch;
    const char* result;
  };
  const Case cases[] = {
      {"v1", R"({"name": "Screen 2", "clips": []})", "Invalid edit: track patch can't change \"clips\""},
      {"v1", R"({"kind": "audio", "id": "x"})", "Invalid edit: track patch can't change \"id\""},
      {"v1", R"({"transitions": null})", "Invalid edit: track patch can't change \"transitions\""},
      {"v1", R"([1])", "Invalid edit: track patch must be a JSON object"},
      {"v1", R"({"muted": "yes"})", "Invalid edit: muted: expected a bool"},
      {"nope", R"({})", "Not found: track nope"},
      {"v1", R"({"name": "Scr\u0000een"})", "Invalid edit: track name contains a NUL byte"},
  };
  for (const Case& c : cases) {
    Project p = marker_containers();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(outcome(editing::update_track(p, {c.track, tracks_patch(c.patch)}, context)), c.result) << c.patch;
    // The first case pairs an allowed name with refused clips, so this also shows that the allowed
    // half is not applied.
    EXPECT_EQ(p, before);
  }

  Project p = marker_containers();
  EditContext context;
  // A locked track can be unlocked; a look track is patched where it stands.
  ASSERT_TRUE(editing::update_track(p, {"v2", tracks_patch(R"({"locked": false, "name": "Cam"})")}, context));
  EXPECT_FALSE(p.videoTracks[1].locked);
  EXPECT_EQ(p.videoTracks[1].name, "Cam");
  // The clips are moved out of the old track and into the patched one, so the clip must still be
  // there after the update.
  EXPECT_EQ(p.videoTracks[1].clips.size(), 1u);
  ASSERT_TRUE(editing::update_track(p, {"zm", tracks_patch(R"({"rippleMode": "off"})")}, context));
  EXPECT_EQ(p.lookTracks[1].rippleMode, RippleMode::off);
  EXPECT_EQ(p.lookTracks[1].id, "zm");
  // A ripple mode patched away goes back to the default of the track's (new) name.
  ASSERT_TRUE(editing::update_track(p, {"a2", tracks_patch(R"({"name": "Voice", "rippleMode": null})")}, context));
  // a2 was built with follow, so cut can only come from the reset. The default is taken after the
  // merge, from "Voice" and not from "Music".
  EXPECT_EQ(p.audioTracks[1].rippleMode, RippleMode::cut);
  ASSERT_TRUE(editing::update_track(p, {"a1", tracks_patch(R"({"rippleMode": null})")}, context));
  // a1 was already cut, so the patched track equals the old one and the command returns without
  // writing.
  EXPECT_EQ(p.audioTracks[0].rippleMode, RippleMode::cut);
  ASSERT_TRUE(editing::update_track(p, {"v1", tracks_patch(R"({"name": "Overlay", "rippleMode": null})")}, context));
  // The reverse direction: v1 was cut as "Screen" and gets follow as "Overlay".
  EXPECT_EQ(p.videoTracks[0].rippleMode, RippleMode::follow);
}

TEST(UpdateTrack, LeavesTheClipsAsTheyAre) {
  // Clips a JSON round trip would change: a start off the 48 kHz grid, a gain JSON cannot carry.
  Project p = marker_containers();
  Clip& clip = p.videoTracks[0].clips[0];
  clip.start = Time{1};
  clip.audio = AudioProperties{};
  // NaN also compares unequal to itself, so the check below uses isnan instead of ==.
  clip.audio->gainDB = std::numeric_limits<double>::quiet_NaN();
  p.videoTracks[0].transitions = {transition("tr_1", std::nullopt, "s1")};
  const Track before = p.videoTracks[0];
  EditContext context;
  ASSERT_TRUE(editing::update_track(p, {"v1", tracks_patch(R"({"muted": true})")}, context));
  const Track& after = p.videoTracks[0];
  EXPECT_TRUE(after.muted);
  EXPECT_EQ(after.clips[0].start, Time{1});
  EXPECT_TRUE(std::isnan(after.clips[0].audio->gainDB));
  EXPECT_EQ(after.transitions, before.transitions);
  // A refused patch leaves them in place too.
  ASSERT_FALSE(editing::update_track(p, {"v1", tracks_patch(R"({"solo": 3})")}, context));
  // The bad value is refused while the patch is read back, before the clips and transitions are
  // moved out. Moving them earlier would leave the track empty here.
  EXPECT_EQ(p.videoTracks[0].clips.size(), 1u);
  EXPECT_EQ(p.videoTracks[0].transitions.size(), 1u);
}

TEST(MediaCommands, AddUpdateRemove) {
  Project p = marker_containers();
  // An alternate counts as a use, just like the media a clip plays. The clip names med_b before
  // that item exists, which add_media does not mind.
  p.videoTracks[0].clips[0].alternates = {"med_b"};
  EditContext context;
  const MediaItem b = MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera);
  ASSERT_TRUE(editing::add_media(p, {b}, context));
  EXPECT_EQ(p.media.back(), b);
  // Unlike add_track and add_marker, add_media reports no created ID; the caller supplied it in
  // the item.
  EXPECT_TRUE(context.created_ids.empty());

  struct Case {
    std::variant<AddMediaArgs, UpdateMediaArgs, RemoveMediaArgs> args;
    const char* result;
  };
  // med_a is played by s1 and c1, hence 2 clips; med_b is only an alternate of s1, hence 1. The ID
  // v1 is refused for a media item because a track holds it.
  const Case cases[] = {
      {AddMediaArgs{b}, "Invalid edit: ID med_b is already in use"},
      {AddMediaArgs{MediaItem::with_id("v1", "/x.mov", MediaKind::video, MediaRole::other)},
       "Invalid edit: ID v1 is already in use"},
      {AddMediaArgs{MediaItem::with_id("med_c", "", MediaKind::video, MediaRole::other)},
       "Invalid edit: media needs a path"},
      {UpdateMediaArgs{"med_a", tracks_patch(R"({"path": ""})")}, "Invalid edit: media needs a path"},
      {UpdateMediaArgs{"med_a", tracks_patch(R"({"id": "med_z"})")}, "Invalid edit: media patch can't change \"id\""},
      {UpdateMediaArgs{"med_a", tracks_patch(R"("x")")}, "Invalid edit: media patch must be a JSON object"},
      {UpdateMediaArgs{"med_x", tracks_patch(R"({})")}, "Not found: media med_x"},
      {RemoveMediaArgs{"med_a"}, "Invalid edit: media med_a is used by 2 clip(s); remove them first"},
      {RemoveMediaArgs{"med_b"}, "Invalid edit: media med_b is used by 1 clip(s); remove them first"},
      {RemoveMediaArgs{"med_x"}, "Not found: media med_x"},
  };
  for (const Case& c : cases) {
    Project q = p;
    const auto r = std::visit(
        [&](const auto& args) -> EditResult {
          using A = std::decay_t<decltype(args)>;
          if constexpr (std::is_same_v<A, AddMediaArgs>)
            return editing::add_media(q, args, context);
          else if constexpr (std::is_same_v<A, UpdateMediaArgs>)
            return editing::update_media(q, args, context);
          else
            return editing::remove_media(q, args, context);
        },
        c.args);
    EXPECT_EQ(outcome(r), c.result);
    // Compares with the unedited original, so a command that changed q before refusing would fail
    // here.
    EXPECT_EQ(q, p);
  }

  ASSERT_TRUE(
      editing::update_media(p, {"med_a", tracks_patch(R"({"path": "/media/a2.mov", "role": "screen"})")}, context));
  EXPECT_EQ(p.media[0].path, "/media/a2.mov");
  EXPECT_EQ(p.media[0].role, MediaRole::screen);
  EXPECT_EQ(p.media[0].id, "med_a");
  // Drops the last use of med_b, without which the removal below would be refused as it was in the
  // table.
  p.videoTracks[0].clips[0].alternates.clear();
  ASSERT_TRUE(editing::remove_media(p, {"med_b"}, context));
  EXPECT_EQ(p.media.size(), 1u);
}

TEST(MarkerCommands, TimeOrderAndRefusals) {
  Project p = marker_containers();
  EditContext context;
  // The new marker is appended and then stably sorted by time, so at second 1 it lands behind mk_1
  // and mk_2 but ahead of mk_3.
  ASSERT_TRUE(editing::add_marker(p, {marker("mk_4", 1)}, context));
  EXPECT_EQ(marker_spans(p), "mk_1 1+0, mk_2 1+0, mk_4 1+0, mk_3 5+0") << "after the markers at the same time";
  EXPECT_EQ(context.created_ids, std::vector<std::string>{"mk_4"});

  // mk_3 stood last in the list, so after moving to second 1 it stays behind the other three.
  ASSERT_TRUE(editing::update_marker(p, {"mk_3", tracks_patch(R"({"time": 1, "name": "Late"})")}, context));
  EXPECT_EQ(marker_spans(p), "mk_1 1+0, mk_2 1+0, mk_4 1+0, mk_3 1+0") << "a stable sort keeps the order";
  // An update sorts again: mk_1 leaves the front for second 3 and ends up last.
  ASSERT_TRUE(editing::update_marker(p, {"mk_1", tracks_patch(R"({"time": 3})")}, context));
  EXPECT_EQ(marker_spans(p), "mk_2 1+0, mk_4 1+0, mk_3 1+0, mk_1 3+0");
  ASSERT_TRUE(editing::remove_marker(p, {"mk_4"}, context));
  EXPECT_EQ(marker_spans(p), "mk_2 1+0, mk_3 1+0, mk_1 3+0");

  struct Case {
    std::variant<AddMarkerArgs, UpdateMarkerArgs, RemoveMarkerArgs> args;
    const char* result;
  };
  // A negative duration is refused with the same text as a negative time, and even -0.001 seconds
  // is enough. Updates are checked after the merge, so a patch can't leave a marker that an add
  // would refuse.
  const Case cases[] = {
      {AddMarkerArgs{marker("mk_5", 2, -1)}, "Invalid edit: markers need a time of 0 or later"},
      {AddMarkerArgs{marker("mk_6", -0.5)}, "Invalid edit: markers need a time of 0 or later"},
      {AddMarkerArgs{marker("s1", 2)}, "Invalid edit: ID s1 is already in use"},
      {UpdateMarkerArgs{"mk_1", tracks_patch(R"({"time": -2})")}, "Invalid edit: markers need a time of 0 or later"},
      {UpdateMarkerArgs{"mk_1", tracks_patch(R"({"duration": -0.001})")},
       "Invalid edit: markers need a time of 0 or later"},
      {UpdateMarkerArgs{"mk_1", tracks_patch(R"({"id": "mk_9"})")}, "Invalid edit: marker patch can't change \"id\""},
      {UpdateMarkerArgs{"mk_1", tracks_patch(R"({"time": "soon"})")}, "Invalid edit: time: expected a number"},
      {UpdateMarkerArgs{"mk_9", tracks_patch(R"({})")}, "Not found: marker mk_9"},
      {RemoveMarkerArgs{"mk_9"}, "Not found: marker mk_9"},
  };
  for (const Case& c : cases) {
    Project q = p;
    // A new context for each case, because the outer one already holds mk_4 from the accepted add
    // and could not show that a refusal reports nothing.
    EditContext fresh;
    const auto r = std::visit(
        [&](const auto& args) -> EditResult {
          using A = std::decay_t<decltype(args)>;
          if constexpr (std::is_same_v<A, AddMarkerArgs>)
            return editing::add_marker(q, args, fresh);
          else if constexpr (std::is_same_v<A, UpdateMarkerArgs>)
            return editing::update_marker(q, args, fresh);
          else
            return editing::remove_marker(q, args, fresh);
        },
        c.args);
    EXPECT_EQ(outcome(r), c.result);
    EXPECT_EQ(q, p);
    EXPECT_TRUE(fresh.created_ids.empty());
  }
}

// A role with no standard track of a kind gives nullopt, not an empty name: music has no video
// track and image has no audio track.
TEST(TrackName, StandardTracksByRole) {
  struct Case {
    MediaRole role;
    std::optional<std::string_view> video;
    std::optional<std::string_view> audio;
  };
  const Case cases[] = {
      {MediaRole::camera, "Camera", "Mic"},    {MediaRole::screen, "Screen", "System audio"},
      {MediaRole::broll, "B-roll", "SFX"},     {MediaRole::graphic, "Graphics", "SFX"},
      {MediaRole::sticker, "Graphics", "SFX"}, {MediaRole::music, std::nullopt, "Music"},
      {MediaRole::sfx, std::nullopt, "SFX"},   {MediaRole::image, "B-roll", std::nullopt},
      {MediaRole::other, std::nullopt, "Mic"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editing::track_name(c.role, TrackKind::video), c.video);
    EXPECT_EQ(editing::track_name(c.role, TrackKind::audio), c.audio);
    // Only the video and audio kinds have names by role, so a zoom track has none whatever the
    // role.
    EXPECT_EQ(editing::track_name(c.role, TrackKind::zoom), std::nullopt);
  }
}

}  // namespace
}  // namespace corvelin
