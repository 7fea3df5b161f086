/*
 * Checks how segments are merged into take spans, using hand-made segments that cover order,
 * missing starts, NaN and signed zero, and that an unreadable package gives an empty list instead
 * of an error.
 */
#include "app/export_model/take_spans.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/model/project.h"

namespace corvelin::app::exporting {
namespace {

// Sets just the three fields that take_spans reads; the rest keep their defaults.
format::EditorTimelineSegment segment(std::int64_t take, std::optional<double> start, double duration) {
  format::EditorTimelineSegment s;
  s.take = take;
  s.timeline_start = start;
  s.duration = duration;
  return s;
}

TEST(ExportTakeSpans, OneSpanPerTakeInOrderOfFirstAppearance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<format::EditorTimelineSegment> segments = {
      segment(3, 10.0, 2.0),         segment(1, 0.0, 4.0),
      segment(3, 6.0, 1.5),          segment(7, std::nullopt, 5.0),  // never on the timeline: no span
      segment(1, std::nullopt, 1.0),                                 // off the timeline, still counted in the length
      segment(9, nan, 1.0),          segment(9, 12.0, 1.0),          // a NaN start never wins over a number
      segment(11, -0.0, 1.0),        segment(11, 0.0, 1.0),          // -0 comes before +0 in total order
  };
  const std::vector<TakeSpan> spans = take_spans(segments);
  ASSERT_EQ(spans.size(), 4u);
  // Take 3 comes first because its segment does, though it starts later than take 1. Its start is
  // the smaller of 10 and 6, and its length is 2 + 1.5 = 3.5.
  EXPECT_EQ(spans[0], (TakeSpan{3, 6.0, 3.5}));
  EXPECT_EQ(spans[1], (TakeSpan{1, 0.0, 5.0}));
  EXPECT_EQ(spans[2], (TakeSpan{9, 12.0, 2.0}));
  EXPECT_EQ(spans[3].take, 11);
  // Comparing with == can't tell -0 from +0, so the sign bit is checked.
  EXPECT_TRUE(std::signbit(spans[3].start));
  EXPECT_TRUE(take_spans({}).empty());
}

TEST(ExportTakeSpans, APackageThatDoesNotLoadHasNone) {
  const auto missing = std::filesystem::temp_directory_path() / "corvelin-no-such-package.scrivala";
  EXPECT_TRUE(read_takes(missing, Project{}).empty());
}

}  // namespace
}  // namespace corvelin::app::exporting
