#include "core/review/review_time_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"
#include "core/review/review_correspondence.h"

namespace corvelin {
namespace {

using namespace test_timeline;

ReviewTimeMapSegment seg(double old_start, double old_end, double new_start, double new_end) {
  return {sec(old_start), sec(old_end), sec(new_start), sec(new_end)};
}

TEST(ReviewTimeMap, MapsStartsAndEndsThroughAndBetweenSegments) {
  // [0, 4) stays, [6, 10) moved 2 s earlier, [12, 16) squeezed into 2 s at 10.
  const ReviewTimeMap map = ReviewTimeMap::create({seg(12, 16, 10, 12), seg(6, 10, 4, 8), seg(0, 4, 0, 4)});
  struct Case {
    double t;
    double start;
    double end;
  };
  for (const Case& c : std::vector<Case>{
           {2, 2, 2},
           {4, 4, 4},  // the end of [0, 4) maps through it; as a start, the next segment caps the shift
           {5, 4, 4},  // in the gap: moved like [0, 4) but no later than where [6, 10) now starts
           {6, 4, 6},  // the start of [6, 10); as an end it lies in the gap, moved like [0, 4)
           {7, 5, 5},
           {10, 8, 8},
           {11, 9, 9},
           {13, 10.5, 10.5},  // scaled by one half
           {16, 12, 12},
           {20, 16, 16},  // after every segment: moved like the last
       }) {
    EXPECT_EQ(seconds_of(map.start(sec(c.t))), seconds_of(sec(c.start))) << "start " << c.t;
    EXPECT_EQ(seconds_of(map.end(sec(c.t))), seconds_of(sec(c.end))) << "end " << c.t;
  }

  // Before every segment: moved like the first, never below 0.
  const ReviewTimeMap later = ReviewTimeMap::create({seg(5, 8, 1, 4)});
  EXPECT_EQ(seconds_of(later.start(sec(4))), "0");
  EXPECT_EQ(seconds_of(later.start(sec(2))), "0");
  EXPECT_EQ(seconds_of(ReviewTimeMap::create({seg(5, 8, 7, 10)}).start(sec(2))), "4");
  EXPECT_EQ(ReviewTimeMap{}.start(sec(3)), sec(3));

  // An end on a segment's start maps through the segment that ends there.
  const ReviewTimeMap moved = ReviewTimeMap::create({seg(0, 4, 0, 4), seg(4, 8, 10, 14)});
  EXPECT_EQ(seconds_of(moved.start(sec(4))), "10");
  EXPECT_EQ(seconds_of(moved.end(sec(4))), "4");
}

TEST(ReviewTimeMap, SortsStablyDropsRepeatsAndSurvivesExtremes) {
  const ReviewTimeMap map =
      ReviewTimeMap::create({seg(4, 8, 4, 8), seg(0, 4, 1, 5), seg(0, 4, 0, 4), seg(4, 8, 4, 8), seg(0, 3, 0, 3)});
  std::vector<std::string> texts;
  for (const ReviewTimeMapSegment& s : map.segments())
    texts.push_back(seconds_of(s.old_start) + "-" + seconds_of(s.old_end) + ">" + seconds_of(s.new_start));
  EXPECT_EQ(texts, (std::vector<std::string>{"0-3>0", "0-4>0", "0-4>1", "4-8>4"}));
  // Inside overlapping segments the first in order holds the time.
  EXPECT_EQ(seconds_of(map.start(sec(3.5))), "3.5");

  const Time huge{INT64_MAX};
  const ReviewTimeMap wide =
      ReviewTimeMap::create({{Time{INT64_MIN}, huge, Time{}, Time{1}}, {huge, huge, huge, huge}});
  EXPECT_EQ(wide.start(Time{}).flicks, 1);  // half way through, scaled down to one flick
  // Sums at the ends of the range saturate instead of overflowing.
  EXPECT_EQ(wide.start(huge).flicks, 0);
  EXPECT_EQ(wide.end(Time{INT64_MIN}).flicks, 0);
}

TEST(ReviewDiffUncovered, ListsTheOpenPartsInSweepOrder) {
  const auto text = [](const std::vector<ReviewSpan>& open) {
    std::string out;
    for (const ReviewSpan& s : open) out += "[" + seconds_of(s.start) + "," + seconds_of(s.end) + ")";
    return out;
  };
  const ReviewSpan range{sec(0), sec(10)};
  EXPECT_EQ(text(review_diff::uncovered(range, {})), "[0,10)");
  EXPECT_EQ(text(review_diff::uncovered(range, {{sec(6), sec(8)}, {sec(1), sec(3)}, {sec(2), sec(4)}})),
            "[0,1)[4,6)[8,10)");
  EXPECT_EQ(text(review_diff::uncovered(range, {{sec(-1), sec(11)}})), "");
}

// The segments and take cuts of one edit, as text: "0-4>0-4" for a segment, "cut a 3+1" for a take cut.
std::string map_and_cuts(const Project& before, const Project& after) {
  const ReviewDiffCorrespondence c = ReviewDiffCorrespondence::create(before, after);
  std::string out;
  for (const ReviewTimeMapSegment& s : c.time_map.segments()) {
    if (!out.empty()) out += ", ";
    out += seconds_of(s.old_start) + "-" + seconds_of(s.old_end) + ">" + seconds_of(s.new_start) + "-" +
           seconds_of(s.new_end);
  }
  for (const ReviewDiffTakeCut& cut : c.take_cuts) {
    if (!out.empty()) out += ", ";
    out += "cut " + cut.clip + " " + seconds_of(cut.start) + "+" + seconds_of(cut.duration) + " on " + cut.track;
  }
  return out;
}

TEST(ReviewTimeMapAndTakeCuts, FollowTheMaterialOfCutModeClips) {
  const Project base =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 6), at_source(media_clip("b", 6, 4), 6)}),
                video("v2", "B-roll", RippleMode::follow, {media_clip("x", 0, 3)})});
  struct Case {
    std::string name;
    std::vector<Clip> screen;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"untouched", {media_clip("a", 0, 6), at_source(media_clip("b", 6, 4), 6)}, "0-6>0-6, 6-10>6-10"},
      {"b moved later", {media_clip("a", 0, 6), at_source(media_clip("b", 8, 4), 6)}, "0-6>0-6, 6-10>8-12"},
      {"a trimmed by 1 s",
       {media_clip("a", 0, 5), at_source(media_clip("b", 5, 4), 6)},
       "0-5>0-5, 6-10>5-9, cut a 5+1 on v1"},
      {"a's middle cut out, its tail a new piece",
       {media_clip("a", 0, 2), at_source(media_clip("a2", 2, 2), 4), at_source(media_clip("b", 4, 4), 6)},
       "0-2>0-2, 4-6>2-4, 6-10>4-8, cut a 2+2 on v1"},
      {"b deleted", {media_clip("a", 0, 6)}, "0-6>0-6, cut b 6+4 on v1"},
      {"b shortened by 2 ms",
       {media_clip("a", 0, 6), at_source(media_clip("b", 6, 3.998), 6)},
       "0-6>0-6, 6-10>6-9.998"},
  };
  for (const Case& c : cases) {
    Project after = base;
    after.videoTracks[0].clips = c.screen;
    EXPECT_EQ(map_and_cuts(base, after), c.expected) << c.name;
  }

  // Freeze frames have no material to follow: they map whole or go whole.
  const Project frozen_before =
      timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), frozen(media_clip("f", 2, 1))})});
  Project frozen_moved = frozen_before;
  frozen_moved.videoTracks[0].clips = {frozen(media_clip("f", 0, 1))};
  EXPECT_EQ(map_and_cuts(frozen_before, frozen_moved), "2-3>0-1, cut a 0+2 on v1");
  Project frozen_gone = frozen_before;
  frozen_gone.videoTracks[0].clips.pop_back();
  EXPECT_EQ(map_and_cuts(frozen_before, frozen_gone), "0-2>0-2, cut f 2+1 on v1");
}

}  // namespace
}  // namespace corvelin
