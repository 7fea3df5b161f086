/*
 * Checks how zoom regions follow edits made elsewhere on the timeline: spans that move, a take
 * that changes speed, and which tracks go along. Most cases build a small project with one zoom
 * track, run one carry function on it and compare the regions, written as text such as "z 17-19",
 * with what is expected. The notes in the EditContext are compared too, since a carry reports
 * removed regions and locked tracks there.
 */
#include "core/editing/zoom_carry.h"

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using editing::MovedSpan;

Project with_zooms(std::vector<Clip> zooms, bool locked = false) {
  Track zoom = zoom_track("zm", RippleMode::cut, std::move(zooms));
  zoom.locked = locked;
  return timeline({video("cam", "Camera", RippleMode::cut), std::move(zoom)});
}

// The video track isn't a look track, so the zoom track comes first here. The reference points
// into the given project, which must outlive it.
const Track& zooms_of(const Project& p) { return p.lookTracks.front(); }

bool continues(const Clip& c) { return c.content.as_zoom()->continues; }

// moved(10, 10, 5) is the span 10-20 s going 5 s later; a negative shift goes earlier.
MovedSpan moved(double start, double duration, double shift) {
  return MovedSpan{{sec(start), sec(duration)}, sec(shift)};
}

TEST(CarryZoomsMoving, RegionsOverTheMovedSpanFollowIt) {
  struct Case {
    const char* name;
    std::vector<Clip> zooms;
    std::vector<MovedSpan> moves;
    // "new" stands for the one identifier the carry makes.
    const char* spans;
  };
  // Where a region crosses a span's edge, the part outside keeps the ID, even when it is the tail:
  // z at 18-23 is cut at 20, 20-23 stays as z, and 18-20 lands at 23-25 under a new ID. z at
  // 4.5-5.5 crosses 5, where the spans 2-5 and 5-9 meet, and stays whole because both shift by -1.
  const Case cases[] = {
      {"wholly inside: moves whole with its ID", {zoom_clip("z", 12, 2)}, {moved(10, 10, 5)}, "z 17-19"},
      {"sticking out at the end: the inside part moves as a new region",
       {zoom_clip("z", 18, 5)},
       {moved(10, 10, 5)},
       "z 20-23, new 23-25"},
      {"sticking out at the start", {zoom_clip("z", 8, 4)}, {moved(10, 10, 5)}, "z 8-10, new 15-17"},
      {"touching spans with one shift are one span",
       {zoom_clip("z", 4.5, 1)},
       {moved(5, 4, -1), moved(2, 3, -1)},
       "z 3.5-4.5"},
      {"a shift of 0 moves nothing", {zoom_clip("z", 12, 2)}, {moved(10, 10, 0)}, "z 12-14"},
      {"no moves", {zoom_clip("z", 12, 2)}, {}, "z 12-14"},
      {"what the moved region lands on is cleared",
       {zoom_clip("z", 12, 2), zoom_clip("y", 16, 2)},
       {moved(12, 2, 5)},
       "y 16-17, z 17-19"},
      {"a region outside every span stays", {zoom_clip("z", 30, 2)}, {moved(10, 10, 5)}, "z 30-32"},
  };
  for (const Case& c : cases) {
    Project p = with_zooms(c.zooms);
    EditContext context = EditContext::seeded(7);
    editing::carry_zooms_moving(c.moves, p, context);
    std::string expected = c.spans;
    // An ID made in a case whose text has no "new" makes replace throw, which fails the test. If
    // none is made where "new" is expected, the word stays in the text and the comparison fails.
    if (!context.created_ids.empty()) {
      ASSERT_EQ(context.created_ids.size(), 1u) << c.name;
      expected.replace(expected.find("new"), 3, context.created_ids.front());
    }
    EXPECT_EQ(spans(zooms_of(p)), expected) << c.name;
    EXPECT_TRUE(context.notes.empty()) << c.name;
  }
}

Clip continuing(std::string id, double start, double duration) {
  Clip c = zoom_clip(std::move(id), start, duration);
  ZoomRegion zoom;
  zoom.continues = true;
  c.content = ClipContent::zoom(zoom);
  return c;
}

