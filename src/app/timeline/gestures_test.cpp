/*
 * Plays pointer input against a Timeline held by a Session over the sample project, and checks the
 * message that comes back, the state kept in the gesture and the tracks after a commit. A typical
 * run presses at a lane and time, drags by pixels, releases, and hands the released message to
 * commit to see that the edit applies. Unless a test passes its own scale, one second is 100 px
 * and the view is 400 px wide. Playhead and tool are written straight into the Timeline before the
 * press, because the press already depends on them.
 */
#include "app/timeline/gestures.h"

#include <chrono>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/testing/timeline_session.h"
#include "app/timeline/timeline.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace gesture_tests {
namespace {

using namespace test_timeline;
using session::Session;
using session::track;

const Instant t0{};

// Screen takes s1 (linked with the Mic's m1), s2 and s3; B-roll clips b1 and b2; an empty B-roll 2, an
// empty locked Overlay, a Music clip and a zoom region.
Project sample(bool overlay_locked = true) {
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut,
            {linked(media_clip("s1", 0, 2), "g1"), media_clip("s2", 2, 2), media_clip("s3", 4, 3)}),
      video("v2", "B-roll", RippleMode::follow, {media_clip("b1", 1, 1), media_clip("b2", 3, 0.5)}),
      video("v3", "B-roll 2", RippleMode::follow),
      video("v4", "Overlay", RippleMode::off),
      audio("a1", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 2), "g1")}),
      audio("a2", "Music", RippleMode::follow, {media_clip("u1", 5, 1)}),
      zoom_track("z1", RippleMode::off, {zoom_clip("zr", 0.5, 1)}),
  });
  // Index 3 is v4, the Overlay, counting only the video tracks.
  p.videoTracks[3].locked = overlay_locked;
  p.media[0].hasVideo = true;
  p.media[0].hasAudio = true;
  return p;
}

Point moved(Point p, double dx, double dy = 0) { return Point{p.x + dx, p.y + dy}; }

