/*
 * Exercises moving, linking, unlinking and patching clips against a small project that link_take()
 * builds anew. Except for expand(), which is called directly, run() applies an argument struct to
 * the project and gives back "ok" or the refusal's text. spans() then prints a track's clips as id
 * and start-end, so expected results read as a timeline. The EditContext collects notes and the
 * ids of clips made during the edit, which are read after the run. Tests that reach into the
 * project by index need Screen first and Camera second among the video tracks, and Mic first among
 * the audio tracks.
 */
#include <gtest/gtest.h>

#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// A camera take (video v1 with its sound m1, linked) at 0-4 s, another camera clip v2 at 8-16 s, a
// B-roll clip and a title on Screen, a layout region and a zoom over the take.
Project link_take() {
  return playable(timeline({
      video("scr", "Screen", RippleMode::cut, {media_clip("s1", 20, 2, "med_b"), text_clip("t1", 40, 1)}),
      video("cam", "Camera", RippleMode::cut, {linked(media_clip("v1", 0, 4), "g1"), media_clip("v2", 8, 8)}),
      audio("mic", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 4), "g1")}),
      layout_track("lay", RippleMode::follow, {region_clip("r1", 0, 2)}),
      zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 1, 2)}),
  }));
}

// The id must exist, since the lookup is dereferenced unchecked. The reference points into the
// project, so the project has to outlive it.
const Track& link_track(const Project& p, std::string_view id) { return *p.track(id); }

// The delta is in seconds. Destination track, linked clips and mode keep their defaults, under
// which clips stay on their own track and linked partners come along.
MoveClipsArgs move(std::vector<std::string> ids, double delta) {
  return MoveClipsArgs{.clipIDs = std::move(ids), .delta = sec(delta)};
}

// A linked group is inserted whole where its first named member stands, in track order: naming m1
// first still yields v1, m1. Repeats are dropped with or without partners. The zoom region z1 is
// in the project, yet it counts as not found here.
TEST(Expand, AddsPartnersOnceInFirstSeenOrder) {
  const Project p = link_take();
  EXPECT_EQ(editing::expand(p, {"m1", "v2", "v1", "m1"}, true).value(), (std::vector<std::string>{"v1", "m1", "v2"}));
  EXPECT_EQ(editing::expand(p, {"m1", "v2", "m1"}, false).value(), (std::vector<std::string>{"m1", "v2"}));
  EXPECT_EQ(editing::expand(p, {"v2", "z1"}, true).error().to_string(), "Not found: clip z1");
}

// Only v1 is named. Its partner m1 shifts by the same 2 s, and so does z1, which lies over the
// take: 1-3 becomes 3-5.
TEST(MoveClips, LinkedClipsMoveTogetherAndCarryTheZoomOverThem) {
  Project p = link_take();
  EditContext context;
  ASSERT_EQ(run(p, move({"v1"}, 2), context), "ok");
  EXPECT_EQ(spans(link_track(p, "cam")), "v1 2-6, v2 8-16");
  EXPECT_EQ(spans(link_track(p, "mic")), "m1 2-6");
  EXPECT_EQ(spans(link_track(p, "zm")), "z1 3-5");
  EXPECT_EQ(spans(link_track(p, "lay")), "r1 0-2") << "layout regions stay";

  // With partners left out, the sound stays at 0-4, but the move doesn't break the link: v1 is
  // still in g1.
  Project alone = link_take();
  MoveClipsArgs args = move({"v1"}, 2);
  args.includeLinked = false;
  ASSERT_EQ(run(alone, args, context), "ok");
  EXPECT_EQ(spans(link_track(alone, "mic")), "m1 0-4");
  EXPECT_EQ(link_track(alone, "cam").clips.front().linkGroup, "g1");
}

// The destination applies to v1 alone. Its partner m1 takes the 1 s shift but remains on Mic, as
// an audio partner has no place on Screen.
TEST(MoveClips, ToAnotherTrackOnlyTheNamedClipsChangeTrack) {
  Project p = link_take();
  EditContext context;
  MoveClipsArgs args = move({"v1"}, 1);
  args.toTrackID = "scr";
  ASSERT_EQ(run(p, args, context), "ok");
  EXPECT_EQ(spans(link_track(p, "scr")), "v1 1-5, s1 20-22, t1 40-41");
  EXPECT_EQ(spans(link_track(p, "cam")), "v2 8-16");
  EXPECT_EQ(spans(link_track(p, "mic")), "m1 1-5");
  EXPECT_EQ(spans(link_track(p, "zm")), "z1 2-4") << "a camera clip on a video track carries its zoom";

  // B-roll footage carries no zoom.
  Project broll = link_take();
  // s1 goes from 20-22 to 2-4, partly over z1 at 1-3, and the zoom still doesn't react.
  MoveClipsArgs b = move({"s1"}, -18);
  ASSERT_EQ(run(broll, b, context), "ok");
  EXPECT_EQ(spans(link_track(broll, "zm")), "z1 1-3");
}

