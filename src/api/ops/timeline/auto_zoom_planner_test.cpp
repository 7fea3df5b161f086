/*
 * Tests the planner from the log to the timeline, and the messages built from a plan. The first
 * tests call plan and runs on events and clips made in memory. The fixture writes a real log into
 * a scratch folder and runs plan_project on a project that plays the take, which also covers the
 * log's offset, frame snapping and zooms already there. The last test fills plans by hand to reach
 * each wording. Expected spans are compared as text, so a failure shows all the zooms of a case at
 * once.
 */
#include "api/ops/timeline/auto_zoom_planner.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/ops/timeline/auto_zoom_ops.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using Kind = PointerEventKind;

// Both helpers use segment 0, the one the spans in the table have, and default to the middle of
// the display, so that a case names a position only where it matters.
CursorEvent click(double t, double x = 0.5, double y = 0.5) { return CursorEvent{0, t, x, y, Kind::down}; }
CursorEvent move(double t, double x = 0.5, double y = 0.5) { return CursorEvent{0, t, x, y, Kind::move}; }

// "start-end" of each zoom on the log's time line, three decimals.
std::string spans_of(const std::vector<PlannedZoom>& zooms) {
  std::string out;
  for (const PlannedZoom& z : zooms) {
    if (!out.empty()) out += ", ";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f", z.start, z.end);
    out += text;
  }
  return out;
}

// Each case goes through plan and not plan_segment, so overlaps are already resolved in the
// expected text. At medium a lone click at 5 s gives 5 - 0.35 = 4.65 s to 5 + 1.6 = 6.6 s; the
// other cases vary that one.
TEST(AutoZoomPlanner, ZoomsOfALog) {
  struct Case {
    std::string what;
    std::vector<CursorEvent> events;
    Sensitivity sensitivity;
    double length;
    std::string zooms;
  };
  std::vector<CursorEvent> followed = {click(5)};
  // Moves every 1.5 s from 6 s to 19.5 s, 0.1 from the spot: near enough and soon enough to keep
  // the zoom open, so that only the 12 s limit can end it.
  for (double t = 6; t <= 20; t += 1.5) followed.push_back(move(t, 0.6, 0.5));
  const std::vector<Case> cases = {
      {"a single click", {click(5)}, Sensitivity::medium, 60, "4.650-6.600"},
      {"a click near the start", {click(0.2)}, Sensitivity::medium, 60, "0.000-1.800"},
      {"clicks 2.5 s apart share a zoom", {click(5), click(7.5)}, Sensitivity::medium, 60, "4.650-9.100"},
      {"2.6 s apart they don't", {click(5), click(7.6)}, Sensitivity::medium, 60, "4.650-6.600, 7.250-9.200"},
      {"the later zoom wins an overlap",
       {click(5, 0.2), click(6, 0.5)},
       Sensitivity::medium,
       60,
       "4.650-5.650, 5.650-7.600"},
      {"what is left too short goes", {click(5, 0.2), click(5.2, 0.5)}, Sensitivity::medium, 60, "4.850-6.800"},
      {"0.2 apart: two spots at medium",
       {click(5, 0.3), click(6, 0.5)},
       Sensitivity::medium,
       60,
       "4.650-5.650, 5.650-7.600"},
      {"one at high", {click(5, 0.3), click(6, 0.5)}, Sensitivity::high, 60, "4.650-8.400"},
      // Moves within 0.22 of the spot keep it open, up to 12 s after its start.
      {"a pointer that keeps moving", followed, Sensitivity::medium, 60, "4.650-16.650"},
      {"the span's end", {click(5)}, Sensitivity::medium, 5.9, "4.650-5.900"},
      {"a span too short for any zoom", {click(5)}, Sensitivity::medium, 5.1, ""},
      {"moves alone", {move(1), move(2)}, Sensitivity::medium, 60, ""},
  };
  for (const Case& c : cases) {
    const auto zooms = auto_zoom::plan(c.events, {SegmentSpan{0, c.length}}, AutoZoomSettings{1.75, c.sensitivity});
    EXPECT_EQ(spans_of(zooms), c.zooms) << c.what;
  }

  // A move too far, or too late, ends the follow.
  const auto far = auto_zoom::plan({click(5), move(6, 0.5, 0.75), move(7)}, {SegmentSpan{0, 60}}, {});
  // The move at 6 s is 0.25 from the spot, beyond the 0.22 allowed, and the one at 7 s is back on
  // it but comes after the follow has ended.
  EXPECT_EQ(spans_of(far), "4.650-6.600");
  const auto late = auto_zoom::plan({click(5), move(7.1)}, {SegmentSpan{0, 60}}, {});
  // 2.1 s after the click is past the 2 s a follow waits, so the zoom keeps its plain hold.
  EXPECT_EQ(spans_of(late), "4.650-6.600");
  // Segments are planned by their spans; one without a usable span gives nothing.
  std::vector<CursorEvent> two = {click(1), CursorEvent{3, 2, 0.5, 0.5, Kind::down}};
  // The click at 2 s in segment 3 is planned; the one in segment 0 is dropped because its span's
  // length is NaN.
  EXPECT_EQ(spans_of(auto_zoom::plan(two, {SegmentSpan{3, 60}, SegmentSpan{0, std::nan("")}}, {})), "1.650-3.600");
  // Centres and levels are kept in range.
  const auto odd =
      auto_zoom::plan({CursorEvent{0, 5, 1.7, -2, Kind::down}}, {SegmentSpan{0, 60}}, {10, Sensitivity::low});
  // Stops the test here if nothing was planned, since the lines below index the first zoom.
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].center, (Point{1, 0}));
  EXPECT_EQ(odd[0].level, 4.0);
  EXPECT_EQ(auto_zoom::clamp_level(0.5), 1.1);
  // Infinity gets the fallback for levels that aren't finite, not the upper limit of 4.0.
  EXPECT_EQ(auto_zoom::clamp_level(std::numeric_limits<double>::infinity()), 1.5);
  EXPECT_EQ(auto_zoom::sensitivity_from_raw("high"), Sensitivity::high);
  EXPECT_EQ(auto_zoom::sensitivity_from_raw("Medium"), std::nullopt);
  EXPECT_EQ(auto_zoom::sensitivity_from_raw(""), std::nullopt);
}