// An unselected clip is selected at the press, while a change to one already selected waits for
// the release, since the press may still become a drag of the whole selection. s1 and m1 are
// linked, so either one brings the other along.
TEST(TimelineGestures, ClicksSelectWithTheirLinkedClipsAndCommitNothing) {
  struct Case {
    const char* name;
    std::set<std::string> before;
    const char* clip;
    bool shift;
    std::set<std::string> after_press;
    std::set<std::string> after_release;
  };
  const std::vector<Case> cases = {
      {"unselected, plain", {"b1"}, "s1", false, {"s1", "m1"}, {"s1", "m1"}},
      {"unselected, shift adds the group", {"b1"}, "m1", true, {"b1", "s1", "m1"}, {"b1", "s1", "m1"}},
      {"selected, shift deselects the group", {"b1", "s1", "m1"}, "s1", true, {"b1", "s1", "m1"}, {"b1"}},
      {"one of several groups narrows", {"b1", "s1", "m1"}, "m1", false, {"b1", "s1", "m1"}, {"s1", "m1"}},
      {"the only group keeps", {"s1", "m1"}, "s1", false, {"s1", "m1"}, {"s1", "m1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(sample());
    s.t.selection = c.before;
    // Clips whose name starts with m are on the Mic, the others used here on Screen. s1 and m1
    // both run from 0 to 2 s, so 1.0 lies in the body of either.
    const std::string lane = c.clip[0] == 'm' ? "Mic" : "Screen";
    const Point p = s.at(lane, 1.0);
    EXPECT_EQ(s.press(p, c.shift), TimelineMsg{msg::None{}});
    EXPECT_EQ(s.t.selection, c.after_press);
    EXPECT_EQ(s.t.primary, std::optional<std::string>(c.clip));
    // Three pixels is still a click.
    s.drag(moved(p, 3, -3));
    EXPECT_EQ(s.release(moved(p, 3, -3)), TimelineMsg{msg::None{}});
    EXPECT_EQ(s.t.selection, c.after_release);
    EXPECT_FALSE(s.t.gesture.has_value());
    // Still the revision the session started with, so nothing was committed.
    EXPECT_EQ(s.coordinator.revision(), 1);
  }
}

// The dead zone is 4 px on either axis: 3.9 is still a press, 4 is a drag. The pointer holds b1
// half a second after its start, so 87 px gives 1.5 + 0.87 - 0.5 = 1.87 s, which rounds to the
// frame at 1.866667.
TEST(TimelineGestures, FourPixelsStartTheDragAndTheReleaseCommitsOneBatch) {
  Session s(sample());
  const Point p = s.at("B-roll", 1.5);
  s.press(p);
  s.drag(moved(p, 0, 3.9));
  ASSERT_NE(s.block_drag(), nullptr);
  EXPECT_FALSE(s.block_drag()->moved);
  s.drag(moved(p, 0, 4));  // on its own lane still: no edit
  EXPECT_TRUE(s.block_drag()->moved);
  EXPECT_FALSE(s.block_drag()->edit.has_value());
  EXPECT_EQ(s.block_drag()->preview_lanes, nullptr);

  // 0.87 s later, off every snap target; the preview shows where it goes.
  s.drag(moved(p, 87));
  ASSERT_TRUE(s.block_drag()->edit.has_value());
  ASSERT_NE(s.block_drag()->preview_lanes, nullptr) << s.block_drag()->refusal.value_or("");
  const auto shown = s.block_drag()->preview_lanes;
  const Block* previewed = shown->block_of("b1");
  ASSERT_NE(previewed, nullptr);
  EXPECT_EQ(previewed->start, s.t.rounded(1.87));
  EXPECT_EQ(s.t.cursor(), CursorKind::Grab);
  EXPECT_EQ(shown->lanes.size(), Lanes::read(*s.block_drag()->preview_project).lanes.size());

  // Onto b2: the preview refuses, and the last good preview stays up beside the sentence.
  s.drag(moved(p, 137));
  // 137 px later b1 would run from about 2.37 to 3.37 s and cover the start of b2 at 3.
  EXPECT_EQ(s.block_drag()->refusal.value_or("").substr(0, 8), "Overlap:");
  EXPECT_EQ(s.block_drag()->preview_lanes, shown);
  // Within the same frame the edit is unchanged and nothing is previewed again.
  s.drag(moved(p, 87));
  const auto again = s.block_drag()->preview_lanes;
  EXPECT_FALSE(s.block_drag()->refusal.has_value());
  // 1.875 s rounds to the same frame as 1.87, so the edit is equal and the very same preview
  // object must still be there.
  s.drag(moved(p, 87.5));
  EXPECT_EQ(s.block_drag()->preview_lanes, again);

  const TimelineMsg released = s.release(moved(p, 87));
  const auto* edit = std::get_if<msg::Edit>(&released);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->batch.label, "Move Clip");
  EXPECT_EQ(edit->batch.expectedRevision, std::optional<std::int64_t>(1));
  EXPECT_FALSE(edit->batch.idempotencyKey.has_value());
  EXPECT_EQ(s.commit(released), "");
  EXPECT_EQ(spans(track(s.project(), "v2")), "b1 1.866667-2.866667, b2 3-3.5");
  EXPECT_FALSE(s.t.gesture.has_value());
}

// The refusal stays in the gesture during the drag and becomes a notice only at the release, which
// then returns no edit.
TEST(TimelineGestures, ARefusedDragSaysWhyOnReleaseAndCommitsNothing) {
  Session s(sample());
  const Point p = s.at("B-roll", 1.5);
  s.press(p);
  s.drag(moved(p, 137));
  EXPECT_EQ(s.release(moved(p, 137)), TimelineMsg{msg::None{}});
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text.substr(0, 8), "Overlap:");
  EXPECT_EQ(s.coordinator.revision(), 1);
}