// Each case expects one exact message and a project equal to the one before the call, so a refusal
// can't leave a half-done move behind.
TEST(MoveClips, RefusalsComeBeforeAnyChange) {
  struct Case {
    const char* name;
    MoveClipsArgs args;
    const char* lock;  // a track to lock first, or null
    const char* error;
  };
  // Takes the arguments by value, so the destination is set on a copy and each table row stays
  // independent.
  auto to = [](MoveClipsArgs a, std::string track_id) {
    a.toTrackID = std::move(track_id);
    return a;
  };
  // Some rows depend on small details. v2 starts at 8, so -8.5 would put it at -0.5. In the locked
  // row only v1 is named, yet the lock on its partner's track stops the whole move. t1 has a delta
  // of 0, which shows that the destination's content rule applies even when the time doesn't
  // change.
  const Case cases[] = {
      {"unknown clip", move({"v2", "nope"}, 1), nullptr, "Not found: clip nope"},
      {"layout region", move({"r1"}, 1), nullptr,
       "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {"zoom region", move({"z1"}, 1), nullptr, "Not found: clip z1"},
      {"unknown track", to(move({"v2"}, 1), "trk_none"), nullptr, "Not found: track trk_none"},
      {"layout track", to(move({"v2"}, 1), "lay"), nullptr,
       "Invalid edit: \"Layout\" holds layout regions, which follow the take's ripple edits; change them with "
       "addLayoutRegion, setLayoutRegion, removeLayoutRegion or applyLayoutPreset"},
      {"named clips on two tracks", to(move({"v1", "m1"}, 1), "scr"), nullptr,
       "Invalid edit: to move clips to another track, pick clips from one track"},
      {"no clips for another track", to(move({}, 1), "scr"), nullptr,
       "Invalid edit: to move clips to another track, pick clips from one track"},
      {"before 0", move({"v2"}, -8.5), nullptr, "Invalid edit: clip v2 can't move before 0"},
      {"a partner's track locked", move({"v1"}, 1), "mic", "Locked: track \"Mic\" is locked"},
      {"content the destination can't hold", to(move({"t1"}, 0), "mic"), nullptr,
       "Invalid edit: audio track \"Mic\" can only hold media clips"},
  };
  for (const Case& c : cases) {
    Project p = link_take();
    if (c.lock) p.at_mut(*p.location_of_track(c.lock))->locked = true;
    // Copied after the lock is set, otherwise the comparison below would report the lock itself as
    // a change.
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.error) << c.name;
    EXPECT_EQ(p, before) << c.name;
  }
}

// These refusals depend on where the clips land. v1 moved by 5 covers 5-9 and runs into v2 at 8.
// Moved by 4.001 it ends at 8.001, an overlap of exactly one millisecond, which is already too
// much: only shorter overlaps are closed.
TEST(MoveClips, PutDownRefusals) {
  struct Case {
    const char* name;
    MoveClipsArgs args;
    const char* error;
  };
  // The locked track is empty and the delta is 0, so neither an overlap nor a bad time can be the
  // reason for the refusal.
  MoveClipsArgs to_locked = move({"v2"}, 0);
  to_locked.toTrackID = "lck";
  const Case cases[] = {
      {"lands on the next clip", move({"v1"}, 5),
       "Overlap: \"Camera\" already has a clip between 00:05.000 and 00:09.000"},
      {"lands on a clip a millisecond deep", move({"v1"}, 4.001),
       "Overlap: \"Camera\" already has a clip between 00:04.001 and 00:08.001"},
      {"locked destination", to_locked, "Locked: track \"Locked\" is locked"},
  };
  for (const Case& c : cases) {
    Project p = link_take();
    Track locked = video("lck", "Locked", RippleMode::off);
    locked.locked = true;
    p.videoTracks.push_back(locked);
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.error) << c.name;
  }
}