// Clips a and b meet at 2 s in both timeline and media and become one run. Clip c carries on in
// the media but starts a second after b ends, so it stands alone, and the frozen d is left out.
// With e and f that makes four runs.
TEST(AutoZoomPlanner, RunsJoinPiecesThatCarryOn) {
  Project p = timeline({video("v1", "Screen", RippleMode::cut,
                              {media_clip("a", 0, 2), at_source(media_clip("b", 2, 2), 2),
                               at_source(media_clip("c", 5, 1), 4), frozen(media_clip("d", 7, 1))})});
  // Added after the timeline is built, because their speeds are set by hand: one at double speed,
  // one negative.
  Clip fast = at_source(media_clip("e", 9, 1), 10);
  fast.speed = 2;
  Clip backwards = media_clip("f", 11, 1);
  backwards.speed = -1;
  p.videoTracks[0].clips.push_back(fast);
  p.videoTracks[0].clips.push_back(backwards);
  const std::vector<TakeRun> runs = auto_zoom::runs(p.videoTracks, "med_a");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].end, 4);
  EXPECT_EQ(runs[1].start, 5);
  EXPECT_EQ(runs[2].speed, 2);
  // A speed of -1 is raised to the smallest positive normal double, so that dividing by it stays
  // defined.
  EXPECT_EQ(runs[3].speed, std::numeric_limits<double>::min());
}

