#include "app/timeline/timeline.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/quoted.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/review/review_log.h"

namespace corvelin::app::timeline {
namespace {

using namespace test_timeline;
using namespace std::chrono_literals;

const Instant t0{};

std::shared_ptr<const Project> snapshot_of(std::vector<Track> tracks) {
  return std::make_shared<const Project>(test_timeline::timeline(std::move(tracks)));
}

// Screen and Mic takes, a B-roll clip linked to nothing and a zoom region.
std::shared_ptr<const Project> sample() {
  return snapshot_of({
      video("v1", "Screen", RippleMode::cut,
            {linked(media_clip("s1", 0, 2), "g1"), media_clip("s2", 2, 2), media_clip("s3", 4, 3)}),
      video("v2", "B-roll", RippleMode::follow, {media_clip("b1", 1, 1)}),
      audio("a1", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 2), "g1")}),
      zoom_track("z1", RippleMode::off, {zoom_clip("zr", 0.5, 1)}),
  });
}

Timeline sized(std::shared_ptr<const Project> project, std::int64_t revision = 7) {
  Timeline t(std::move(project), revision);
  t.viewport.width = 1000;
  t.viewport.height = 200;
  return t;
}

TEST(Timeline, ANewTimelineReadsTheProjectAndDescribesItself) {
  const Timeline empty;
  EXPECT_EQ(empty.describe(),
            "revision 0 tool Select snap true ripple true selected 0 playhead 0.00 zoom 1.0pt/s from 0.00 scroll 0/138 "
            "review 0 notice \"\" |  | primary none ghost none empty [Layout,Zoom]");

  Timeline t = sized(sample());
  t.tool = Tool::Blade;
  t.snap = false;
  t.playhead = 1.234;
  t.selection = {"s2", "b1"};
  t.primary = "s2";
  t.viewport.scroll = 30;
  t.say("Can't \"move\" that\n", t0);
  CreateDrag drawing;
  drawing.ready = true;
  drawing.lane = 2;
  ASSERT_EQ(t.lanes->lanes[drawing.lane].name, "Zoom");
  drawing.start = 2.0;
  drawing.end = 3.5;
  t.gesture = drawing;
  Project flagged = *t.project;
  flagged.videoTracks[1].muted = true;
  flagged.videoTracks[1].locked = true;
  t.set_project(std::make_shared<const Project>(flagged), 8, t0);
  EXPECT_EQ(t.describe(),
            "revision 8 tool Blade snap false ripple true selected 2 playhead 1.23 zoom 140.1pt/s from 0.00 scroll "
            "30/168 review 0 notice \"Can't \\\"move\\\" that\\n\" | B-roll[followML]x1 1.00..2.00 Zoom[off]x1 "
            "0.50..1.50 Screen[cut]x3 0.00..7.00 Mic[cut]x1 0.00..2.00 | primary s2 ghost Zoom 2.00..3.50 empty "
            "[Layout]");
}

TEST(Timeline, SetProjectFollowsNewSnapshots) {
  const auto first = sample();
  Timeline t = sized(first);
  t.selection = {"s1", "s2", "b1"};
  t.primary = "s2";
  BlockDrag pressed;
  pressed.clip = "s2";
  t.gesture = pressed;
  const auto lanes_before = t.lanes;

  // The same snapshot at the same revision changes nothing, the drag included.
  t.set_project(first, 7, t0);
  EXPECT_EQ(t.lanes, lanes_before);
  EXPECT_TRUE(t.gesture.has_value());

  // Only the snapshot object changed: the drag carries on.
  t.set_project(std::make_shared<const Project>(*first), 7, t0);
  EXPECT_NE(t.lanes, lanes_before);
  EXPECT_TRUE(t.gesture.has_value());
  EXPECT_FALSE(t.notice.has_value());

  // A commit removed s2: the selection forgets it, primary still names it, the drag is dropped.
  Project edited = *first;
  edited.videoTracks[0].clips.erase(edited.videoTracks[0].clips.begin() + 1);
  t.set_project(std::make_shared<const Project>(edited), 8, t0 + 1s);
  EXPECT_EQ(t.selection, (std::set<std::string>{"b1", "s1"}));
  EXPECT_EQ(t.primary, "s2");
  EXPECT_FALSE(t.gesture.has_value());
  ASSERT_TRUE(t.notice.has_value());
  EXPECT_EQ(t.notice->text, "The timeline changed while you were dragging, so that drag was cancelled.");
  EXPECT_EQ(t.notice->expires, t0 + 6s);
  EXPECT_EQ(t.revision, 8);
  EXPECT_EQ(t.viewport.duration, t.lanes->end);
  EXPECT_EQ(t.viewport.content, t.rows.height);

  // A region drawing and a scrub carry on through a new revision.
  for (const Gesture& kept : {Gesture{CreateDrag{}}, Gesture{ScrubGesture{}}}) {
    t.notice.reset();
    t.gesture = kept;
    t.set_project(std::make_shared<const Project>(edited), t.revision + 1, t0);
    EXPECT_TRUE(t.gesture.has_value());
    EXPECT_FALSE(t.notice.has_value());
  }
}