TEST(MoveClips, PlaceAcceptsTouchingAndSubMillisecondOverlapsAndOverwriteCutsTheWay) {
  {
    // v1 ends at 8, exactly where v2 starts. Touching clips don't overlap, so neither is trimmed.
    Project p = link_take();
    EditContext context;
    ASSERT_EQ(run(p, move({"v1"}, 4), context), "ok");
    EXPECT_EQ(spans(link_track(p, "cam")), "v1 4-8, v2 8-16");
  }
  {
    // v1 now ends at 8.0005, half a millisecond into v2. Instead of refusing, the edit trims v2's
    // head to that point while its end stays at 16.
    Project p = link_take();
    EditContext context;
    ASSERT_EQ(run(p, move({"v1"}, 4.0005), context), "ok");
    const Track& cam = link_track(p, "cam");
    EXPECT_EQ(spans(cam), "v1 4.0005-8.0005, v2 8.0005-16");
    EXPECT_EQ(cam.clips[1].sourceStart, sec(0.0005)) << "the later clip's head moved, its media with it";
  }
  {
    // v1 lands at 10-14 in the middle of v2 at 8-16. The part before it keeps the id v2, and the
    // part after it is a new clip whose id is reported in created_ids.
    Project p = link_take();
    EditContext context = EditContext::seeded(3);
    MoveClipsArgs args = move({"v1"}, 10);
    args.includeLinked = false;
    args.mode = MoveMode::overwrite;
    ASSERT_EQ(run(p, args, context), "ok");
    ASSERT_EQ(context.created_ids.size(), 1u);
    EXPECT_EQ(spans(link_track(p, "cam")), "v2 8-10, v1 10-14, " + context.created_ids[0] + " 14-16");
  }
}

TEST(MoveClips, TransitionsGoWithClipsThatLandTogether) {
  // Three clips meet at 4 and 8, with a fade into v1 and a dissolve at each join. They are rebuilt
  // without a link group, so the sound m1 is cleared as well.
  auto project = [] {
    Project p = link_take();
    Track& cam = p.videoTracks[1];
    cam.clips = {media_clip("v1", 0, 4), media_clip("v2", 4, 4), media_clip("v3", 8, 4)};
    cam.transitions = {transition("t_in", std::nullopt, "v1"), transition("t12", "v1", "v2"),
                       transition("t23", "v2", "v3")};
    p.audioTracks[0].clips.clear();
    return p;
  };
  {
    // v1 and v2 keep their join, now at 24, so t12 survives along with t_in. v3 stays at 8-12,
    // which pulls t23 apart and leaves a note.
    Project p = project();
    EditContext context;
    ASSERT_EQ(run(p, move({"v1", "v2"}, 20), context), "ok");
    EXPECT_EQ(spans(link_track(p, "cam")), "v3 8-12, v1 20-24, v2 24-28");
    std::vector<std::string> ids;
    for (const Transition& t : link_track(p, "cam").transitions) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"t_in", "t12"}));
    EXPECT_EQ(context.notes, std::vector<std::string>{"Removed a dissolve transition: its clips were moved apart."});
  }
  {
    // Moving the middle clip breaks both joins, so only t_in remains.
    Project p = project();
    EditContext context;
    ASSERT_EQ(run(p, move({"v2"}, 20), context), "ok");
    EXPECT_EQ(link_track(p, "cam").transitions.size(), 1u);
    EXPECT_EQ(context.notes, std::vector<std::string>{"Removed a dissolve transition: its clips were moved apart."})
        << "one note for both dissolves";
  }
  {
    // v1 lands at 30-34, in the gap between s1 and t1. On Camera t12 loses its first clip and
    // goes, while t23 still joins v2 and v3.
    Project p = project();
    EditContext context;
    MoveClipsArgs args = move({"v1"}, 30);
    args.toTrackID = "scr";
    ASSERT_EQ(run(p, args, context), "ok");
    ASSERT_EQ(link_track(p, "scr").transitions.size(), 1u);
    EXPECT_EQ(link_track(p, "scr").transitions[0].id, "t_in") << "a fade into the clip goes with it";
    EXPECT_EQ(link_track(p, "cam").transitions.size(), 1u);
  }
}

// v2 is set to start half a millisecond before v1 ends at 4. Even an empty move closes that
// overlap: v2's head goes to 4 and its end stays at 11.9995. An empty list is refused only when a
// destination track is given.
TEST(MoveClips, NothingToMoveStillTidiesTheTracks) {
  Project p = link_take();
  p.videoTracks[1].clips[1].start = sec(3.9995);
  EditContext context;
  ASSERT_EQ(run(p, MoveClipsArgs{}, context), "ok");
  EXPECT_EQ(spans(link_track(p, "cam")), "v1 0-4, v2 4-11.9995");
}

