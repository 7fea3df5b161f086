/*
 * Calls the ripple functions beneath the commands directly, both for the whole project and for
 * look tracks alone. Naming one take track carries the edit to the other take tracks, the
 * followers, the look tracks and the markers; naming only following tracks confines it to those.
 * Locked tracks that the edit would have reached stay put and leave a note in the context, while
 * excluded ones stay silently. The expected values come from one shared project, mostly edited at
 * 4 s for 2 s.
 */
#include <gtest/gtest.h>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Screen and Mic carry the take (cut); B-roll follows; Graphics stays off; System audio is a locked
// take track; a Layout track follows and a Zoom track cuts.
Project take_project() {
  // The lock is set before the track goes into the timeline, which receives its own copy.
  Track locked = audio("sys", "System audio", RippleMode::cut, {media_clip("s", 0, 10)});
  locked.locked = true;
  Project p = timeline({
      video("scr", "Screen", RippleMode::cut, {media_clip("a", 0, 10)}),
      video("brl", "B-roll", RippleMode::follow, {media_clip("b", 2, 4), media_clip("b2", 12, 2)}),
      video("gfx", "Graphics", RippleMode::off, {media_clip("g", 0, 20)}),
      audio("mic", "Mic", RippleMode::cut, {media_clip("m", 0, 10)}),
      locked,
      layout_track("lay", RippleMode::follow, {region_clip("r1", 3, 2), region_clip("r2", 5, 1)}),
      zoom_track("zm", RippleMode::cut, {zoom_clip("z", 3, 2)}),
  });
  // The markers cover each position relative to an edit at 4 s: before it, on it, across it (3-7
  // s) and after it.
  p.markers = {marker("m_before", 2), marker("m_at", 4), marker("m_span", 3, 4), marker("m_after", 6)};
  return p;
}

// Dereferences the lookup unchecked, so the id must exist in the project.
const Track& ripple_track(const Project& p, std::string_view id) { return *p.track(id); }

TEST(RippleOpen, TakeTracksCutFollowersMoveAndTheRestStays) {
  // Both passes expect the same clips; keep_at decides only whether m_at, exactly on the point,
  // stays at 4 s or moves to 6 s.
  for (bool keep_at : {false, true}) {
    Project p = take_project();
    EditContext context = EditContext::seeded(1);
    ASSERT_TRUE(editing::ripple_open(p, sec(4), sec(2), IdSet{"scr"}, IdSet{}, keep_at, context));
    EXPECT_TRUE(context.time_opened);
    const Track& screen = ripple_track(p, "scr");
    EXPECT_EQ(spans(screen), "a 0-4, " + screen.clips[1].id + " 6-12");
    // b covers 2-6 s, across the point, and stays whole; b2 starts after it and moves from 12 to
    // 14 s.
    EXPECT_EQ(spans(ripple_track(p, "brl")), "b 2-6, b2 14-16") << "followers move, uncut";
    EXPECT_EQ(spans(ripple_track(p, "gfx")), "g 0-20");
    const Track& mic = ripple_track(p, "mic");
    EXPECT_EQ(spans(mic), "m 0-4, " + mic.clips[1].id + " 6-12") << "an unnamed take track cuts too";
    EXPECT_EQ(spans(ripple_track(p, "sys")), "s 0-10");
    EXPECT_EQ(context.notes, std::vector<std::string>{"Locked track \"System audio\" didn't move with the edit."});
    EXPECT_EQ(spans(ripple_track(p, "lay")), "r1 3-5, r2 7-8");
    const Track& zoom = ripple_track(p, "zm");
    EXPECT_EQ(spans(zoom), "z 3-4, " + zoom.clips[1].id + " 6-7");
    // m_span keeps both its start and its 4 s length even though time opens inside it.
    EXPECT_EQ(marker_spans(p), keep_at ? "m_before 2+0, m_at 4+0, m_span 3+4, m_after 8+0"
                                       : "m_before 2+0, m_at 6+0, m_span 3+4, m_after 8+0");
  }
}