// The target at 3 s is b2's start. The reach is 6 / 64 = 0.09375 s, and x = 184 puts the edge at
// 2.875 + 0.03125 = 2.90625, exactly that far away; one pixel less falls outside.
TEST(TimelineGestures, TrimsSnapWithinSixPixelsAndCommandInvertsSnapping) {
  // At 64 pixels a second every position below is exact. b1 runs 1..2; its end is pressed 2 px inside,
  // so the moving edge sits at x / 64 + 1 / 32.
  struct Case {
    const char* name;
    bool snap;
    bool command;
    double playhead;
    double x;
    bool snapped;
    double to;  // seconds, before frame rounding when not snapped
  };
  // With the playhead at 2.875, x = 186 puts the edge at 2.9375, 4 px from both targets; x = 187
  // is 3 px from b2 and 5 px from the playhead.
  const std::vector<Case> cases = {
      {"exactly 6 px from the take's cut", true, false, 0, 184, true, 3.0},
      {"7 px away rounds to a frame", true, false, 0, 183, false, 2.890625},
      {"a tie goes to the earlier target", true, false, 2.875, 186, true, 2.875},
      {"the nearer target wins", true, false, 2.875, 187, true, 3.0},
      {"Command turns snapping off", true, true, 0, 184, false, 2.90625},
      {"snapping off", false, false, 0, 184, false, 2.90625},
      {"Command turns snapping on", false, true, 0, 184, true, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(sample(), 64);
    s.t.snap = c.snap;
    // Set before the press, which gathers the snap targets once for the whole drag.
    s.t.playhead = c.playhead;
    const double y = s.at("B-roll", 1.5).y;
    s.press({126, y});
    ASSERT_NE(s.block_drag(), nullptr);
    ASSERT_EQ(s.block_drag()->edge, Edge::End);
    s.drag({c.x, y}, c.command);
    const BlockDrag& drag = *s.block_drag();
    EXPECT_EQ(drag.snapped, c.snapped);
    if (c.snapped) {
      EXPECT_EQ(drag.snap_at, c.to);
    }
    ASSERT_TRUE(drag.edit.has_value());
    const auto* trim = std::get_if<TrimArgs>(&drag.edit->commands.front().value);
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->to, c.snapped ? Time::from_seconds(c.to) : s.t.rounded(c.to));
    EXPECT_EQ(s.t.cursor(), CursorKind::Resize);
  }
}

// Pressed 2 px inside the start, the edge sits at x / 64 - 1 / 32, so x = 122 lands right on the
// playhead at 1.875 and would snap. b1 ends at 2 and must keep its shortest length, which holds
// the start at 1.85, away from the target.
TEST(TimelineGestures, ATrimClampedByItsLimitsIsNoLongerSnapped) {
  Session s(sample(), 64);
  s.t.playhead = 1.875;  // past the shortest b1 may become
  const double y = s.at("B-roll", 1.5).y;
  s.press({66, y});
  ASSERT_NE(s.block_drag(), nullptr);
  ASSERT_EQ(s.block_drag()->edge, Edge::Start);
  s.drag({122, y});
  EXPECT_FALSE(s.block_drag()->snapped);
  const auto* trim = std::get_if<TrimArgs>(&s.block_drag()->edit->commands.front().value);
  ASSERT_NE(trim, nullptr);
  EXPECT_EQ(trim->to, sec(2) - shortest_clip);
  EXPECT_EQ(s.commit(s.release({122, y})), "");
  EXPECT_EQ(spans(track(s.project(), "v2")), "b1 1.85-2, b2 3-3.5");
}

