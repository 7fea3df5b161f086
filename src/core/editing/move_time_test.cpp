/*
 * Checks moving a stretch of time across tracks that cut, follow or stay out of the edit, together
 * with their transitions, zooms and markers. timeline_to_move() supplies the tracks, moving() the
 * request, and run() applies it and returns "ok" or the refusal. Where clips get cut, expected
 * spans are put together from context.created_ids, so the order in which pieces are made matters.
 */
#include <gtest/gtest.h>

#include "core/dispatch/testing/clip_edit_fixture.h"

namespace corvelin {
namespace {

using namespace clip_edit_fixture;

// Dereferences the lookup unchecked, so the id must exist, and the reference is valid only as long
// as the project.
const Track& time_track(const Project& p, std::string_view id) { return *p.track(id); }

// Screen cuts, with clips meeting at 10 and 12 s; Camera cuts one long clip; B-roll follows; Graphics
// stays off.
Project timeline_to_move() {
  return playable(timeline({
      video("scr", "Screen", RippleMode::cut,
            {media_clip("x", 0, 10), media_clip("y", 10, 2), media_clip("z", 12, 8), media_clip("w", 20, 5)}),
      video("cam", "Camera", RippleMode::cut, {media_clip("long", 0, 30)}),
      video("brl", "B-roll", RippleMode::follow,
            {media_clip("b1", 10.5, 1, "med_b"), media_clip("b2", 14, 2, "med_b")}),
      video("gfx", "Graphics", RippleMode::off, {text_clip("g", 0, 30)}),
  }));
}

// All three values are seconds. The target is a time on the timeline as it stands before the move:
// taking 10-12 to 20 makes it start at 18, because its removal pulls everything behind it 2 s
// earlier.
MoveTimeArgs moving(double start, double duration, double to) {
  return MoveTimeArgs{{sec(start), sec(duration)}, sec(to)};
}

// On Screen, y is taken out and z closes up to 10-18. w first drops to 18, then returns to 20 when
// room is opened for y at 18.
TEST(MoveTime, LaterTheClipsBetweenCloseUp) {
  Project p = timeline_to_move();
  EditContext context = EditContext::seeded(6);
  ASSERT_EQ(run(p, moving(10, 2, 20), context), "ok");
  EXPECT_EQ(spans(time_track(p, "scr")), "x 0-10, z 10-18, y 18-20, w 20-25");
  // Cut at 10 and 12 (pieces 1 and 2), closed up, then cut at the landing point (piece 3).
  ASSERT_EQ(context.created_ids.size(), 3u);
  const auto& ids = context.created_ids;
  EXPECT_EQ(spans(time_track(p, "cam")), "long 0-10, " + ids[1] + " 10-18, " + ids[0] + " 18-20, " + ids[2] + " 20-30");
  EXPECT_EQ(spans(time_track(p, "brl")), "b2 12-14, b1 18.5-19.5")
      << "between the stretch and its target: moves earlier";
  EXPECT_EQ(spans(time_track(p, "gfx")), "g 0-30");
}

// The stretch lands at 4, a shift of -6, so b1 goes from 10.5 to 4.5 and b0 makes room by moving
// from 5 to 7. z ends where it began: it closes up by 2 s, then is pushed back by 2 s.
TEST(MoveTime, EarlierTheClipsBetweenMakeRoom) {
  Project p = timeline_to_move();
  p.videoTracks[2].clips = {media_clip("b0", 5, 2, "med_b"), media_clip("b1", 10.5, 1, "med_b")};
  EditContext context;
  ASSERT_EQ(run(p, moving(10, 2, 4), context), "ok");
  const Track& scr = time_track(p, "scr");
  // x is cut where the stretch lands (the first piece made); the long Camera clip three times after.
  ASSERT_EQ(context.created_ids.size(), 4u);
  EXPECT_EQ(spans(scr), "x 0-4, y 4-6, " + context.created_ids[0] + " 6-12, z 12-20, w 20-25");
  EXPECT_EQ(spans(time_track(p, "brl")), "b1 4.5-5.5, b0 7-9");
}

TEST(MoveTime, NothingToDoAndRefusals) {
  struct Case {
    const char* name;
    MoveTimeArgs args;
    const char* result;
  };
  // Both ends of the stretch count as leaving it in place and succeed, while a target strictly
  // between them is refused.
  const Case cases[] = {
      {"to its own start", moving(10, 2, 10), "ok"},
      {"to its own end", moving(10, 2, 12), "ok"},
      {"empty", moving(10, 0, 20), "Invalid edit: the range is empty"},
      {"negative start", moving(-1, 2, 11.5), "Invalid edit: times can't be before 0"},
      {"negative target", moving(10, 2, -1), "Invalid edit: times can't be before 0"},
      {"inside", moving(10, 2, 11),
       "Invalid edit: 00:11.000 is inside the stretch being moved (00:10.000 to 00:12.000); move it to a time before "
       "or after it"},
  };
  for (const Case& c : cases) {
    Project p = timeline_to_move();
    const Project before = p;
    EditContext context;
    EXPECT_EQ(run(p, c.args, context), c.result) << c.name;
    EXPECT_EQ(p, before) << c.name;
  }
  // The move that changes nothing still leaves a note, which the table above doesn't look at.
  Project p = timeline_to_move();
  EditContext context;
  ASSERT_EQ(run(p, moving(10, 2, 12), context), "ok");
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"Moving 00:10.000 to 00:12.000 to 00:12.000 leaves it where it is."});
}

