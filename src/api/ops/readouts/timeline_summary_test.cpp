/*
 * Checks the short read-out against its full text, and the cut-down project by what is left on its
 * tracks, in its markers and in its media. Each test builds its own project in memory. The range
 * tests place clips and markers exactly on the range's ends, where keeping and dropping are
 * easiest to mix up.
 */
#include "api/ops/readouts/timeline_summary.h"

#include <string>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Two video tracks with the same clip times but different ripple modes show that gaps are counted
// on cut tracks only. The mic starts at 2 s and reports no gap, since the space before a first
// clip doesn't count.
TEST(TimelineSummary, CountsMarkersAndAlignedRows) {
  Track screen =
      video("v1", "Screen", RippleMode::cut, {media_clip("c1", 0, 2), media_clip("c2", 2, 2), media_clip("c3", 6, 2)});
  screen.transitions = {transition("t1", std::string("c1"), std::string("c2"))};
  Track broll = video("v2", "B-roll", RippleMode::follow,
                      {media_clip("b1", 0, 2), media_clip("b2", 2, 2), media_clip("b3", 6, 2)});
  Track mic = audio("a1", "Mic", RippleMode::cut, {media_clip("m1", 2, 3)});
  mic.hidden = true;
  Track empty = audio("a2", "SFX", RippleMode::off);
  // A flag on the empty track makes its padding visible. After "empty" come 27 spaces: 2 to fill
  // up to "3 clips", 2 between columns, 19 for the blank time span, and 2 on each side of the
  // blank content cell.
  empty.locked = true;
  // The zoom track gets the row L1, yet the count line says 4 tracks and 7 clips, because it
  // covers video and audio only.
  Project p = timeline({screen, broll, mic, empty, zoom_track("z1", RippleMode::follow, {zoom_clip("z", 0, 1)})});
  p.name = "Talk";
  Marker chapter = marker("mk_1", 2);
  chapter.kind = MarkerKind::chapter;
  chapter.name = "Intro";
  // Length and note are set to show that the marker line leaves both out.
  chapter.duration = sec(3);
  chapter.note = "never shown here";
  p.markers = {chapter};

  // The empty track's "empty" and its two empty cells are padded like any others before its flag.
  EXPECT_EQ(
      timeline_dump::summary(p, true, 7),
      std::string("Talk: 00:08.000 long, 3840x2160 at 30 fps, revision 7\n"
                  "4 tracks, 7 clips, 1 media files. Read part of it in full with from and to.\n"
                  "\n"
                  "Markers\n"
                  "  00:02.000  chapter  \"Intro\"  mk_1\n"
                  "\n"
                  "Tracks, top to bottom\n"
                  "  V2 B-roll  v2  follow  3 clips  00:00.000-00:08.000  6.000s of content\n"
                  "  V1 Screen  v1  cut     3 clips  00:00.000-00:08.000  6.000s of content  1 gap  1 transition\n"
                  "  A1 Mic     a1  cut     1 clip   00:02.000-00:05.000  3.000s of content  hidden\n") +
          "  A2 SFX     a2  off     empty" + std::string(27, ' ') + "locked\n" +
          "  L1 Zoom    z1  follow  1 clip   00:00.000-00:01.000  1.000s of content\n");
}

// The heading for the tracks is written even when no row follows it, while the one for markers
// needs a marker.
TEST(TimelineSummary, EmptyProjectEndsWithTheTracksLine) {
  Project p = Project::create("Nothing");
  p.media.clear();
  EXPECT_EQ(timeline_dump::summary(p, false, 0),
            "Nothing: 00:00.000 long, 3840x2160 at 30 fps\n"
            "0 tracks, 0 clips, 0 media files. Read part of it in full with from and to.\n"
            "\n"
            "Tracks, top to bottom\n");
  // An empty track without flags leaves no white space at the end of its row.
  p.audioTracks.push_back(audio("a1", "Mic", RippleMode::cut));
  EXPECT_TRUE(timeline_dump::summary(p, false, 0).ends_with("\n  A1 Mic  a1  cut  empty\n"));
}

// With a range from 10 s, "whole" (5-12) overlaps it, and "ends_at_from" (5-10) only touches it
// and goes.
TEST(TimelineSummary, FilteredKeepsWhatOverlapsTheRange) {
  Track screen = video("v1", "Screen", RippleMode::cut,
                       {media_clip("whole", 5, 7, "med_a"), media_clip("ends_at_from", 5, 5, "med_b")});
  // One transition for each outcome: a named clip that goes, a named clip that stays, and no named
  // clip at all.
  screen.transitions = {transition("from_dropped", std::string("ends_at_from"), std::string("whole")),
                        transition("only_kept", std::nullopt, std::string("whole")),
                        transition("naming_none", std::nullopt, std::nullopt)};
  screen.transitions[1].soundClipID = "gone_anyway";  // not considered
  Project p =
      timeline({screen, layout_track("lt", RippleMode::off, {region_clip("early", 0, 3), region_clip("late", 9, 3)})});
  p.media.push_back(MediaItem::with_id("med_b", "/b.mov", MediaKind::video, MediaRole::camera));
  // Names a look clip that the first range removes, to show that transitions on look tracks are
  // not pruned.
  p.lookTracks[0].transitions = {transition("look_kept", std::string("early"), std::nullopt)};
  p.markers = {marker("at_from", 10), marker("before", 9), marker("long", 8, 3)};
  p.production = Production{};

  const Project all = timeline_dump::filtered(p, std::nullopt, std::nullopt);
  // Production block and all media included: an open range must change nothing.
  EXPECT_EQ(all, p);

  const Project cut = timeline_dump::filtered(p, sec(10), std::nullopt);
  EXPECT_EQ(spans(cut.videoTracks[0]), "whole 5-12");
  ASSERT_EQ(cut.videoTracks[0].transitions.size(), 2u);
  EXPECT_EQ(cut.videoTracks[0].transitions[0].id, "only_kept");
  EXPECT_EQ(cut.videoTracks[0].transitions[1].id, "naming_none");
  EXPECT_EQ(spans(cut.lookTracks[0]), "late 9-12");
  EXPECT_EQ(cut.lookTracks[0].transitions.size(), 1u);  // left as they are
  // The point marker at 10 s stays because it sits at `from`. The one at 9 s is over by then, and
  // the long one lasts from 8 to 11 s and so reaches into the range.
  EXPECT_EQ(marker_spans(cut), "at_from 10+0, long 8+3");
  // The only clip playing med_b was dropped, so its media entry goes with it.
  ASSERT_EQ(cut.media.size(), 1u);
  EXPECT_EQ(cut.media[0].id, "med_a");
  EXPECT_FALSE(cut.production.has_value());
  EXPECT_EQ(cut.name, p.name);
  EXPECT_EQ(cut.settings, p.settings);

  // Look track clips keep no media.
  const Project early = timeline_dump::filtered(p, std::nullopt, sec(4));
  EXPECT_EQ(spans(early.lookTracks[0]), "early 0-3");
  // Both video clips start at 5 s, after the end at 4 s, so nothing that plays media is left.
  EXPECT_TRUE(early.media.empty());
  EXPECT_TRUE(early.videoTracks[0].clips.empty());
  EXPECT_EQ(early.videoTracks[0].transitions.size(), 1u);  // only the one naming no clip
}

}  // namespace
}  // namespace corvelin