// The shared delta is held at -1, where b1 reaches 0. u1 moves by the same second, from 5 to 4, so
// the distance between the two is kept.
TEST(TimelineGestures, AFloatingGroupStopsAtZero) {
  Session s(sample());
  s.t.selection = {"b1", "u1"};
  const Point p = s.at("B-roll", 1.5);
  s.press(p, true);
  ASSERT_EQ(s.block_drag()->moving, (std::vector<std::string>{"b1", "u1"}));
  s.drag(moved(p, -300));  // 3 s earlier would put b1 at -2
  EXPECT_EQ(s.commit(s.release(moved(p, -300))), "");
  EXPECT_EQ(spans(track(s.project(), "v2")), "b1 0-1, b2 3-3.5");
  EXPECT_EQ(spans(track(s.project(), "a2")), "u1 4-5");
}

// The pointer keeps its time of 1.5 s and changes only its lane, so an edit here is purely a
// change of track. Over a lane that can't take the clip nothing is left to change, and the release
// brings no edit.
TEST(TimelineGestures, OneFloatingClipChangesTrackOnlyOverALaneThatTakesIt) {
  struct Case {
    const char* lane;
    bool locked;
    const char* video_after;  // the tracks' clips after the drop
  };
  const std::vector<Case> cases = {
      {"B-roll 2", true, "v2: b2 3-3.5 | v3: b1 1-2"}, {"Overlay", false, "v2: b2 3-3.5 | v4: b1 1-2"},
      {"Overlay", true, "v2: b1 1-2, b2 3-3.5"},  // locked
      {"Music", true, "v2: b1 1-2, b2 3-3.5"},    // audio
      {"Screen", true, "v2: b1 1-2, b2 3-3.5"},   // a take lane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lane) + (c.locked ? " (overlay locked)" : ""));
    Session s(sample(c.locked));
    const Point p = s.at("B-roll", 1.5);
    s.press(p);
    const Point over = s.at(c.lane, 1.5);
    s.drag(over);
    const TimelineMsg released = s.release(over);
    std::string after;
    if (std::holds_alternative<msg::Edit>(released)) {
      EXPECT_EQ(s.commit(released), "");
      for (const char* id : {"v2", "v3", "v4"}) {
        const Track& tr = track(s.project(), id);
        // Empty tracks are skipped, so the expected string names only the tracks that hold clips.
        if (tr.clips.empty()) continue;
        after += (after.empty() ? "" : " | ") + std::string(id) + ": " + spans(tr);
      }
    } else {
      after = "v2: " + spans(track(s.project(), "v2"));
    }
    EXPECT_EQ(after, c.video_after);
  }
}

// s1 runs from 0 to 2 s and is led by its end when dragged later. 170 px puts that end at 3.7,
// nearer to the cut at 4 than to its own end at 2; 40 px puts it at 2.4, where 2 is nearer and the
// move comes to nothing.
TEST(TimelineGestures, TakesMoveToCutPointsWhateverTheSnapSetting) {
  struct Case {
    const char* name;
    double dx;  // pixels at 100 a second
    bool command;
    bool snap;
    std::optional<double> to;  // where the take's range goes; none: no edit
  };
  const std::vector<Case> cases = {
      {"later: the nearest cut from its end", 170, false, true, 4.0},
      {"later with snapping off still goes to a cut", 170, false, false, 4.0},
      {"its own end is nearer: nothing", 40, false, true, std::nullopt},
      {"Command: the frame under its end", 170, true, true, 3.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(sample());
    s.t.snap = c.snap;
    const Point p = s.at("Screen", 1.0);
    s.press(p);
    s.drag(moved(p, c.dx), c.command);
    const BlockDrag& drag = *s.block_drag();
    // A take counts as snapped even when it falls back on its own edge and makes no edit; only
    // Command turns that off.
    EXPECT_EQ(drag.snapped, !c.command);
    if (!c.to) {
      EXPECT_FALSE(drag.edit.has_value());
      continue;
    }
    ASSERT_TRUE(drag.edit.has_value());
    const auto* move = std::get_if<MoveTimeArgs>(&drag.edit->commands.front().value);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->to, s.t.rounded(*c.to));
    EXPECT_EQ(move->range, (TimeRange{sec(0), sec(2)}));
  }
}