TEST(MoveTime, AFollowerCrossingTheLandingPointBlocksTheMove) {
  Project p = timeline_to_move();
  // b1 would land at 18.5-19.5. b2 ends at 21, past the landing stretch's end at 20, so it doesn't
  // close up and stays in the way from 19. A following track is never cut to make room.
  p.videoTracks[2].clips = {named(media_clip("b1", 10.5, 1, "med_b"), "Logo"), media_clip("b2", 19, 2, "med_b")};
  EditContext context;
  EXPECT_EQ(run(p, moving(10, 2, 20), context),
            "Overlap: Logo on \"B-roll\" would land on another clip at 00:18.500; move that one first");
}

TEST(MoveTime, LockedTracksSayWhenTheyWereReached) {
  // The edit reaches back to 10, the earlier of the stretch's start and its landing point. A
  // locked clip ending at 9 lies before that and gives no note, while one ending at 11 does.
  // Neither clip moves.
  for (double clip_end : {9.0, 11.0}) {
    Project p = playable(timeline({video("scr", "Screen", RippleMode::cut, {media_clip("x", 0, 30)}),
                                   video("lck", "Locked", RippleMode::cut, {media_clip("l", 0, clip_end)})}));
    p.videoTracks[1].locked = true;
    EditContext context;
    ASSERT_EQ(run(p, moving(10, 2, 20), context), "ok");
    EXPECT_EQ(spans(p.videoTracks[1]), "l 0-" + seconds_of(sec(clip_end)));
    EXPECT_EQ(context.notes.size(), clip_end > 10 ? 1u : 0u) << clip_end;
  }
}

TEST(MoveTime, TransitionsInsideMoveAndOthersGo) {
  Project p = timeline_to_move();
  Track& scr = p.videoTracks[0];
  scr.clips = {media_clip("x", 0, 10), media_clip("y1", 10, 1), media_clip("y2", 11, 1), media_clip("z", 12, 8)};
  // "inside" has both its clips in the stretch and travels with them. "out" joins y2 to z, which
  // stays behind, so it is dropped. "stays" refers only to x. Moved transitions are appended after
  // the remaining ones, hence the expected order.
  scr.transitions = {transition("inside", "y1", "y2"), transition("out", "y2", "z"),
                     transition("stays", "x", std::nullopt)};
  EditContext context;
  ASSERT_EQ(run(p, moving(10, 2, 20), context), "ok");
  std::vector<std::string> ids;
  for (const Transition& t : time_track(p, "scr").transitions) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"stays", "inside"}));
}

TEST(MoveTime, ZoomPiecesCutByTheMoveContinueTheZoom) {
  Project p = timeline_to_move();
  // The zoom at 8-14 is cut at 10 and 12. The piece that keeps the id zz holds the original start,
  // so it alone must not be marked as continuing.
  p.lookTracks.push_back(zoom_track("zm", RippleMode::cut, {zoom_clip("zz", 8, 6)}));
  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(run(p, moving(10, 2, 20), context), "ok");
  const Track& zoom = time_track(p, "zm");
  for (const Clip& c : zoom.clips) EXPECT_EQ(c.content.as_zoom()->continues, c.id != "zz") << c.id;
  EXPECT_EQ(zoom.clips.size(), 3u);
}

TEST(MoveTime, MarkersMoveWithTheStretchOrMakeRoom) {
  Project p = timeline_to_move();
  // Listed out of order to show that the result is sorted. "in" shifts by 8 with the stretch and
  // "between" closes up by 2. "landing" drops to 18, the landing point itself, and is pushed back
  // to 20.
  p.markers = {marker("in", 11), marker("between", 15), marker("landing", 20), marker("before", 5)};
  EditContext context;
  ASSERT_EQ(run(p, moving(10, 2, 20), context), "ok");
  EXPECT_EQ(marker_spans(p), "before 5+0, between 13+0, in 19+0, landing 20+0");
}

}  // namespace
}  // namespace corvelin
