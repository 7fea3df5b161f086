/*
 * Exercises the blade, trim, roll, slip and slide commands on small projects derived from one
 * shared take. Commands go through the fixture's run, which gives "ok" or the refusal as text, and
 * the tests then compare track layouts written as "id start-end" strings in seconds. The context
 * passed to run gathers created identifiers and notes across calls, so tests of a batch keep one
 * context while independent scenarios start a new one. Tables of cases rebuild the project for
 * each row, so no row sees another's edits.
 */
#include "core/editing/trim.h"

#include <gtest/gtest.h>

#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// Two linked camera/microphone pieces meeting at 4 s (the second from 2 s into the media), a lone camera clip at
// 10-12 s, a title on an untargeted Graphics track, a B-roll clip that follows, and a marker at 6 s. The media lasts
// 60 s.
Project trim_take() {
  // The numbers given to media_clip are start and length, so v2 at 4 with length 4 spans 4-8. The
  // shared group names g1 and g2 are what make an edit of v1 or v2 reach m1 or m2; v3 has no group
  // and is edited alone.
  Project p = playable(timeline({
      video("cam", "Camera", RippleMode::cut,
            {linked(media_clip("v1", 0, 4), "g1"), linked(media_clip("v2", 4, 4), "g2"), media_clip("v3", 10, 2)}),
      video("gfx", "Graphics", RippleMode::off, {text_clip("t1", 0, 20)}),
      video("brl", "B-roll", RippleMode::follow, {media_clip("b1", 5, 2, "med_b")}),
      audio("mic", "Mic", RippleMode::cut,
            {linked(media_clip("m1", 0, 4), "g1"), linked(media_clip("m2", 4, 4), "g2")}),
  }));
  // Tracks are reached by position here and in the tests: video 0, 1 and 2 are cam, gfx and brl,
  // and audio 0 is mic. Reordering the list above would silently redirect these settings.
  p.videoTracks[1].targeted = false;
  p.media[0].duration = sec(60);
  // Two seconds of media before v2 and m2 leave room to move their heads earlier: a roll by -1.5 s
  // needs sourceStart to go from 2 s to 0.5 s.
  p.videoTracks[0].clips[1].sourceStart = p.audioTracks[0].clips[1].sourceStart = sec(2);
  p.markers = {marker("mk", 6)};
  return p;
}

// The lookup is dereferenced unchecked, so the id must exist in the project, and the result refers
// into p.
const Track& trim_track(const Project& p, std::string_view id) { return *p.track(id); }

// Leaving tracks unset lets targeting choose what is cut; naming them overrides it.
BladeArgs blade_tracks(double at, std::optional<std::vector<std::string>> tracks = {}) {
  return BladeArgs{.at = sec(at), .trackIDs = std::move(tracks)};
}
BladeArgs blade_clips(double at, std::vector<std::string> clips) { return BladeArgs{.at = sec(at), .clipIDs = clips}; }

TEST(Blade, CutsTargetedTracksAndThePartnersOfWhatItCuts) {
  Project p = trim_take();
  p.videoTracks[2].targeted = false;
  EditContext context = EditContext::seeded(2);
  ASSERT_EQ(run(p, blade_tracks(2), context), "ok");
  // One new piece for each clip cut: the left part keeps the old identifier and the right part
  // gets the new one, the camera's listed before its partner's.
  ASSERT_EQ(context.created_ids.size(), 2u);
  const std::string& vp = context.created_ids[0];
  const std::string& mp = context.created_ids[1];
  EXPECT_EQ(spans(trim_track(p, "cam")), "v1 0-2, " + vp + " 2-4, v2 4-8, v3 10-12");
  EXPECT_EQ(spans(trim_track(p, "mic")), "m1 0-2, " + mp + " 2-4, m2 4-8");
  // t1 covers 2 s, so only its track being untargeted spares it.
  EXPECT_EQ(spans(trim_track(p, "gfx")), "t1 0-20") << "not targeted";
  // The two right-hand pieces are linked to each other in a group other than g1, the one their
  // clips had before the cut.
  EXPECT_EQ(p.clip(vp)->linkGroup, p.clip(mp)->linkGroup);
  EXPECT_NE(p.clip(vp)->linkGroup, std::optional<std::string>("g1"));
  EXPECT_TRUE(context.notes.empty());
}