// Naming one clip from g1 and one from g2 is enough to bring in m1 and m2 too, so all four end up
// in one new group. The group's id isn't listed in created_ids.
TEST(Link, GroupsClipsAndWholeGroupsUnderANewGroup) {
  Project p = link_take();
  p.videoTracks[0].clips[0].linkGroup = "g2";
  p.audioTracks[0].clips.push_back(linked(media_clip("m2", 20, 2), "g2"));
  EditContext context = EditContext::seeded(5);
  EXPECT_EQ(run(p, LinkArgs{{"v2"}}, context), "Invalid edit: link needs at least two clips");
  ASSERT_EQ(run(p, LinkArgs{{"v1", "s1"}}, context), "ok");
  const std::optional<std::string> group = p.clip("v1")->linkGroup;
  ASSERT_TRUE(group && group->starts_with("lnk_"));
  for (const char* id : {"v1", "m1", "s1", "m2"}) EXPECT_EQ(p.clip(id)->linkGroup, group) << id;
  EXPECT_TRUE(context.created_ids.empty());
}

// A group needs two clips, so taking v1 out of g1 also clears m1, which wasn't named.
TEST(Unlink, TheLastPartnerLosesTheGroupToo) {
  Project p = link_take();
  EditContext context;
  EXPECT_EQ(run(p, UnlinkArgs{{"v1", "nope"}}, context), "Not found: clip nope");
  // Start from a new take, so the result doesn't depend on what the refused call left in the
  // project.
  p = link_take();
  ASSERT_EQ(run(p, UnlinkArgs{{"v1"}}, context), "ok");
  EXPECT_FALSE(p.clip("v1")->linkGroup);
  EXPECT_FALSE(p.clip("m1")->linkGroup);
}

TEST(UpdateClip, PatchesOneClip) {
  struct Case {
    const char* name;
    const char* clip;
    const char* patch;
    const char* result;  // the Camera track's spans, or the refusal
  };
  // A patch checks less than a move does: v1 at 6-10 overlaps v2 and is accepted, as is a start of
  // -1, while MoveClips refuses both. The id may not appear in a patch even with its present
  // value, and a layout region is refused even when the patch is empty.
  const Case cases[] = {
      {"moves and re-sorts", "v1", R"({"start": 20})", "v2 8-16, v1 20-24"},
      {"neighbours are not looked at", "v1", R"({"start": 6})", "v1 6-10, v2 8-16"},
      {"a start before 0 is left to the project's validation", "v1", R"({"start": -1})", "v1 -1-3, v2 8-16"},
      {"an empty patch", "v1", "{}", "v1 0-4, v2 8-16"},
      {"the id is fixed", "v1", R"({"id": "v1"})", "Invalid edit: clip patch can't change \"id\""},
      {"not an object", "v1", "[]", "Invalid edit: clip patch must be a JSON object"},
      {"a bad value", "v1", R"({"speed": "fast"})", "Invalid edit: speed: expected a number"},
      {"content the track can't hold", "v1", R"({"content": {"media": null, "zoom": {}}})",
       "Invalid edit: a zoom region goes on the Zoom track: addZoom or zoomToWords"},
      {"a layout region", "r1", "{}",
       "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
  };
  for (const Case& c : cases) {
    Project p = link_take();
    EditContext context;
    const std::string r = run(p, UpdateClipArgs{c.clip, json_patch(c.patch)}, context);
    // A successful patch is judged by the Camera track and a refused one by its message, so one
    // table can hold both.
    EXPECT_EQ(r == "ok" ? spans(link_track(p, "cam")) : r, c.result) << c.name;
  }
}

TEST(UpdateClip, LinkGroupNullAndLockedTrack) {
  Project p = link_take();
  EditContext context;
  ASSERT_EQ(run(p, UpdateClipArgs{"m1", json_patch(R"({"linkGroup": null})")}, context), "ok");
  EXPECT_FALSE(p.clip("m1")->linkGroup);
  EXPECT_FALSE(p.clip("v1")->linkGroup) << "a group left with one clip dissolves";

  // The lock is checked before the patch is looked at: "[]" would otherwise be refused for not
  // being an object.
  p.audioTracks[0].locked = true;
  EXPECT_EQ(run(p, UpdateClipArgs{"m1", json_patch("{}")}, context), "Locked: track \"Mic\" is locked");
  EXPECT_EQ(run(p, UpdateClipArgs{"m1", json_patch("[]")}, context), "Locked: track \"Mic\" is locked");
}

}  // namespace
}  // namespace corvelin