TEST(RippleOpen, NamingOnlyFollowTracksLeavesTheRestOfTheProject) {
  Project p = take_project();
  const Project before = p;
  EditContext context;
  // An unknown id is ignored at this level. Commands that accept track ids must therefore check
  // that they exist before calling.
  ASSERT_TRUE(editing::ripple_open(p, sec(4), sec(2), IdSet{"brl", "trk_unknown"}, IdSet{}, false, context));
  const Track& broll = ripple_track(p, "brl");
  EXPECT_EQ(spans(broll), "b 2-4, " + broll.clips[1].id + " 6-8, b2 14-16") << "a named track is cut";
  // Putting the original B-roll back into a copy must restore the starting project exactly, which
  // proves that no other track, look track or marker moved.
  Project rest = p;
  *rest.at_mut(*rest.location_of_track("brl")) = *before.track("brl");
  EXPECT_EQ(rest, before);
  // The locked take track leaves no note because the edit never extended to the take.
  EXPECT_TRUE(context.notes.empty());
}

TEST(RippleOpen, ExcludedTracksStayEvenWhenNamed) {
  Project p = take_project();
  EditContext context;
  // Mic is both named and excluded, and exclusion wins. Screen is still a named take track, so the
  // Layout track continues to follow.
  ASSERT_TRUE(editing::ripple_open(p, sec(4), sec(2), IdSet{"scr", "mic"}, IdSet{"mic", "zm", "sys"}, false, context));
  EXPECT_EQ(spans(ripple_track(p, "mic")), "m 0-10");
  EXPECT_EQ(spans(ripple_track(p, "zm")), "z 3-5");
  EXPECT_EQ(spans(ripple_track(p, "lay")), "r1 3-5, r2 7-8");
  EXPECT_TRUE(context.notes.empty()) << "an excluded locked track says nothing";
}

TEST(Ripple, LookTracksAreNeverNamedAndNothingBelowALengthHappens) {
  for (bool opening : {true, false}) {
    Project p = take_project();
    const Project before = p;
    EditContext context;
    auto r = opening ? editing::ripple_open(p, sec(4), sec(2), IdSet{"scr", "lay"}, IdSet{}, false, context)
                     : editing::ripple_remove(p, sec(4), sec(2), IdSet{"scr", "lay"}, IdSet{}, false, context);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "Invalid edit: \"Layout\" follows the take's ripple edits but doesn't make one: change a region "
              "with setLayoutRegion, or ripple the take's tracks");
    EXPECT_EQ(p, before);
    // A refused opening must not report that time was opened.
    EXPECT_FALSE(context.time_opened);

    // The length is tested before the names: with a length of 0 even "lay" is accepted. The
    // removal asks for protection at a point where Mic has material, yet a negative length still
    // returns success without a change.
    auto none = opening ? editing::ripple_open(p, sec(4), sec(0), IdSet{"scr", "lay"}, IdSet{}, false, context)
                        : editing::ripple_remove(p, sec(4), sec(-1), IdSet{"scr"}, IdSet{}, true, context);
    EXPECT_TRUE(none);
    EXPECT_EQ(p, before);
  }
}