// A screen take played from timeline 10 s, its log written in a scratch folder.
class AutoZoomProjectTest : public ::testing::Test {
 protected:
  // Writes one JSON object a line to the path project() points at. The stream closes on return, so
  // the log is complete before a plan reads it.
  void write_log(const std::vector<std::string>& lines) {
    std::ofstream out(scratch_.path() / "take.cursor.jsonl");
    for (const std::string& line : lines) out << line << "\n";
  }
  static std::string down(double t) {
    return R"({"seg":0,"t":)" + std::to_string(t) + R"(,"kind":"down","x":0.4,"y":0.6})";
  }
  // The take lasts 120 s and its log starts at media 1 s. A click logged at 5 s is therefore at
  // media 6 s, and its zoom covers media 5.65 s to 7.6 s.
  Project project(std::vector<Clip> clips) const {
    Project p = timeline({video("v1", "Screen", RippleMode::cut, std::move(clips))});
    p.media[0].role = MediaRole::screen;
    p.media[0].path = "recordings/take 1.mov";
    p.media[0].duration = sec(120);
    p.media[0].pointer =
        PointerSource{(scratch_.path() / "take.cursor.jsonl").string(), std::nullopt, std::nullopt, sec(1), false};
    return p;
  }
  AutoZoomPlan plan(const Project& p, Sensitivity s = Sensitivity::medium) const {
    return auto_zoom::plan_project(p, project_folder::ProjectFolder::create(scratch_.path()), {1.75, s});
  }
  // Gives the same "start-end" text as spans_of, but in timeline seconds and from a range that
  // stores a duration.
  static std::string timeline_spans(const AutoZoomPlan& plan) {
    std::string out;
    for (const AutoZoom& z : plan.zooms) {
      if (!out.empty()) out += ", ";
      out += seconds_of(z.range.start) + "-" + seconds_of(z.range.end());
    }
    return out;
  }

  testing_support::ScratchFolder scratch_{"auto-zoom"};
};

// Clicks at 5 s and 40 s in the log make two zooms, each then mapped through the clips of the
// case. In the cut case the later one lies outside both clips, and the second half of the first
// stops at 30.9 s, where its clip ends, instead of 31.1 s.
TEST_F(AutoZoomProjectTest, CarriesZoomsOntoTheTimelineThroughTheClips) {
  write_log({down(5), down(40)});
  struct Case {
    std::string what;
    std::vector<Clip> clips;
    std::string zooms;
  };
  // 60 s of timeline at speed 2 plays all 120 s of the take. Media 5.65 s falls at 10 + 2.825 =
  // 12.825 s, which is 384.75 frames and snaps to frame 385, or 12.833333 s.
  Clip fast = media_clip("f", 10, 60);
  fast.speed = 2;
  const std::vector<Case> cases = {
      // Media 5.65 s to 7.6 s from timeline 10 s: 15.65 s is half a frame past frame 469 and goes to 470.
      {"half a frame rounds up", {media_clip("a", 10, 100)}, "15.666667-17.6, 50.666667-52.6"},
      // Cut at media 6.5 s and played on from timeline 30 s: a zoom on each side of the cut.
      {"a cut splits a zoom",
       {media_clip("a", 10, 6.5), at_source(media_clip("b", 30, 0.9), 6.5)},
       "15.666667-16.5, 30-30.9"},
      {"speed 2 halves the timeline span", {fast}, "12.833333-13.8, 30.333333-31.3"},
      {"not on the timeline", {}, ""},
  };
  for (const Case& c : cases) {
    const AutoZoomPlan p = plan(project(c.clips));
    EXPECT_EQ(timeline_spans(p), c.zooms) << c.what;
    if (!c.clips.empty()) {
      EXPECT_EQ(p.logs, 1) << c.what;
      EXPECT_EQ(p.clicks, 2) << c.what;
    } else {
      // The log exists, but a take that no clip plays isn't read, so it doesn't count.
      EXPECT_EQ(p.logs, 0) << c.what;
    }
  }
}

