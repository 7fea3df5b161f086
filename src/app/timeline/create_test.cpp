/*
 * Checks where a new zoom or layout region may go, how long it gets, and what the user is told
 * when it has no room or stops early. The first tests call the create functions directly on lanes
 * or a project. The later ones drive a Session as a user would: a press, drag and release, or an
 * add at the playhead, gives back a message, and the edit in it reaches the project when the test
 * commits it. No state passes from one test to the next.
 */
#include "app/timeline/create.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/testing/timeline_session.h"
#include "app/timeline/timeline.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace create_tests {
namespace {

using namespace test_timeline;
using session::Session;
using session::track;

// Screen: s1 and s2 play on through one recording (0-4), s3 follows a cut in it (4-6), s4 is another
// take (6-8), a gap, s5 a take of 0.2 s (10-10.2), then s6 (12-16) under the zoom zr (13-14) and the
// layout region lr (14.5-15). B-roll's b1 is only there to be moved by someone else.
Project regions() {
  // The two numbers are start and length, and at_source sets where in the recording a clip begins.
  // s2 starts at source 2, just where s1 leaves off, so 0-4 plays on unbroken; s3 jumps to source
  // 10 at time 4, which makes the cut.
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut,
            {media_clip("s1", 0, 2), at_source(media_clip("s2", 2, 2), 2), at_source(media_clip("s3", 4, 2), 10),
             media_clip("s4", 6, 2, "med_b"), at_source(media_clip("s5", 10, 0.2), 30),
             at_source(media_clip("s6", 12, 4), 40)}),
      video("v2", "B-roll", RippleMode::follow, {media_clip("b1", 20, 1)}),
      zoom_track("z1", RippleMode::off, {zoom_clip("zr", 13, 1)}),
      layout_track("l1", RippleMode::off, {region_clip("lr", 14.5, 0.5)}),
  });
  // s4 plays med_b, which is what makes it another take, so that item has to be in the media list
  // too.
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera));
  for (MediaItem& item : p.media) {
    item.hasVideo = true;
    item.hasAudio = true;
  }
  return p;
}

// ADD_FAILURE fails the test without ending it, so an unknown name goes on with lane 0 and may
// bring more failures after the first.
std::size_t lane_named(const Lanes& lanes, std::string_view name) {
  for (std::size_t i = 0; i < lanes.lanes.size(); ++i) {
    if (lanes.lanes[i].name == name) return i;
  }
  ADD_FAILURE() << name;
  return 0;
}

TEST(CreateRegions, TheOpenStretchStopsAtCutsTakesGapsAndRegions) {
  Project locked = regions();
  // Index 1 is the layout track, the second of the look tracks in regions(), so the Zoom lane
  // stays open.
  locked.lookTracks[1].locked = true;
  const Lanes lanes = Lanes::read(regions());
  const Lanes locked_lanes = Lanes::read(locked);
  struct Case {
    const char* lane;
    double t;
    Room room;
  };
  // A region bounds a stretch in its own lane alone: at 14.5 the zoom stretch runs from zr's end
  // at 14 to 16, although lr starts at that very time in the Layout lane. 10.1 lies in s5, whose
  // 0.2 s is under the 0.3 s minimum.
  const std::vector<Case> cases = {
      {"Zoom", 1, Space{.lo = 0, .hi = 4, .lo_stop = Stop::Edge, .hi_stop = Stop::Cut}},
      {"Zoom", 5, Space{.lo = 4, .hi = 6, .lo_stop = Stop::Cut, .hi_stop = Stop::OtherTake}},
      {"Zoom", 7, Space{.lo = 6, .hi = 8, .lo_stop = Stop::OtherTake, .hi_stop = Stop::Edge}},
      {"Zoom", 9, NoRoom::NoTake},
      {"Zoom", 10.1, NoRoom::TooShort},
      {"Zoom", 13.5, NoRoom::Occupied},
      {"Zoom", 12.5, Space{.lo = 12, .hi = 13, .lo_stop = Stop::Edge, .hi_stop = Stop::Region}},
      {"Zoom", 14.5, Space{.lo = 14, .hi = 16, .lo_stop = Stop::Region, .hi_stop = Stop::Edge}},
      {"Layout", 13.5, Space{.lo = 12, .hi = 14.5, .lo_stop = Stop::Edge, .hi_stop = Stop::Region}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lane) + " " + std::to_string(c.t));
    EXPECT_EQ(create::space(lanes, lane_named(lanes, c.lane), c.t), c.room);
  }
  // An unlocked lane has room at 1 s, so the lock alone refuses this one. A lane index past the
  // end gives NoTake.
  EXPECT_EQ(create::space(locked_lanes, lane_named(locked_lanes, "Layout"), 1), Room{NoRoom::Locked});
  EXPECT_EQ(create::space(lanes, 99, 1), Room{NoRoom::NoTake});
}