TEST(Blade, LockedTracksAndNothingToCut) {
  Project p = trim_take();
  // A locked partner doesn't refuse a blade as it does a trim or a roll: the camera is still cut
  // and a note tells what was left.
  p.audioTracks[0].locked = true;
  EditContext context;
  ASSERT_EQ(run(p, blade_tracks(2), context), "ok");
  // Only the first seven characters, "v1 0-2,", are compared, because the new piece's identifier
  // follows them.
  EXPECT_EQ(spans(trim_track(p, "cam")).substr(0, 7), "v1 0-2,");
  EXPECT_EQ(spans(trim_track(p, "mic")), "m1 0-4, m2 4-8");
  EXPECT_EQ(context.notes, std::vector<std::string>{"Didn't cut \"Mic\": the track is locked."});

  Project q = trim_take();
  // A second context keeps the note about Mic out of the comparison below.
  EditContext at_edge;
  ASSERT_EQ(run(q, blade_tracks(4), at_edge), "ok") << "v2 starts there: taken, but not cut";
  EXPECT_EQ(at_edge.notes, std::vector<std::string>{"Nothing to cut at 00:04.000."});
}

TEST(Blade, NamedTracksWhateverTheirTarget) {
  Project p = trim_take();
  EditContext context;
  ASSERT_EQ(run(p, blade_tracks(5, std::vector<std::string>{"gfx"}), context), "ok");
  EXPECT_EQ(spans(trim_track(p, "gfx")), "t1 0-5, " + context.created_ids.at(0) + " 5-20");
  EXPECT_EQ(spans(trim_track(p, "cam")), "v1 0-4, v2 4-8, v3 10-12");
  // One unknown name refuses the command even though gfx exists.
  EXPECT_EQ(run(p, blade_tracks(5, std::vector<std::string>{"gfx", "nope"}), context), "Not found: track nope");
}

TEST(Blade, ByClipFollowsThePiecesCutEarlierInTheBatch) {
  Project p = trim_take();
  // The same context has to serve every call here: it is what ties v1 to the pieces cut from it,
  // so a new one would lose the trail after the first cut.
  EditContext context = EditContext::seeded(4);
  ASSERT_EQ(run(p, blade_clips(1, {"v1"}), context), "ok");
  // Copied rather than bound by reference, since the next blade adds to created_ids and may
  // reallocate it.
  const std::string first = context.created_ids.at(0);
  ASSERT_EQ(run(p, blade_clips(3, {"v1"}), context), "ok") << "the piece 1-4 s is cut";
  ASSERT_EQ(context.created_ids.size(), 4u) << "and each time the sound with it";
  // Each blade adds the camera piece and then the microphone piece, so index 2 is the camera piece
  // of the second cut.
  const std::string second = context.created_ids.at(2);
  EXPECT_EQ(spans(trim_track(p, "cam")), "v1 0-1, " + first + " 1-3, " + second + " 3-4, v2 4-8, v3 10-12");
  // At 3.5 s neither v1 (0-1) nor the first piece (1-3) reaches, so the lookup gives the last
  // piece, 3-4.
  EXPECT_EQ(editing::piece("v1", sec(3.5), p, context).value(), second);

  ASSERT_EQ(run(p, blade_clips(3, {"v1"}), context), "ok") << "the cut is there already";
  EXPECT_EQ(context.notes, std::vector<std::string>{"Nothing to cut at 00:03.000."});

  // v2 does contain 6 s, but v1 and its pieces end at 4 s, and one clip out of reach refuses the
  // command. The message lists each piece's span.
  EXPECT_EQ(run(p, blade_clips(6, {"v2", "v1"}), context),
            "Invalid edit: clip v1 and the pieces cut from it in this batch run from 00:00.000 to 00:01.000, 00:01.000 "
            "to 00:03.000, 00:03.000 to 00:04.000, so there's nothing of it at 00:06.000 to cut. Blade by trackIDs, or "
            "name the clip that's there");
  EXPECT_EQ(
      run(p, blade_clips(20, {"v3"}), context),
      "Invalid edit: clip v3 runs from 00:10.000 to 00:12.000, so there's nothing of it at 00:20.000 to cut. Blade "
      "by trackIDs, or name the clip that's there");
  EXPECT_EQ(run(p, blade_clips(1, {"nope"}), context), "Not found: clip nope");
}