// The first part places a zoom next to the planned one, the second takes the log away. Both also
// check the sentence the user would get for the empty plan.
TEST_F(AutoZoomProjectTest, ZoomsAlreadyThereAndMissingLogs) {
  write_log({down(5)});
  // Touching an existing zoom end to end is fine; overlapping it by a flick is not.
  for (const auto& [existing_end, skipped] :
       {std::pair{sec(15 + 2.0 / 3), 0}, std::pair{sec(15 + 2.0 / 3) + Time{1}, 1}}) {
    Project p = project({media_clip("a", 10, 100)});
    p.lookTracks.push_back(zoom_track("zoom", RippleMode::follow, {zoom_clip("z", 0, 1)}));
    // The existing zoom starts at 0 s, so its duration is also its end. The planned zoom starts at
    // frame 470, which is 15 2/3 s: equal times touch, and one flick more overlaps.
    p.lookTracks.back().clips[0].duration = existing_end;
    const AutoZoomPlan planned = plan(p);
    EXPECT_EQ(planned.skipped, skipped);
    // The click gives a single piece, so it is either planned or skipped.
    EXPECT_EQ(planned.zooms.size(), 1u - static_cast<std::size_t>(skipped));
    if (skipped) {
      EXPECT_EQ(
          *auto_zoom::refusal(planned),
          "Every zoom it would add lands on a zoom already there (1 skipped). Remove those first, or zoom by hand.");
      EXPECT_EQ(auto_zoom::summary(planned), *auto_zoom::refusal(planned));
    }
  }

  // The same path was read above through the shared cache, so this also expects the earlier events
  // not to be handed out once the file is gone.
  std::filesystem::remove(scratch_.path() / "take.cursor.jsonl");
  const AutoZoomPlan gone = plan(project({media_clip("a", 10, 100)}));
  // The plan keeps the whole path; only the sentence shortens it to the last component.
  EXPECT_EQ(gone.without_log, std::vector<std::string>{"recordings/take 1.mov"});
  EXPECT_EQ(gone.logs, 0);
  EXPECT_EQ(*auto_zoom::refusal(gone),
            "The screen take (take 1.mov) has no cursor log, so there are no clicks to zoom on. Auto Zoom works from "
            "the pointer a display recording logs.");
}

// One plan is filled in step by step, and each new field must change the reason. The takes without
// a log stay listed after logs is set, which shows that a take with a log comes first in the
// choice.
TEST(AutoZoomPlanner, RefusalsAndSummaries) {
  const auto zoom_at = [](double seconds) { return AutoZoom{"med_a", TimeRange{sec(seconds), sec(1)}, {}, 1.5}; };
  AutoZoomPlan plan;
  EXPECT_EQ(*auto_zoom::refusal(plan), "There's no screen take on the timeline, so there are no clicks to zoom on.");
  plan.without_log = {"a.mov", "b.mov"};
  EXPECT_EQ(auto_zoom::refusal(plan)->substr(0, 24), "None of the screen takes");
  plan.logs = 1;
  EXPECT_EQ(*auto_zoom::refusal(plan), "No clicks in the cursor log, so there's nothing to zoom on.");
  plan.clicks = 3;
  EXPECT_EQ(*auto_zoom::refusal(plan),
            "The clicks don't make a zoom long enough on the timeline (the parts of the take they're in were cut).");

  struct Case {
    std::vector<double> starts;
    std::int64_t skipped;
    std::string summary;
  };
  // The cases cover the wording for one time, a list joined with "and", and more than six times
  // cut to five. 3725 s reads 62:05, since minutes run past an hour.
  const std::vector<Case> cases = {
      {{4.2}, 0, "1 zoom at 0:04"},
      {{4.2, 75.9, 727.0}, 2, "3 zooms at 0:04, 1:15 and 12:07 · 2 skipped (a zoom is there)"},
      {{1, 2, 3, 4, 5, 6, 7, 3725}, 0, "8 zooms at 0:01, 0:02, 0:03, 0:04, 0:05, … and 3 more"},
      {{3725}, 0, "1 zoom at 62:05"},
  };
  for (const Case& c : cases) {
    AutoZoomPlan p;
    for (double s : c.starts) p.zooms.push_back(zoom_at(s));
    p.skipped = c.skipped;
    // Skipped zooms alone are no reason to refuse: the second case has two and still gets a
    // summary.
    EXPECT_EQ(auto_zoom::refusal(p), std::nullopt);
    EXPECT_EQ(auto_zoom::summary(p), c.summary);
  }
}

}  // namespace
}  // namespace corvelin