TEST(CreateRegions, RefusalsAndStopsReadForEachKind) {
  EXPECT_EQ(create::refusal_words(NoRoom::NoTake, BlockKind::Zoom, "Zoom"), "No media there: a zoom goes over a take.");
  EXPECT_EQ(create::refusal_words(NoRoom::TooShort, BlockKind::Layout, "Layout"),
            "Too short there: a layout change needs at least 0.3 s free in one take.");
  EXPECT_EQ(create::refusal_words(NoRoom::Occupied, BlockKind::Zoom, "Zoom"),
            "There's already a zoom there. Select it to change it.");
  EXPECT_EQ(create::refusal_words(NoRoom::Locked, BlockKind::Layout, "Layout"), "Layout is locked.");
  // A stretch that ends at a gap or at the take's own end has no sentence, so callers must expect
  // an empty result.
  EXPECT_EQ(create::stop_words(Stop::Edge, BlockKind::Zoom), std::nullopt);
  EXPECT_EQ(create::stop_words(Stop::OtherTake, BlockKind::Layout),
            "Layout changes can't span two takes, so this one stops where the take does.");
  EXPECT_EQ(create::stop_words(Stop::Region, BlockKind::Zoom), "Zooms can't overlap, so this one stops at the next.");
}

TEST(CreateRegions, AddBuildsTheRegionWithTheLooksDefaultLayout) {
  Project p = regions();
  // The last two arguments are start and length, not start and end: this zoom covers 1 to 3 s.
  const auto zoom = create::add(p, BlockKind::Zoom, sec(1), sec(2));
  ASSERT_TRUE(zoom.has_value());
  EXPECT_EQ(zoom->label, "Add Zoom");
  const auto& args = std::get<AddZoomArgs>(zoom->commands.at(0).value);
  EXPECT_EQ(args.range, (TimeRange{sec(1), sec(2)}));
  EXPECT_EQ(args.level, 1.5);
  EXPECT_EQ(args.rampIn, sec(0.6));
  EXPECT_EQ(args.rampOut, sec(0.6));
  EXPECT_FALSE(create::add(p, BlockKind::Take, sec(1), sec(2)).has_value());
  EXPECT_FALSE(create::add(p, BlockKind::Floating, sec(1), sec(2)).has_value());

  // Picks out the two fields that the project's default layout decides, so that the same add can
  // be compared with and without a look.
  const auto layout_kind = [](const Project& project) {
    const auto edit = create::add(project, BlockKind::Layout, sec(1), sec(2));
    const auto& layout = std::get<AddLayoutRegionArgs>(edit->commands.at(0).value);
    return std::pair{layout.kind, layout.preset};
  };
  // Without a look the region falls back to the scene kind and names no preset.
  EXPECT_EQ(layout_kind(p), (std::pair{std::optional(LayoutKind::scene), std::optional<std::string>()}));
  p.look = ProjectLook{};
  // A default that names a preset but no kind makes the region custom, and the preset goes along
  // with it.
  p.look->defaultLayout = LayoutChoice{.preset = "screenOnly", .arrangement = std::nullopt, .kind = std::nullopt};
  EXPECT_EQ(layout_kind(p), (std::pair{std::optional(LayoutKind::custom), std::optional<std::string>("screenOnly")}));
}