// The position given is where the edge should land on the timeline, not an amount to move it by.
TrimArgs trimming(std::string id, ClipEdge edge, double to, bool ripple = false) {
  return TrimArgs{.clipID = std::move(id), .edge = edge, .to = sec(to), .ripple = ripple};
}

TEST(Trim, EdgesOfTheClipAndItsPartners) {
  // For a refusal, camera holds the message and the remaining strings are left empty and unread.
  struct Case {
    const char* name;
    TrimArgs args;
    const char* camera;  // spans of Camera, or the refusal
    const char* mic;
    const char* broll;
    const char* markers;
  };
  // With ripple, what lies after the edge moves by the change in length. Moving v1's end from 4 to
  // 5 pushes v2 to 5-9, b1 to 6-8 and the marker to 7, while pulling v2's end from 8 to 7 leaves
  // b1 and the marker alone because they sit before 8. A rippled start trim keeps the clip's
  // place: v2 with its start taken to 3 runs 4-9, not 3-8. The media refusal comes from v3 running
  // 10-70.1, which needs 60.1 s of a 60 s file.
  const Case cases[] = {
      {"end shorter", trimming("v1", ClipEdge::end, 3), "v1 0-3, v2 4-8, v3 10-12", "m1 0-3, m2 4-8", "b1 5-7",
       "mk 6+0"},
      {"end to where it is", trimming("v1", ClipEdge::end, 4), "v1 0-4, v2 4-8, v3 10-12", "m1 0-4, m2 4-8", "b1 5-7",
       "mk 6+0"},
      {"start later", trimming("v2", ClipEdge::start, 5), "v1 0-4, v2 5-8, v3 10-12", "m1 0-4, m2 5-8", "b1 5-7",
       "mk 6+0"},
      {"end later, rippling", trimming("v1", ClipEdge::end, 5, true), "v1 0-5, v2 5-9, v3 11-13", "m1 0-5, m2 5-9",
       "b1 6-8", "mk 7+0"},
      {"end earlier, rippling", trimming("v2", ClipEdge::end, 7, true), "v1 0-4, v2 4-7, v3 9-11", "m1 0-4, m2 4-7",
       "b1 5-7", "mk 6+0"},
      {"start later, rippling", trimming("v2", ClipEdge::start, 5, true), "v1 0-4, v2 4-7, v3 9-11", "m1 0-4, m2 4-7",
       "b1 4-6", "mk 5+0"},
      {"start earlier, rippling", trimming("v2", ClipEdge::start, 3, true), "v1 0-4, v2 4-9, v3 11-13",
       "m1 0-4, m2 4-9", "b1 6-8", "mk 7+0"},
      {"into the next clip", trimming("v1", ClipEdge::end, 5),
       "Overlap: trimming clip v1 would run into the next clip on \"Camera\"", "", "", ""},
      {"before 0", trimming("v1", ClipEdge::start, -1), "Invalid edit: clip v1 can't start before 0", "", "", ""},
      {"no duration left", trimming("v3", ClipEdge::end, 10),
       "Invalid edit: that trim would leave clip v3 with no duration", "", "", ""},
      {"past the media's end", trimming("v3", ClipEdge::end, 70.1),
       "Invalid edit: clip v3 needs media up to 01:00.100 but the file is 01:00.000 long. Set holdEdges on it to hold "
       "its last frame past the end, or trim it",
       "", "", ""},
      {"a layout region", trimming("r1", ClipEdge::end, 1),
       "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion", "", "", ""},
  };
  for (const Case& c : cases) {
    Project p = trim_take();
    // The region has to exist for the last case to be refused for its kind and not as an unknown
    // clip.
    p.lookTracks.push_back(layout_track("lay", RippleMode::off, {region_clip("r1", 0, 1)}));
    EditContext context;
    const std::string r = run(p, c.args, context);
    if (r != "ok") {
      EXPECT_EQ(r, c.camera) << c.name;
      continue;
    }
    EXPECT_EQ(spans(trim_track(p, "cam")), c.camera) << c.name;
    EXPECT_EQ(spans(trim_track(p, "mic")), c.mic) << c.name;
    EXPECT_EQ(spans(trim_track(p, "brl")), c.broll) << c.name;
    EXPECT_EQ(marker_spans(p), c.markers) << c.name;
  }
}