TEST(Timeline, SelectingFromTheCanvasAndWhatWasCreated) {
  Timeline t = sized(sample());
  t.select_from_canvas("m1");
  EXPECT_EQ(t.primary, "m1");
  EXPECT_EQ(t.selection, (std::set<std::string>{"m1", "s1"}));

  // The last id that names a block wins, without its linked clips.
  t.select_created({"s1", "zr", "not_a_block"});
  EXPECT_EQ(t.primary, "zr");
  EXPECT_EQ(t.selection, std::set<std::string>{"zr"});
  t.select_created({"b1", "s1"});
  EXPECT_EQ(t.selection, std::set<std::string>{"s1"});
  t.select_created({"gone", "also_gone"});
  EXPECT_EQ(t.primary, "s1");
  EXPECT_EQ(t.selection, std::set<std::string>{"s1"});

  t.clear_selection();
  EXPECT_TRUE(t.selection.empty());
  EXPECT_EQ(t.primary, "s1");
}

TEST(Timeline, ClipBoxesPointsAndFlashScrolling) {
  Timeline t = sized(sample());  // 1000 x 200, rows from 54: 146 pixels of rows visible
  const double pps = t.viewport.pps();
  // Overlays header 0, B-roll 24; Look header 58, Layout 82, Zoom 112; Sources header 142, Screen 166.
  const auto box = t.clip_box("s2");
  ASSERT_TRUE(box.has_value());
  EXPECT_DOUBLE_EQ(box->x, pps * 2);
  EXPECT_DOUBLE_EQ(box->width, pps * 2);
  EXPECT_DOUBLE_EQ(box->y, 54 + 166);
  EXPECT_DOUBLE_EQ(box->height, 32);
  EXPECT_FALSE(t.clip_box("nothing").has_value());
  const auto point = t.point_on("B-roll", 1.5);
  ASSERT_TRUE(point.has_value());
  EXPECT_DOUBLE_EQ(point->x, pps * 1.5);
  EXPECT_DOUBLE_EQ(point->y, 54 + 24 + 15);
  EXPECT_FALSE(t.point_on("b-roll", 1).has_value());  // names compare exactly

  // Already visible: nothing moves. Below the view: scrolled just far enough. Above: to its top.
  t.flash_clip("b1", t0);
  EXPECT_EQ(t.viewport.scroll, 0);
  ASSERT_TRUE(t.flash.has_value());
  EXPECT_EQ(t.flash->clip, "b1");
  t.flash_clip("m1", t0);  // Sound header 202, Mic 226 to 310
  EXPECT_DOUBLE_EQ(t.viewport.scroll, 310 - 146);
  EXPECT_DOUBLE_EQ(t.clip_box("m1")->y, 54 + 226 - 164);
  t.flash_clip("zr", t0);
  EXPECT_DOUBLE_EQ(t.viewport.scroll, 112);
  // An unknown clip only sets the flash.
  t.flash_clip("gone", t0 + 1s);
  EXPECT_EQ(t.flash->clip, "gone");
  EXPECT_DOUBLE_EQ(t.viewport.scroll, 112);

  // Collapsing the group shows no row for the lane: no box, no point; the scroll stays in range.
  t.toggle_collapsed(Group::Sound);
  EXPECT_FALSE(t.clip_box("m1").has_value());
  EXPECT_LE(t.viewport.scroll, t.max_scroll());
  t.toggle_collapsed(Group::Sound);
  EXPECT_TRUE(t.clip_box("m1").has_value());
}