// The region starts at 0.5 s. Going back to the press point is measured again, because the drag
// has already left the dead zone, and the unchanged start clears the edit and both previews.
TEST(TimelineGestures, ARegionMovedBackOntoItsStartMakesNoEdit) {
  Session s(sample());
  const Point p = s.at("Zoom", 1.0);
  s.press(p);
  ASSERT_EQ(s.block_drag()->kind, BlockKind::Zoom);
  s.drag(moved(p, 123));
  ASSERT_TRUE(s.block_drag()->edit.has_value());
  EXPECT_EQ(s.block_drag()->edit->label, "Zoom Change");
  EXPECT_NE(s.block_drag()->preview_lanes, nullptr);
  s.drag(p);
  EXPECT_FALSE(s.block_drag()->edit.has_value());
  EXPECT_EQ(s.block_drag()->preview_lanes, nullptr);
  EXPECT_EQ(s.block_drag()->preview_project, nullptr);
  EXPECT_EQ(s.release(p), TimelineMsg{msg::None{}});
}

// A locked lane can still be pressed with the Select tool; the refusal comes with the first drag
// past the dead zone.
TEST(TimelineGestures, ALockedLaneRefusesTheDragAndTheReleaseSaysWhy) {
  Project p = sample();
  p.videoTracks[1].locked = true;
  Session s(std::move(p));
  const Point at = s.at("B-roll", 1.5);
  s.press(at);
  s.drag(moved(at, 50));
  EXPECT_EQ(s.block_drag()->refusal, std::optional<std::string>("B-roll is locked."));
  EXPECT_EQ(s.release(moved(at, 50)), TimelineMsg{msg::None{}});
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text, "B-roll is locked.");
}

// The press is answered on the spot with an edit or a notice, and leaves no gesture to release.
// Snapping is off, so the cut falls on the frame under the pointer; at 2.0 s on Screen that is
// where s1 and s2 meet, which is strictly inside neither.
TEST(TimelineGestures, TheBladeSplitsInsideAClipAndSaysWhyNotElsewhere) {
  Project locked = sample();
  locked.videoTracks[1].locked = true;
  struct Case {
    const char* lane;
    double seconds;
    const char* notice;  // "" when it splits
  };
  const std::vector<Case> cases = {
      {"Screen", 1.0, ""},
      {"Screen", 2.0, "Nothing to split there: that's the clip's edge."},
      {"Zoom", 1.0, "Zoom regions don't split. Trim or delete them."},
      {"B-roll", 1.5, "B-roll is locked."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lane) + " " + std::to_string(c.seconds));
    Session s(locked);
    s.t.tool = Tool::Blade;
    s.t.snap = false;
    s.t.selection = {"b2"};
    const TimelineMsg pressed = s.press(s.at(c.lane, c.seconds));
    EXPECT_EQ(s.t.selection, (std::set<std::string>{"b2"}));
    EXPECT_FALSE(s.t.gesture.has_value());
    if (*c.notice == '\0') {
      EXPECT_EQ(s.commit(pressed), "");
      EXPECT_EQ(spans(track(s.project(), "v1")).substr(0, 8), "s1 0-1, ");
      continue;
    }
    EXPECT_EQ(pressed, TimelineMsg{msg::None{}});
    ASSERT_TRUE(s.t.notice.has_value());
    EXPECT_EQ(s.t.notice->text, c.notice);
  }
}

