/*
 * Runs short edit lists through the track builder and compares the resulting segments with lists
 * written out by hand. Times are given in seconds and turned into flicks by small helpers, so
 * expected and actual values meet as exact integers. Separate tests pin down frame rounding when a
 * range is scaled, and the index that `cut` returns.
 */
#include "media/sound/mix/composition_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::av::audio::mix {
namespace {

constexpr std::int64_t S = Time::per_second;

// The cast drops any fraction of a flick; 0.25 s is exactly 176,400,000.
Time t(double seconds) { return Time{static_cast<std::int64_t>(seconds * S)}; }

TrackEdit insert(const char* path, double source_start, double duration, double at) {
  return {TrackEdit::Insert{path, t(source_start), t(duration), t(at)}};
}
TrackEdit empty(double at, double duration) { return {TrackEdit::InsertEmpty{t(at), t(duration)}}; }
TrackEdit scale(double start, double duration, double to) { return {TrackEdit::Scale{t(start), t(duration), t(to)}}; }

Segment file(const char* path, double source_start, double source_duration, double start, double duration,
             bool scaled = false) {
  return {std::string(path), t(source_start), t(source_duration), t(start), t(duration), scaled};
}
Segment gap(double start, double duration) { return {std::nullopt, Time{0}, Time{0}, t(start), t(duration), false}; }

TEST(CompositionTrack, BuiltFromEdits) {
  struct Case {
    const char* name;
    std::vector<TrackEdit> edits;
    // Compared in order and field by field, the `scaled` flag included.
    std::vector<Segment> want;
  };
  // In the second case `b` lasts 2 s and lands at 1 s: `a` splits into 0-1 and 1-4, then the
  // second half moves to 3 s and the gap from 4 to 6 s.
  const std::vector<Case> cases = {
      {"a leading gap is explicit", {insert("a", 1, 2, 10)}, {gap(0, 10), file("a", 1, 2, 10, 2)}},
      {"an insert inside a segment splits it and pushes the rest",
       {insert("a", 0, 4, 0), empty(4, 1), insert("b", 0, 2, 1)},
       {file("a", 0, 1, 0, 1), file("b", 0, 2, 1, 2), file("a", 1, 3, 3, 3), gap(6, 1)}},
      {"an insert at an edge splits nothing",
       {insert("a", 0, 2, 0), insert("b", 5, 1, 2)},
       {file("a", 0, 2, 0, 2), file("b", 5, 1, 2, 1)}},
      {"zero and negative durations are dropped", {insert("a", 0, 0, 0), empty(0, -1), scale(0, 0, 5)}, {}},
      {"a scale across segment edges splits, re-times and moves the rest",
       {insert("a", 0, 4, 0), insert("b", 0, 4, 4), scale(2, 4, 2)},
       {file("a", 0, 2, 0, 2), file("a", 2, 2, 2, 1, true), file("b", 0, 2, 3, 1, true), file("b", 2, 2, 4, 2)}},
      {"a zero scale changes nothing", {insert("a", 0, 4, 0), scale(1, 0, 3)}, {file("a", 0, 4, 0, 4)}},
      // Cutting a scaled segment splits its source in proportion, on the 48 kHz grid.
      {"a cut inside a scaled segment",
       {insert("a", 0, 4, 0), scale(0, 4, 2), insert("b", 0, 1, 0.5)},
       {file("a", 0, 1, 0, 0.5, true), file("b", 0, 1, 0.5, 1), file("a", 1, 3, 1.5, 1.5, true)}},
  };
  // The case name is printed on a mismatch, since all the cases share this one check.
  for (const Case& c : cases) {
    EXPECT_EQ(CompositionTrack::from_edits(c.edits).segments, c.want) << c.name;
  }
}

TEST(CompositionTrack, ScaledTimesFallOnWholeFramesFromTheRangeStart) {
  // A third of a second made to last a quarter: 0.25 s is 12,000 frames.
  const auto track =
      CompositionTrack::from_edits({insert("a", 0, 1.0 / 3, 0), insert("b", 0, 1, 1.0 / 3), scale(0, 1.0 / 3, 0.25)});
  // The range ends exactly where `b` starts, so neither cut splits anything.
  ASSERT_EQ(track.segments.size(), 2u);
  // A third of a second is 16,000 frames, and the ratio is 0.25 / (1/3) = 0.75.
  EXPECT_EQ(track.segments[0].duration.flicks, 12'000 * kFlicksPerFrame);
  EXPECT_EQ(track.segments[1].start, t(0.25));  // moved by to_duration - duration
}

TEST(CompositionTrack, CutReturnsTheFirstSegmentAtOrAfter) {
  CompositionTrack track = CompositionTrack::from_edits({insert("a", 0, 2, 0), insert("b", 0, 2, 2)});
  // The first three cuts fall on edges or past the end and leave two segments, so their order is
  // free. The cut at 1 s has to come last because it splits `a` and shifts the later indices.
  EXPECT_EQ(track.cut(t(0)), 0u);
  EXPECT_EQ(track.cut(t(2)), 1u);
  // Past the end the result is the segment count, which isn't a valid element.
  EXPECT_EQ(track.cut(t(9)), 2u);
  EXPECT_EQ(track.cut(t(1)), 1u);
  EXPECT_EQ(track.segments.size(), 3u);
}

}  // namespace
}  // namespace corvelin::av::audio::mix