TEST(RippleRemove, TakeTracksCutFollowersSqueezeMarkersCollapse) {
  Project p = take_project();
  // Covers 4.5-4.7 s, entirely within the removed time, so it must collapse to a marker without
  // length at 4 s.
  p.markers.push_back(marker("m_inside", 4.5, 0.2));
  EditContext context = EditContext::seeded(2);
  ASSERT_TRUE(editing::ripple_remove(p, sec(4), sec(2), IdSet{"scr"}, IdSet{}, false, context));
  EXPECT_FALSE(context.time_opened);
  const Track& screen = ripple_track(p, "scr");
  EXPECT_EQ(spans(screen), "a 0-4, " + screen.clips[1].id + " 4-8");
  // b loses the 4-6 s part of its 2-6 s span and is only shortened; b2 moves from 12 to 10 s.
  EXPECT_EQ(spans(ripple_track(p, "brl")), "b 2-4, b2 10-12");
  EXPECT_EQ(spans(ripple_track(p, "gfx")), "g 0-20");
  EXPECT_EQ(spans(ripple_track(p, "sys")), "s 0-10");
  EXPECT_EQ(spans(ripple_track(p, "lay")), "r1 3-4") << "r2 sat inside the removed time";
  EXPECT_EQ(context.notes,
            (std::vector<std::string>{"Locked track \"System audio\" didn't move with the edit.",
                                      "Removed r2 from Layout: it sat entirely inside the deleted time."}));
  // m_span covered 3-7 s and loses 2 s of its length. The markers come back ordered by time, so
  // m_span now precedes m_at, and those that share 4 s keep their earlier order. An opening leaves
  // the order as it was.
  EXPECT_EQ(marker_spans(p), "m_before 2+0, m_span 3+2, m_at 4+0, m_after 4+0, m_inside 4+0");
}

TEST(RippleRemove, ProtectRefusesToCutTheTakesOtherTracks) {
  struct Case {
    double start;
    double duration;
    bool lock_mic;
    bool refused;
  };
  const Case cases[] = {
      {4, 2, false, true},
      {4, 2, true, true},     // the test comes before the lock is looked at
      {10, 2, false, false},  // the Mic clip only touches the range
  };
  for (const Case& c : cases) {
    Project p = take_project();
    p.audioTracks[0].locked = c.lock_mic;
    EditContext context;
    // The true argument asks for protection: the removal is refused if a take track that isn't
    // named has material in the range.
    auto r = editing::ripple_remove(p, sec(c.start), sec(c.duration), IdSet{"scr"}, IdSet{}, true, context);
    EXPECT_EQ(!r, c.refused) << c.start;
    if (!r) {
      EXPECT_EQ(r.error().to_string(),
                "Invalid edit: \"Mic\" has clips between 00:04.000 and 00:06.000, so closing this gap would cut them");
    }
  }
}

TEST(RippleRemove, LockedTrackWithNothingAfterTheStartSaysNothing) {
  Project p = take_project();
  EditContext context;
  // System audio ends at exactly 10 s, where the removal starts, so the lock held nothing back and
  // no note is due.
  ASSERT_TRUE(editing::ripple_remove(p, sec(10), sec(1), IdSet{"scr"}, IdSet{}, false, context));
  EXPECT_TRUE(context.notes.empty());
}