TEST(Timeline, SizingNoticesAndRounding) {
  Timeline t = sized(sample());
  // Setting the sizing it already has lays nothing out again.
  t.rows.rows.clear();
  t.set_sizing(false);
  EXPECT_TRUE(t.rows.rows.empty());
  t.set_sizing(true);
  EXPECT_FALSE(t.rows.rows.empty());
  EXPECT_FALSE(t.rows.rows[0].header.has_value());

  t.refused(EditError::invalid("ß is not allowed"), t0);
  EXPECT_EQ(t.notice->text, "Invalid edit: ß is not allowed");
  t.expire_notice(t0 + 5s - 1ns);
  EXPECT_TRUE(t.notice.has_value());
  t.expire_notice(t0 + 5s);
  EXPECT_FALSE(t.notice.has_value());
  // A newer notice replaces the shown one and counts its 5 seconds from when it was said.
  t.say("First", t0);
  t.say("Second", t0 + 1s);
  t.expire_notice(t0 + 6s - 1ns);
  EXPECT_EQ(t.notice->text, "Second");
  t.expire_notice(t0 + 6s);
  EXPECT_FALSE(t.notice.has_value());

  // At 30 frames a second: halves of a frame go away from zero; negative seconds count as 0.
  const std::int64_t frame = 23'520'000;
  EXPECT_EQ(t.rounded(1.0).flicks, 30 * frame);
  EXPECT_EQ(t.rounded(1.0 / 60).flicks, frame);
  EXPECT_EQ(t.rounded(-3).flicks, 0);
  EXPECT_EQ(t.rounded(std::nan("")).flicks, 0);
  Project broken = *t.project;
  broken.settings.frameRate = FrameRate{0, 0};
  t.set_project(std::make_shared<const Project>(broken), 9, t0);
  EXPECT_EQ(t.rounded(0.01).flicks, 480 * Time::per_sample_48k);  // left on the 48 kHz grid
}

TEST(Timeline, ReviewMarksFollowTheLog) {
  Timeline t = sized(sample());
  ReviewLog log;
  ReviewEntry entry;
  entry.revision = 7;
  entry.changed = {"s2"};
  log.entries = {entry, entry};
  t.set_review(log);
  EXPECT_EQ(t.review->edits.size(), 2u);
  EXPECT_TRUE(t.review->clips.contains("s2"));
  EXPECT_NE(t.describe().find(" review 2 "), std::string::npos);
}

TEST(Timeline, ProjectsInAnyStateGiveSaneValues) {
  // Clips out of order and overlapping, zero and negative lengths, NaN and zero speeds, media paths that
  // are empty or all slashes, missing media, on a surface of NaN and negative sizes.
  Clip backwards = media_clip("neg", 5, 1);
  backwards.duration = Time{-Time::per_second};
  Clip nan_speed = media_clip("nan", 2, 1, "med_empty");
  nan_speed.speed = std::nan("");
  Clip still = media_clip("zero", 1, 0, "med_slashes");
  still.speed = 0;
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("late", 8, 2), backwards, nan_speed, still}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("x", 0, 4, "med_missing"), media_clip("y", 1, 1)}),
  });
  p.media.push_back(MediaItem::with_id("med_empty", "", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("med_slashes", "///", MediaKind::video, MediaRole::camera));
  for (const double size : {std::nan(""), -100.0, 0.0, 1e308}) {
    Timeline t(std::make_shared<const Project>(p), 1);
    t.viewport.width = size;
    t.viewport.height = size;
    t.viewport.zoom = size;
    t.viewport.from = size;
    t.viewport.scroll = size;
    t.set_sizing(true);
    t.set_sizing(false);
    t.flash_clip("zero", t0);
    (void)t.viewport.ticks();
    (void)t.viewport.zoom_to(size, size);
    for (const char* clip : {"late", "neg", "nan", "zero", "x", "y"}) (void)t.clip_box(clip);
    for (double x = 0; x < 1000; x += 97) (void)hit(*t.lanes, t.rows, t.viewport, x, x / 2);
    (void)SnapTargets::make(*t.lanes, {}, size);
    const std::string line = t.describe();
    EXPECT_NE(line.find("Screen[cut]x4"), std::string::npos) << line;
  }
  const Lanes lanes = Lanes::read(p);
  // The lane's last block decides its end, even when an earlier one ends later.
  EXPECT_DOUBLE_EQ(lanes.end, 2);
  EXPECT_EQ(*lanes.block_of("nan")->label, "");
  EXPECT_EQ(*lanes.block_of("x")->label, "med_missing");
}

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain · text ✓", "\"plain · text ✓\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("bell\x07 nul") + '\0' + " del\x7f", "\"bell\\u{7} nul\\u{0} del\\u{7f}\""},
      {"c1 \u0085 end", "\"c1 \\u{85} end\""},
  };
  for (const Case& c : cases) EXPECT_EQ(timeline::quoted(c.text), c.expected) << c.expected;
}

}  // namespace
}  // namespace corvelin::app::timeline
