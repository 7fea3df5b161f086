/*
 * Checks the marks built from a review log and the stretches gathered during playback. The marks
 * tests build small logs against one shared project and read back spans, regions, stops and edits.
 * The playback test drives a single Watched through a run of ticks, so its later checks depend on
 * the playhead and ranges left by the earlier ones.
 */
#include "app/timeline/review_marks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/review/review_log.h"

namespace corvelin::app::timeline::review {
namespace {

using namespace test_timeline;

// The date is separate from the revision, so a test can make the two orders disagree.
ReviewEntry entry(std::int64_t revision, std::vector<std::string> changed, double date = 0) {
  ReviewEntry e;
  e.revision = revision;
  e.label = "Edit " + std::to_string(revision);
  e.author = "agent:story-writer";
  e.changed = std::move(changed);
  e.date = Date{date};
  return e;
}

// On the video track the clips are 1 s apart but start 1.5 s apart, which is what lets regions and
// stops group them differently.
const Project project = test_timeline::timeline({
    video("v1", "Screen", RippleMode::cut,
          {media_clip("a", 0, 0.5), media_clip("b", 1.5, 0.5), media_clip("c", 3.0, 0.5)}),
    audio("a1", "Mic", RippleMode::cut, {media_clip("m", 10, 1)}),
});

TEST(ReviewMarks, NearbySpansFormOneRegionWhileStopsKeepTheirStart) {
  ReviewLog log;
  // Given out of time order: the spans sort by start, and the stop's edits by date.
  log.entries = {entry(3, {"c"}, 30), entry(2, {"b"}, 10), entry(1, {"a"}, 20)};
  const Marks marks = Marks::make(log, project);
  ASSERT_EQ(marks.spans.size(), 3u);
  EXPECT_EQ(marks.spans[0].clip, "a");
  EXPECT_EQ(marks.spans[2].clip, "c");
  EXPECT_DOUBLE_EQ(marks.spans[1].end, 2.0);
  // Each clip starts within 2 s of the region's end so far: b at 1.5 against 0.5, c at 3.0 against
  // 2.0.
  EXPECT_EQ(marks.regions, (std::vector<std::pair<double, double>>{{0.0, 3.5}}));
  // Stops measure from their first start: b at 1.5 is within 2 s of 0, while c at 3.0 is not and
  // opens a second stop.
  ASSERT_EQ(marks.stops.size(), 2u);
  EXPECT_DOUBLE_EQ(marks.stops[0].at, 0);
  ASSERT_EQ(marks.stops[0].edits.size(), 2u);
  EXPECT_EQ(marks.stops[0].edits[0].revision, 2);  // the earlier date first
  EXPECT_EQ(marks.stops[0].edits[1].revision, 1);
  EXPECT_DOUBLE_EQ(marks.stops[1].at, 3);
  EXPECT_EQ(marks.stops[1].edits.size(), 1u);
  EXPECT_EQ(marks.clips, (std::set<std::string>{"a", "b", "c"}));
  ASSERT_EQ(marks.edits.size(), 3u);
  // The edits list keeps the log's order, so revision 3 stays first although its clip is last in
  // time.
  EXPECT_EQ(marks.edits[0], (Edit{"agent:story-writer", "Edit 3", 3, 30}));
  EXPECT_TRUE(marks.removals.empty());
}

// Clips a and b give two spans of revision 4 that fall in one stop, where the revision is listed
// once.
TEST(ReviewMarks, TwoChangesOfOneEditLeaveOneEditInTheirStop) {
  ReviewLog log;
  log.entries = {entry(4, {"a", "b"})};
  const Marks marks = Marks::make(log, project);
  EXPECT_EQ(marks.spans.size(), 2u);
  ASSERT_EQ(marks.stops.size(), 1u);
  EXPECT_EQ(marks.stops[0].edits.size(), 1u);
}

// The 2 s that were cut out no longer take up time on the timeline, so the span and its region
// both start and end at 6.
TEST(ReviewMarks, ALoneRemovalIsAPointRegionAndAStop) {
  ReviewEntry removed = entry(5, {});
  ReviewRemoval removal;
  removal.trackID = "v1";
  removal.time = sec(6);
  removal.duration = sec(2);
  removed.removals.push_back(removal);
  ReviewLog log;
  log.entries = {removed};
  const Marks marks = Marks::make(log, project);
  ASSERT_EQ(marks.removals.size(), 1u);
  EXPECT_EQ(marks.removals[0].track, "v1");
  EXPECT_DOUBLE_EQ(marks.removals[0].at, 6);
  ASSERT_EQ(marks.spans.size(), 1u);
  EXPECT_TRUE(marks.spans[0].removal);
  EXPECT_FALSE(marks.spans[0].clip.has_value());
  EXPECT_EQ(marks.regions, (std::vector<std::pair<double, double>>{{6.0, 6.0}}));
  ASSERT_EQ(marks.stops.size(), 1u);
  EXPECT_DOUBLE_EQ(marks.stops[0].at, 6);
  EXPECT_TRUE(marks.clips.empty());
}

// Neither id is a clip in the project, so the entries yield no spans, and everything built from
// spans stays empty too.
TEST(ReviewMarks, ALogThatTouchesNothingKeepsOnlyItsEdits) {
  ReviewLog log;
  log.entries = {entry(1, {"deleted_clip"}), entry(2, {"another_gone"})};
  const Marks marks = Marks::make(log, project);
  EXPECT_EQ(marks.edits.size(), 2u);
  EXPECT_TRUE(marks.spans.empty());
  EXPECT_TRUE(marks.regions.empty());
  EXPECT_TRUE(marks.stops.empty());
  EXPECT_TRUE(marks.removals.empty());
  EXPECT_TRUE(marks.clips.empty());
  EXPECT_TRUE(Marks::make(ReviewLog{}, project).edits.empty());
}

TEST(ReviewWatched, PlayingAtNormalSpeedGathersWatchedStretches) {
  // Only its address matters, standing for the identity of a project snapshot.
  int snapshot = 0;
  Watched watched;
  std::optional<std::vector<TimeRange>> last;
  // Ticks every 0.05 s from 10.0 to 12.0, with a pause after 11.0.
  for (int i = 0; i <= 40; ++i) {
    const double at = 10.0 + 0.05 * i;
    if (i == 21) {
      // The pause forgets the last playhead, so the playing tick that follows at the same time has
      // nothing to measure from.
      EXPECT_FALSE(watched.tick(false, &snapshot, at).has_value());
    }
    const auto grown = watched.tick(true, &snapshot, at);
    // The first tick after the start or the pause only records the playhead.
    EXPECT_EQ(grown.has_value(), i != 0 && i != 21) << i;
    if (grown) last = grown;
  }
  ASSERT_TRUE(last.has_value());
  // The stretch from 11.0 to 11.05 is missing because the pause fell there, which leaves 12.0 -
  // 11.05 = 0.95 s in the second range. Exact equality holds because the ends are rounded to whole
  // samples.
  const std::vector<TimeRange> expected = {{sec(10.0), sec(1.0)}, {sec(11.05), sec(0.95)}};
  EXPECT_EQ(*last, expected);
  for (const TimeRange& range : *last) {
    EXPECT_EQ(range.start.flicks % Time::per_sample_48k, 0);
    EXPECT_EQ(range.duration.flicks % Time::per_sample_48k, 0);
  }

  // A seek of a second or more, or a reading that is not later, adds nothing.
  EXPECT_FALSE(watched.tick(true, &snapshot, 13.0).has_value());
  // Refused for going backwards, yet it moves the remembered playhead to 12.5, where the next
  // accepted stretch begins.
  EXPECT_FALSE(watched.tick(true, &snapshot, 12.5).has_value());
  EXPECT_FALSE(watched.tick(true, &snapshot, 12.5).has_value());

  // A new snapshot starts the ranges afresh.
  int edited = 0;
  // A different address drops the ranges from 10.0 to 12.0, so only 12.5 to 12.6 comes back.
  const auto fresh = watched.tick(true, &edited, 12.6);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(*fresh, (std::vector<TimeRange>{{sec(12.5), sec(0.1)}}));
}

}  // namespace
}  // namespace corvelin::app::timeline::review