// z at 8-12 is cut at 10: 8-10 still follows on from a, while 10-12 lands at 15-17 and must start
// afresh. f loses its flag because e, which it touched at 42, is now at 60-62.
TEST(CarryZoomsMoving, PiecesCutFromALaterPointDoNotContinueAndChainsAreRepaired) {
  // "z" continues "a" and keeps its head in place; "d" continues "c", which stays; "f" continued "e",
  // which moves away.
  Project p = with_zooms({zoom_clip("a", 6, 2), continuing("z", 8, 4), zoom_clip("c", 30, 2), continuing("d", 32, 2),
                          zoom_clip("e", 40, 2), continuing("f", 42, 2)});
  EditContext context = EditContext::seeded(7);
  editing::carry_zooms_moving({moved(10, 10, 5), moved(40, 2, 20)}, p, context);
  const Track& out = zooms_of(p);
  ASSERT_EQ(context.created_ids.size(), 1u);
  const std::string piece = context.created_ids.front();
  EXPECT_EQ(spans(out), "a 6-8, z 8-10, " + piece + " 15-17, c 30-32, d 32-34, f 42-44, e 60-62");
  for (const Clip& clip : out.clips) {
    const bool expected = clip.id == "z" || clip.id == "d";
    EXPECT_EQ(continues(clip), expected) << clip.id;
  }
}

// The moved span 30-31 doesn't touch z at 12-14, yet the note is expected; the speed carry below
// differs in this.
TEST(CarryZoomsMoving, ALockedZoomTrackStaysWithANote) {
  Project p = with_zooms({zoom_clip("z", 12, 2)}, true);
  const Project before = p;
  EditContext context;
  editing::carry_zooms_moving({moved(30, 1, 5)}, p, context);
  EXPECT_EQ(p, before);
  EXPECT_EQ(context.notes, std::vector<std::string>{"Locked track \"Zoom\" didn't move with the edit."});
}

TEST(CarryZoomsSpeed, RegionsFollowTheRetimedTake) {
  struct Case {
    const char* name;
    double new_duration;  // of a take at 10-14 s
    bool ripple;
    std::vector<Clip> zooms;
    const char* spans;
    std::vector<std::string> notes;
  };
  // When the take at 10-14 grows to 8 s, a time t inside it goes to 10 + (t - 10) * 2, so 12-13
  // becomes 14-16. With ripple, times after 14 shift by 4. Without it they stay, so 13-15 would
  // become 16-15 and is removed.
  const Case cases[] = {
      {"halved speed, ripple",
       8,
       true,
       {zoom_clip("before", 8, 3), zoom_clip("in", 12, 1), zoom_clip("after", 15, 1)},
       "before 8-12, in 14-16, after 19-20",
       {}},
      {"halved speed without ripple: a region pushed past its end goes, with a note",
       8,
       false,
       {zoom_clip("gone", 13, 2), zoom_clip("stays", 15.5, 0.5)},
       "stays 15.5-16",
       {"Removed zoom gone: the slowed clip now covers it."}},
      {"halved speed without ripple: a region covered by the one before it goes",
       8,
       false,
       {zoom_clip("first", 12, 1), zoom_clip("covered", 14.5, 1.5)},
       "first 14-16",
       {"Removed zoom covered: the slowed clip before it now covers it."}},
      {"halved speed without ripple: a region partly covered starts where the other ends",
       8,
       false,
       {zoom_clip("first", 12, 1), zoom_clip("later", 14.5, 2.5)},
       "first 14-16, later 16-17",
       {}},
      {"doubled speed, ripple", 2, true, {zoom_clip("a", 12, 1), zoom_clip("b", 14, 0.4)}, "a 11-11.5, b 12-12.4", {}},
  };
  for (const Case& c : cases) {
    Project p = with_zooms(c.zooms);
    EditContext context;
    editing::carry_zooms_speed_of(sec(10), sec(4), sec(c.new_duration), c.ripple, p, context);
    EXPECT_EQ(spans(zooms_of(p)), c.spans) << c.name;
    EXPECT_EQ(context.notes, c.notes) << c.name;
  }
}

// The region at 2-3 ends before the take starts at 10, so the lock holds nothing back and no note
// is due; 9.5-10.5 reaches into the take.
TEST(CarryZoomsSpeed, ALockedZoomTrackNotesOnlyWhenReached) {
  for (double zoom_start : {2.0, 9.5}) {
    Project p = with_zooms({zoom_clip("z", zoom_start, 1)}, true);
    const Project before = p;
    EditContext context;
    editing::carry_zooms_speed_of(sec(10), sec(4), sec(8), true, p, context);
    EXPECT_EQ(p, before);
    EXPECT_EQ(context.notes.size(), zoom_start > 9 ? 1u : 0u) << zoom_start;
  }
}

// z2 is carried although its ripple mode is off: the kind of the track decides.
TEST(ZoomTracksCarried, OnlyZoomTracks) {
  Project p = timeline({video("v", "Screen", RippleMode::cut), layout_track("lay", RippleMode::cut),
                        zoom_track("z1", RippleMode::cut), zoom_track("z2", RippleMode::off)});
  EXPECT_EQ(editing::zoom_tracks_carried(p), (IdSet{"z1", "z2"}));
}

}  // namespace
}  // namespace corvelin