TEST(Trim, TheHeadTrimmedWithRippleShowsLaterMedia) {
  Project p = trim_take();
  EditContext context;
  ASSERT_EQ(run(p, trimming("v2", ClipEdge::start, 5, true), context), "ok");
  // A tail trim to 7 s also leaves v2 at 4-7, so the spans can't tell the two apart. The source
  // start can: dropping the first second takes it from 2 s to 3 s.
  EXPECT_EQ(p.clip("v2")->sourceStart, sec(3));
  EXPECT_EQ(p.clip("m2")->sourceStart, sec(3));
}

TEST(Trim, LocksAndLinkedClips) {
  Project p = trim_take();
  p.audioTracks[0].locked = true;
  EditContext context;
  // v1 already ends at 4 s, so the command succeeds before the lock on its partner's track
  // matters.
  EXPECT_EQ(run(p, trimming("v1", ClipEdge::end, 4), context), "ok") << "nothing to do, nothing checked";
  EXPECT_EQ(run(p, trimming("v1", ClipEdge::end, 3), context), "Locked: track \"Mic\" is locked");

  Project q = trim_take();
  TrimArgs alone = trimming("v1", ClipEdge::end, 3);
  // Leaving partners out is how one side of a linked pair is trimmed alone.
  alone.includeLinked = false;
  ASSERT_EQ(run(q, alone, context), "ok");
  EXPECT_EQ(spans(trim_track(q, "mic")), "m1 0-4, m2 4-8");
}

TEST(Roll, MovesTheCutOnTheTrackAndOfThePartners) {
  struct Case {
    const char* name;
    RollArgs args;
    const char* result;  // Camera's spans, then Mic's, or the refusal
  };
  // The time is an offset for the cut at 4 s, so -1.5 puts it at 2.5. Both clips are 4 s long, so
  // 4 s either way leaves one with exactly nothing, which is already refused.
  const Case cases[] = {
      {"later", RollArgs{"v1", "v2", sec(1)}, "v1 0-5, v2 5-8, v3 10-12 / m1 0-5, m2 5-8"},
      {"earlier", RollArgs{"v1", "v2", sec(-1.5)}, "v1 0-2.5, v2 2.5-8, v3 10-12 / m1 0-2.5, m2 2.5-8"},
      {"by nothing", RollArgs{"v1", "v2", Time{0}}, "v1 0-4, v2 4-8, v3 10-12 / m1 0-4, m2 4-8"},
      {"other tracks", RollArgs{"v1", "m2", sec(1)}, "Invalid edit: clips v1 and m2 aren't on the same track"},
      {"not meeting", RollArgs{"v1", "v3", sec(1)}, "Invalid edit: clips v1 and v3 don't meet"},
      {"swallowing the right clip", RollArgs{"v1", "v2", sec(4)},
       "Invalid edit: rolling by 00:04.000 would leave a clip with no duration"},
      {"swallowing the left clip", RollArgs{"v1", "v2", sec(-4)},
       "Invalid edit: rolling by -00:04.000 would leave a clip with no duration"},
      {"unknown clip", RollArgs{"nope", "v2", sec(1)}, "Not found: clip nope"},
  };
  for (const Case& c : cases) {
    Project p = trim_take();
    EditContext context;
    const std::string r = run(p, c.args, context);
    EXPECT_EQ(r == "ok" ? spans(trim_track(p, "cam")) + " / " + spans(trim_track(p, "mic")) : r, c.result) << c.name;
  }
  Project p = trim_take();
  EditContext context;
  ASSERT_EQ(run(p, RollArgs{"v1", "v2", sec(1)}, context), "ok");
  EXPECT_EQ(p.clip("v2")->sourceStart, sec(3)) << "the right clip's head moves with its media";
}

TEST(Roll, ALockedPartnerTrackRefuses) {
  Project p = trim_take();
  p.audioTracks[0].locked = true;
  EditContext context;
  // The partners' cut must move as well, so a lock on their track refuses the roll as a whole.
  EXPECT_EQ(run(p, RollArgs{"v1", "v2", sec(1)}, context), "Locked: track \"Mic\" is locked");
}