TEST(CreateRegions, DrawingStopsAtACutSaysSoAndSelectsWhatItAdded) {
  Session s(regions(), 100, 1600);  // all of it in view
  // Snapping could pull the press or the pointer to a nearby edge, and the exact times below count
  // on it being off.
  s.t.snap = false;
  const Point p = s.at("Zoom", 1);
  // Something is selected beforehand so that the press can be seen to clear it.
  s.t.selection = {"b1"};
  EXPECT_EQ(s.press(p), TimelineMsg{msg::None{}});
  EXPECT_TRUE(s.t.selection.empty());
  // The pointer goes to 5 s, past the cut at 4, so the ghost has to stay behind at 1 to 4.
  s.drag(s.at("Zoom", 5));
  EXPECT_EQ(s.t.cursor(), CursorKind::Crosshair);
  const auto ghost = s.t.create_ghost();
  ASSERT_TRUE(ghost.has_value());
  EXPECT_EQ(*ghost, (Timeline::Ghost{lane_named(*s.t.lanes, "Zoom"), 1, 4,
                                     "Zooms can't cross a cut, so this one stops at it."}));
  EXPECT_NE(s.t.describe().find("ghost Zoom 1.00..4.00"), std::string::npos);
  // The release only hands back a Create message; the zoom exists once that is committed. Its id
  // is known from then on, which is why select_created has to follow the commit.
  const TimelineMsg released = s.release(s.at("Zoom", 5));
  ASSERT_TRUE(std::holds_alternative<msg::Create>(released));
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text, "Zooms can't cross a cut, so this one stops at it.");
  EXPECT_EQ(s.commit(released), "");
  s.t.select_created(s.created);
  ASSERT_EQ(s.t.selection.size(), 1u);
  EXPECT_EQ(s.t.primary, *s.t.selection.begin());
  const Block* added = s.t.lanes->block_of(*s.t.primary);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->start, sec(1));
  EXPECT_EQ(added->start + added->duration, sec(4));
}

