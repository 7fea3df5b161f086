/*
 * Checks how edited clips become back-to-back spans on a timeline, and how a stretch of one
 * segment's source is found again there. A span carries its segment, source range and speed, with
 * start and duration as Time ticks. The lookup is asked in segment seconds and answers in timeline
 * seconds, so the expected values follow from source length divided by speed.
 */
#include "format/sv/sv_timeline.h"

#include <gtest/gtest.h>

#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

Time timeline_seconds(double s) { return Time::from_seconds(s); }

TEST(SVTimeline, LaysClipsEndToEndDroppingThoseThatLastNothing) {
  const SVTimeline timeline = SVTimeline::create({
      editor_clip(1, 0, 10, 2),                       // 5 s
      editor_clip(1, 8, 4),                           // ends before it starts
      editor_clip(2, 3, 3 + 0.4 / 48000),             // under half a step
      editor_clip(2, 0, 3), editor_clip(3, 1, 2, 0),  // no speed: lasts as long as time can
  });
  ASSERT_EQ(timeline.spans.size(), 3u);
  // The 10 s of source last 5 s at double speed, written as 240,000 steps of 14,700 ticks: a step
  // is 1/48000 s and a second is 705,600,000 ticks.
  EXPECT_EQ(timeline.spans[0], (SVSpan{1, 0, 10, 2, Time{}, Time{240'000LL * 14'700}}));
  EXPECT_EQ(timeline.spans[1], (SVSpan{2, 0, 3, 1, timeline_seconds(5), timeline_seconds(3)}));
  EXPECT_EQ(timeline.spans[2].start, timeline_seconds(8));
  EXPECT_GT(timeline.spans[2].duration, timeline_seconds(1e9));
}

TEST(SVTimeline, PiecesOfAStretch) {
  // Segment 1 is cut in two adjacent clips, then played again later; segment 2 at double speed.
  const SVTimeline timeline = SVTimeline::create({
      editor_clip(1, 2, 12),     // 0-10
      editor_clip(1, 12, 20),    // 10-18
      editor_clip(2, 0, 10, 2),  // 18-23
      editor_clip(1, 30, 40),    // 23-33
  });
  struct Case {
    const char* what;
    std::int64_t segment;
    double start, end;
    std::vector<SVPiece> pieces;
  };
  // Asked and expected ranges are on different clocks. For 2 to 6 of segment 2, whose clip starts
  // at 18 and plays twice as fast, the piece runs from 18 + 2/2 = 19 to 18 + 6/2 = 21.
  const Case cases[] = {
      {"segment never played", 9, 0, 100, {}},
      {"overlap under a microsecond", 1, 0, 2 + 0.9e-6, {}},
      {"before the first clip", 1, 0, 2, {}},
      {"adjacent clips merge", 1, 5, 15, {{3, 13}}},
      {"played twice, in timeline order", 1, 19, 35, {{17, 18}, {23, 28}}},
      {"ends at the clip's end, not the asked end", 1, 38, 99, {{31, 33}}},
      {"at double speed", 2, 2, 6, {{19, 21}}},
  };
  for (const Case& c : cases) {
    const std::vector<SVPiece> pieces = timeline.pieces(c.segment, c.start, c.end);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.what;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_NEAR(pieces[i].start, c.pieces[i].start, 1e-9) << c.what;
      EXPECT_NEAR(pieces[i].end, c.pieces[i].end, 1e-9) << c.what;
    }
  }
}

TEST(SVTimeline, PiecesAbuttingOnTheTimelineMergeWhateverTheirSourceGaps) {
  const SVTimeline timeline =
      SVTimeline::create({editor_clip(1, 0, 1), editor_clip(1, 1.001, 2), editor_clip(1, 2.01, 3)});
  const auto pieces = timeline.pieces(1, 0, 3);
  ASSERT_EQ(pieces.size(), 1u);  // the timeline has no gaps, so source gaps do not show there
  // The three lengths add up to 1 + 0.999 + 0.99 = 2.989 s, not the 3 s of source asked for.
  EXPECT_NEAR(pieces[0].end, timeline.spans[2].start.seconds() + 0.99, 1e-9);
}

}  // namespace
}  // namespace corvelin::format