TEST(LookTrackRipple, FollowCutLockedOffAndExcluded) {
  // Each case: the look track as given, the change, and the spans and note afterwards.
  struct Case {
    const char* name;
    Track track;
    bool opening;
    double at;
    double duration;
    IdSet exclude;
    const char* spans;  // "*" stands for the identifier of the one new piece
    bool continued;     // the new piece continues the zoom before it
    const char* note;
  };
  // Takes the track by value and returns the changed copy, so a table row can lock a freshly built
  // track inline.
  auto locked = [](Track t) {
    t.locked = true;
    return t;
  };
  // In the zoom cut by a removal, 6-12 s loses 8-10 s: 6-8 stays and 10-12 slides to 8-10 as a new
  // piece. Squeezed instead, it becomes 6-10 with no new piece. At an edge nothing is split: a
  // clip ending at the point stays and one starting there moves. The same edge decides the lock
  // note: a clip 8-11 s is reached by an opening at 10 s but not by one at 11 s.
  const Case cases[] = {
      {"layout follows an opening",
       layout_track("l", RippleMode::follow, {region_clip("a", 8, 4), region_clip("b", 12, 1)}),
       true,
       10,
       2,
       {},
       "a 8-12, b 14-15",
       false,
       nullptr},
      {"zoom cut by an opening",
       zoom_track("z", RippleMode::cut, {zoom_clip("a", 8, 4)}),
       true,
       10,
       2,
       {},
       "a 8-10, * 12-14",
       true,
       nullptr},
      {"zoom cut by a removal",
       zoom_track("z", RippleMode::cut, {zoom_clip("a", 6, 6)}),
       false,
       8,
       2,
       {},
       "a 6-8, * 8-10",
       true,
       nullptr},
      {"zoom squeezed by a removal",
       zoom_track("z", RippleMode::follow, {zoom_clip("a", 6, 6), zoom_clip("b", 8.5, 1)}),
       false,
       8,
       2,
       {},
       "a 6-10",
       false,
       "Removed b from Zoom: it sat entirely inside the deleted time."},
      {"edges at the point",
       zoom_track("z", RippleMode::cut, {zoom_clip("a", 8, 2), zoom_clip("b", 10, 1)}),
       true,
       10,
       2,
       {},
       "a 8-10, b 12-13",
       false,
       nullptr},
      {"locked and reached",
       locked(zoom_track("z", RippleMode::cut, {zoom_clip("a", 8, 3), zoom_clip("b", 12, 1)})),
       true,
       10,
       2,
       {},
       "a 8-11, b 12-13",
       false,
       "Locked track \"Zoom\" didn't move with the edit."},
      {"locked, not reached",
       locked(zoom_track("z", RippleMode::cut, {zoom_clip("a", 8, 3)})),
       true,
       11,
       2,
       {},
       "a 8-11",
       false,
       nullptr},
      {"off",
       locked(zoom_track("z", RippleMode::off, {zoom_clip("a", 8, 3)})),
       true,
       10,
       2,
       {},
       "a 8-11",
       false,
       nullptr},
      {"excluded",
       locked(zoom_track("z", RippleMode::cut, {zoom_clip("a", 8, 3)})),
       false,
       9,
       2,
       {"z"},
       "a 8-11",
       false,
       nullptr},
  };
  for (const Case& c : cases) {
    Project p = timeline({c.track});
    EditContext context = EditContext::seeded(4);
    if (c.opening) {
      // The opening function takes the duration before the point, the removing one the point
      // before the duration. Both are times, so swapped arguments would still compile.
      editing::ripple_look_tracks_opening(sec(c.duration), sec(c.at), c.exclude, p, context);
    } else {
      editing::ripple_look_tracks_removing(sec(c.at), sec(c.duration), c.exclude, p, context);
    }
    const Track& t = p.lookTracks[0];
    std::string expected = c.spans;
    if (auto star = expected.find('*'); star != std::string::npos) {
      // A star in the expected text demands exactly one created identifier, which then takes its
      // place.
      ASSERT_EQ(context.created_ids.size(), 1u) << c.name;
      expected.replace(star, 1, context.created_ids[0]);
    }
    EXPECT_EQ(spans(t), expected) << c.name;
    for (const Clip& clip : t.clips) {
      const bool is_new = !context.created_ids.empty() && clip.id == context.created_ids[0];
      // Only the new zoom piece may be marked as continuing. Clips that aren't zooms have no zoom
      // content and count as not continuing.
      EXPECT_EQ(clip.content.as_zoom() && clip.content.as_zoom()->continues, is_new && c.continued) << c.name;
    }
    // A null note means that the context must hold no notes at all.
    EXPECT_EQ(context.notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{}) << c.name;
  }
}

TEST(LookTrackRipple, LayoutPiecesAreNotMarkedAndTransitionsAreRepaired) {
  Track layout = layout_track("l", RippleMode::cut, {region_clip("a", 0, 4), region_clip("b", 4, 4)});
  layout.transitions = {transition("t", "a", "b")};
  Project p = timeline({layout});
  EditContext context;
  // Opens 1 s at 4 s, exactly where a and b meet. Neither region is split, but b moves to 5 s, and
  // the transition between them has to go because its clips are now apart.
  editing::ripple_look_tracks_opening(sec(1), sec(4), {}, p, context);
  EXPECT_EQ(spans(p.lookTracks[0]), "a 0-4, b 5-9");
  EXPECT_TRUE(p.lookTracks[0].transitions.empty());
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"Removed a dissolve transition on Layout: its clips no longer meet."});
}

}  // namespace
}  // namespace corvelin