TEST(CreateRegions, ShortDrawsAreAtLeastTheShortestRegionAndClicksAddNothing) {
  struct Case {
    const char* name;
    double dx;  // pixels from the press at 2 s, 100 a second
    std::optional<std::pair<double, double>> ghost;
    bool adds;
  };
  // At 100 pixels a second, 10 px is 0.1 s, so the ghost is widened to 0.3 s. Drawn to the right
  // it keeps the press as its start, 2 to 2.3; drawn to the left it starts at the pointer, 1.9,
  // and runs past the press to 2.2.
  const std::vector<Case> cases = {
      {"2 px is a click", 2, std::nullopt, false},
      {"right: from the anchor", 10, std::pair{2.0, 2.3}, true},
      {"left: from the pointer", -10, std::pair{1.9, 2.2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(regions());
    s.t.snap = false;
    const Point p = s.at("Zoom", 2);
    s.press(p);
    s.drag(Point{p.x + c.dx, p.y});
    const auto ghost = s.t.create_ghost();
    EXPECT_EQ(ghost.has_value(), c.ghost.has_value());
    // A missing ghost is already reported above; this keeps the test from reading an empty
    // optional.
    if (ghost && c.ghost) {
      EXPECT_NEAR(ghost->start, c.ghost->first, 1e-9);
      EXPECT_NEAR(ghost->end, c.ghost->second, 1e-9);
    }
    const TimelineMsg released = s.release(Point{p.x + c.dx, p.y});
    EXPECT_EQ(std::holds_alternative<msg::Create>(released), c.adds);
    // Widening to the minimum gives no notice, and the gesture ends on release whether or not a
    // region was added.
    EXPECT_FALSE(s.t.notice.has_value());
    EXPECT_FALSE(s.t.gesture.has_value());
  }
}

TEST(CreateRegions, DrawingOverAGapSaysThereIsNoMedia) {
  Session s(regions(), 100, 1600);  // all of it in view
  // 9 s lies in the gap between s4 and s5.
  const Point p = s.at("Zoom", 9);
  s.press(p);
  s.drag(Point{p.x + 30, p.y});
  EXPECT_FALSE(s.t.create_ghost().has_value());
  EXPECT_EQ(s.release(Point{p.x + 30, p.y}), TimelineMsg{msg::None{}});
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text, "No media there: a zoom goes over a take.");
}

TEST(CreateRegions, AddAtThePlayheadFitsTheStretch) {
  struct Case {
    BlockKind kind;
    double playhead;
    std::optional<std::pair<double, double>> added;
    const char* notice;
  };
  // A zoom takes 1.5 s from the playhead where it can: 1 gives 1 to 2.5. From 3.5 it would end at
  // 5, past the cut at 4, so it moves back to start at 2.5. At 12.5 the stretch 12 to 13 is
  // shorter than 1.5 s, and the zoom fills it.
  const std::vector<Case> cases = {
      {BlockKind::Zoom, 1, std::pair{1.0, 2.5}, ""},
      {BlockKind::Zoom, 3.5, std::pair{2.5, 4.0}, ""},  // 0.5 s before the stretch ends
      {BlockKind::Zoom, 12.5, std::pair{12.0, 13.0}, ""},
      {BlockKind::Layout, 13, std::pair{12.0, 14.5}, ""},  // up to the next layout region
      {BlockKind::Layout, 5, std::pair{4.0, 6.0}, ""},
      {BlockKind::Zoom, 10.1, std::nullopt, "Too short there: a zoom needs at least 0.3 s free in one take."},
      {BlockKind::Zoom, 13.5, std::nullopt, "There's already a zoom there. Select it to change it."},
      {BlockKind::Zoom, 9, std::nullopt, "No take at the playhead: move it over a take to add a zoom."},
      {BlockKind::Take, 1, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.playhead));
    Session s(regions());
    s.t.playhead = c.playhead;
    const TimelineMsg message = s.t.add_at_playhead(c.kind, Instant{});
    EXPECT_EQ(s.t.notice ? s.t.notice->text : "", c.notice);
    // A refused add has nothing to commit, so the case ends once the message is known to be empty.
    if (!c.added) {
      EXPECT_EQ(message, TimelineMsg{msg::None{}});
      continue;
    }
    EXPECT_EQ(s.commit(message), "");
    ASSERT_EQ(s.created.size(), 1u);
    const Block* added = s.t.lanes->block_of(s.created[0]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->start, sec(c.added->first));
    EXPECT_EQ(added->start + added->duration, sec(c.added->second));
  }
}

TEST(CreateRegions, AnEditLandingMidDrawIsRefusedOnCommit) {
  Session s(regions());
  const Point p = s.at("Zoom", 1);
  s.press(p);
  s.drag(Point{p.x + 50, p.y});
  // This moves b1 on another track, well away from the drawing, yet it still takes the project
  // from revision 1 to 2.
  s.agent_edit(EditBatch{
      .label = "Nudge", .author = "agent:test", .commands = {MoveClipsArgs{.clipIDs = {"b1"}, .delta = sec(1)}}});
  ASSERT_TRUE(s.t.create_ghost().has_value());  // drawing carries on
  const TimelineMsg released = s.release(Point{p.x + 60, p.y});
  const auto* made = std::get_if<msg::Create>(&released);
  ASSERT_NE(made, nullptr);
  // The batch keeps the revision from before the other edit, and that is how the commit can tell
  // the region was measured on an older project.
  EXPECT_EQ(made->batch.expectedRevision, std::optional<std::int64_t>(1));
  EXPECT_NE(s.commit(released), "");
  ASSERT_TRUE(s.t.notice.has_value());
  EXPECT_EQ(s.t.notice->text, "The project changed (expected revision 1, now 2). Re-read it and try again.");
  EXPECT_FALSE(s.t.gesture.has_value());
  // The refused zoom leaves nothing behind: zr is still alone on its track.
  EXPECT_EQ(spans(track(s.project(), "z1")), "zr 13-14");
}

}  // namespace
}  // namespace create_tests
}  // namespace corvelin::app::timeline