TEST(Slip, ShowsOtherMediaInTheSamePlace) {
  Project p = trim_take();
  EditContext context;
  EXPECT_EQ(run(p, SlipArgs{"nope", Time{0}}, context), "ok") << "nothing to do, nothing looked up";
  EXPECT_EQ(run(p, SlipArgs{"nope", sec(1)}, context), "Not found: clip nope");
  ASSERT_EQ(run(p, SlipArgs{"v2", sec(1.5)}, context), "ok");
  // A positive slip adds to the source start, 2 s + 1.5 s, while the place on the timeline stays
  // at 4 s.
  EXPECT_EQ(p.clip("v2")->sourceStart, sec(3.5));
  EXPECT_EQ(p.clip("m2")->sourceStart, sec(3.5));
  EXPECT_EQ(p.clip("v2")->start, sec(4));
  EXPECT_EQ(
      run(p, SlipArgs{"v1", sec(-1)}, context),
      "Invalid edit: clip v1 would start 00:01.000 before the beginning of its media. Set holdEdges on it to hold "
      "its first frame there, or trim it");

  // Both need the flag: the slip takes m1 along with v1, and both start at the head of their
  // media.
  p.videoTracks[0].clips[0].holdEdges = true;
  p.audioTracks[0].clips[0].holdEdges = true;
  EXPECT_EQ(run(p, SlipArgs{"v1", sec(-1)}, context), "ok");
}

TEST(Slide, NeighboursGiveAndTakeTheTime) {
  auto project = [] {
    Project p = trim_take();
    Track& cam = p.videoTracks[0];
    // These clips have no link group, so only Camera takes part. a, b and c meet end to end, while
    // d and e stand apart with 1.5 s between them.
    cam.clips = {media_clip("a", 0, 4), media_clip("b", 4, 4), media_clip("c", 8, 4), media_clip("d", 20, 2),
                 media_clip("e", 23.5, 1)};
    // Gives c media to reveal when b slides earlier and c has to start sooner.
    cam.clips[2].sourceStart = sec(2);
    return p;
  };
  struct Case {
    const char* name;
    SlideArgs args;
    const char* result;
  };
  // Sliding b by 1 s lengthens a to 5 and starts c at 9, keeping the outer ends at 0 and 12. d
  // touches nothing, so it just moves: by 1 s it ends at 23, short of e at 23.5, but by 2 s it
  // would end at 24 and overlap it.
  const Case cases[] = {
      {"later", SlideArgs{"b", sec(1)}, "a 0-5, b 5-9, c 9-12, d 20-22, e 23.5-24.5"},
      {"earlier", SlideArgs{"b", sec(-1)}, "a 0-3, b 3-7, c 7-12, d 20-22, e 23.5-24.5"},
      {"no neighbours", SlideArgs{"d", sec(1)}, "a 0-4, b 4-8, c 8-12, d 21-23, e 23.5-24.5"},
      {"before 0", SlideArgs{"b", sec(-5)}, "Invalid edit: clip b can't slide before 0"},
      {"swallowing the clip before", SlideArgs{"b", sec(-4)},
       "Invalid edit: sliding b by -00:04.000 would swallow the clip before it"},
      {"swallowing the clip after", SlideArgs{"b", sec(4)},
       "Invalid edit: sliding b by 00:04.000 would swallow the clip after it"},
      {"into another clip", SlideArgs{"d", sec(2)},
       "Overlap: sliding clip d by 00:02.000 runs into another clip on \"Camera\""},
  };
  for (const Case& c : cases) {
    Project p = project();
    EditContext context;
    const std::string r = run(p, c.args, context);
    EXPECT_EQ(r == "ok" ? spans(trim_track(p, "cam")) : r, c.result) << c.name;
  }
  Project p = project();
  EditContext context;
  ASSERT_EQ(run(p, SlideArgs{"b", sec(1)}, context), "ok");
  EXPECT_EQ(p.clip("b")->sourceStart, Time{0}) << "the slid clip keeps its media";
  // c gives up its first second to b, so its source start goes from 2 s to 3 s.
  EXPECT_EQ(p.clip("c")->sourceStart, sec(3));
}

TEST(Slide, PartnersSlideToo) {
  Project p = trim_take();
  EditContext context;
  ASSERT_EQ(run(p, SlideArgs{"v2", sec(1)}, context), "ok");
  // v3 doesn't meet v2, so it isn't trimmed; the gap before it shrinks from 2 s to 1 s.
  EXPECT_EQ(spans(trim_track(p, "cam")), "v1 0-5, v2 5-9, v3 10-12");
  EXPECT_EQ(spans(trim_track(p, "mic")), "m1 0-5, m2 5-9");
}

}  // namespace
}  // namespace corvelin