// No button is down, so only the tool and the pointer decide. 1.98 s is 2 px from the end of s1
// and falls in its edge zone. The Zoom region ends at 1.5 s, so at 3 the lane is free for drawing.
// Under the Blade 1.01 s rounds to the frame at 1.0, where the line goes.
TEST(TimelineGestures, CursorAndBladeLineFollowThePointer) {
  Session s(sample());
  s.t.snap = false;
  EXPECT_EQ(s.t.cursor(), CursorKind::Default);  // no pointer yet
  struct Case {
    Tool tool;
    const char* lane;  // "" for the ruler
    double seconds;
    CursorKind cursor;
    std::optional<double> blade;
  };
  const std::vector<Case> cases = {
      {Tool::Select, "", 1.0, CursorKind::Resize, std::nullopt},
      {Tool::Select, "Screen", 1.0, CursorKind::Default, std::nullopt},
      {Tool::Select, "Screen", 1.98, CursorKind::Resize, std::nullopt},
      {Tool::Select, "Zoom", 3.0, CursorKind::Crosshair, std::nullopt},
      {Tool::Select, "B-roll", 5.0, CursorKind::Default, std::nullopt},
      {Tool::Blade, "Screen", 1.01, CursorKind::Crosshair, 1.0},
      {Tool::Blade, "Zoom", 1.0, CursorKind::Default, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lane) + " " + std::to_string(c.seconds));
    s.t.tool = c.tool;
    s.t.pointer = *c.lane == '\0' ? Point{c.seconds * 100, 20} : s.at(c.lane, c.seconds);
    EXPECT_EQ(s.t.cursor(), c.cursor);
    EXPECT_EQ(s.t.blade_line(), c.blade);
  }
}

// Once a scrub has begun only x counts, so y = 300, off the ruler, goes on scrubbing. x is held to
// the 400 px of the view: -40 gives 0 s and 5000 gives 4 s.
TEST(TimelineGestures, TheRulerScrubsWithinTheView) {
  Session s(sample());
  EXPECT_EQ(s.press({150, 20}), TimelineMsg{msg::Scrub{sec(1.5)}});
  EXPECT_EQ(s.t.cursor(), CursorKind::Resize);
  EXPECT_EQ(s.drag({-40, 300}), TimelineMsg{msg::Scrub{sec(0)}});
  EXPECT_EQ(s.drag({5000, 20}), TimelineMsg{msg::Scrub{sec(4)}});
  EXPECT_EQ(s.release({5000, 20}), TimelineMsg{msg::EndScrub{}});
  EXPECT_EQ(s.release({5000, 20}), TimelineMsg{msg::None{}});  // a release without a press
}

TEST(TimelineGestures, AutoscrollStepsTwelvePixelsNearAnEdgeOfAZoomedView) {
  Project long_one = sample();
  // A clip that runs to 37 s makes the timeline longer than the 4 s in view, so there is room to
  // scroll.
  long_one.videoTracks[0].clips.push_back(media_clip("s4", 7, 30));
  Session s(std::move(long_one));
  const Point p = s.at("B-roll", 1.5);
  s.press(p);
  s.drag({10, p.y});
  EXPECT_FALSE(s.t.autoscroll());  // at the start already
  // 390 lies within 24 px of the right side at 400, and a step of 12 px at 100 a second moves the
  // view by 0.12 s.
  s.drag({390, p.y});
  const auto before = s.block_drag()->edit;
  EXPECT_TRUE(s.t.autoscroll());
  EXPECT_DOUBLE_EQ(s.t.viewport.start(), 0.12);
  EXPECT_NE(s.block_drag()->edit, before);  // re-measured under the scrolled view
  s.drag({200, p.y});
  EXPECT_FALSE(s.t.autoscroll());
  s.t.viewport.zoom.reset();  // fit
  s.drag({390, p.y});
  EXPECT_FALSE(s.t.autoscroll());
}

// Broken press and drag events change nothing, not even the selection. A broken release still ends
// the gesture, at the last good position: 60 px past the press, which puts b1 at 1.6 s.
TEST(TimelineGestures, PointerEventsOffTheNumbersAreIgnored) {
  Session s(sample());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  s.t.selection = {"b1"};
  EXPECT_EQ(s.t.press(false, false, t0, nan, 100), TimelineMsg{msg::None{}});
  EXPECT_EQ(s.t.press(false, false, t0, 100, inf), TimelineMsg{msg::None{}});
  EXPECT_EQ(s.t.selection, (std::set<std::string>{"b1"}));
  const Point p = s.at("B-roll", 1.5);
  s.press(p);
  s.drag(moved(p, 60));
  s.drag({nan, nan});
  const TimelineMsg released = s.t.release(false, false, t0, inf, nan);  // where the pointer last was
  EXPECT_EQ(s.commit(released), "");
  EXPECT_EQ(spans(track(s.project(), "v2")), "b1 1.6-2.6, b2 3-3.5");
  // A second press mid-gesture replaces it.
  s.press(p);
  s.drag(moved(p, 60));
  EXPECT_EQ(s.press({150, 20}), TimelineMsg{msg::Scrub{sec(1.5)}});
  EXPECT_EQ(s.release({150, 20}), TimelineMsg{msg::EndScrub{}});
}

// Sixteen pairs of width and zoom go through the same events. What counts is that no gesture
// outlives its release and that an edit, if one comes out, commits without an error.
TEST(TimelineGestures, OddViewportsAndEventOrdersNeverBreakTheModel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double width : {0.0, -5.0, nan, 400.0}) {
    for (const std::optional<double> zoom :
         {std::optional<double>{}, std::optional<double>(0), std::optional(nan), std::optional(1e12)}) {
      SCOPED_TRACE(std::to_string(width) + (zoom ? " zoom " + std::to_string(*zoom) : " fit"));
      Session s(sample());
      s.t.viewport.width = width;
      s.t.viewport.zoom = zoom;
      const Point p = s.at("B-roll", 1.5);
      EXPECT_EQ(s.release(p), TimelineMsg{msg::None{}});  // without a press
      s.press(p);
      s.drag({p.x + 1e12, p.y});  // ignored
      s.drag({p.x + 50, p.y});
      s.t.autoscroll();
      (void)s.t.cursor();
      (void)s.t.blade_line();
      const TimelineMsg released = s.release({p.x + 50, p.y});
      if (!std::holds_alternative<msg::None>(released)) {
        EXPECT_EQ(s.commit(released), "");
      }
      s.press({p.x, 20});
      s.drag({-1e300, 20});
      // A view without width has nothing under the pointer, and at an absurd zoom the point lies off any
      // screen, so only some of these presses scrub.
      const TimelineMsg ended = s.release({p.x, 20});
      EXPECT_TRUE(std::holds_alternative<msg::EndScrub>(ended) || std::holds_alternative<msg::None>(ended));
      if (width == 400.0 && !zoom) {
        EXPECT_EQ(ended, TimelineMsg{msg::EndScrub{}});
      }
      EXPECT_FALSE(s.t.gesture.has_value());
    }
  }
}

// The other edit moves b2, not the clip in hand, and still ends the drag, whose preview was worked
// out on a project that is no longer current. The later release finds no gesture, so b1 stays at 1
// to 2 s and only b2 moves, from 3 to 4.5.
TEST(TimelineGestures, AnAgentEditMidDragEndsTheDragAndCommitsNothing) {
  Session s(sample());
  const Point p = s.at("B-roll", 1.5);
  s.press(p);
  s.drag(moved(p, 60));
  ASSERT_NE(s.block_drag()->preview_lanes, nullptr);
  s.agent_edit(EditBatch{
      .label = "Nudge", .author = "agent:test", .commands = {MoveClipsArgs{.clipIDs = {"b2"}, .delta = sec(1.5)}}});
  EXPECT_FALSE(s.t.gesture.has_value());
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text, "The timeline changed while you were dragging, so that drag was cancelled.");
  EXPECT_EQ(s.release(moved(p, 60)), TimelineMsg{msg::None{}});
  EXPECT_EQ(spans(track(s.project(), "v2")), "b1 1-2, b2 4.5-5");
}

}  // namespace
}  // namespace gesture_tests
}  // namespace corvelin::app::timeline
