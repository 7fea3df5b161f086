/*
 * Checks EditorTimelineBuilder from the bottom up: the start offset of one source, then the
 * lined-up length of a segment, then whole clip lists. The small builders at the top fill in only
 * the fields these tests depend on, and the manifest they make goes straight into clips() together
 * with an edit document and a map of recording indices. The first two tests walk tables of cases,
 * while the clip tests compare whole EditorTimelineClip values, so a change to a field the case is
 * not about shows up too.
 */
#include "format/recording/editor_timeline.h"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

constexpr double kTimelineNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTimelineInf = std::numeric_limits<double>::infinity();
using Seconds = std::map<std::string, double>;

// Only the index, take and length are set. A segment made here has no source entries of its own,
// so the length the clip tests see is the declared duration.
RecordingSegment timeline_segment(std::int64_t index, std::int64_t take, double duration) {
  RecordingSegment s;
  s.index = index;
  s.take = take;
  s.duration = duration;
  return s;
}

// The segment has movies for "camera" and "screen" only, which is what lets a case name some other
// source and expect it to be ignored. Passing nullopt leaves a map absent, while an empty Seconds
// makes it present but without entries.
RecordingSegment with_sources(double duration, std::optional<Seconds> durations, std::optional<Seconds> offsets) {
  RecordingSegment s = timeline_segment(0, 1, duration);
  s.files = {{"camera", "camera/0.mov"}, {"screen", "screen/0.mov"}};
  s.source_durations = std::move(durations);
  s.source_start_offsets = std::move(offsets);
  return s;
}

RecordingManifest timeline_manifest_of(std::vector<RecordingSegment> segments) {
  RecordingSession session{*Uuid::parse("00000000-0000-4000-8000-0000000000AA"),
                           "",
                           Date{},
                           std::nullopt,
                           {},
                           {},
                           RecordingCodec::hevc,
                           "",
                           RecordingSessionShape::camera};
  // The values are positional, so reordering the fields of RecordingManifest means changing this
  // line as well.
  return RecordingManifest{1, std::move(session), {}, {}, std::move(segments), {}, std::nullopt, std::nullopt};
}

// The tag becomes the last digit of the id and has to be a hex digit, because the parsed Uuid is
// dereferenced without a check. Distinct tags let a test tell which clips were kept.
EditClip timeline_clip(std::int64_t segment_index, double start, double end, double speed, char tag) {
  const std::string id = std::string("00000000-0000-4000-8000-00000000000") + tag;
  return EditClip{*Uuid::parse(id), segment_index, 0, start, end, speed};
}

TEST(EditorTimeline, StartOffsetCountsOnlyPositiveFiniteEntries) {
  struct Case {
    std::optional<Seconds> offsets;
    double expected;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {Seconds{{"camera", 0.3}}, 0.3},
      {Seconds{{"screen", 0.3}}, 0},
      {Seconds{{"camera", -0.3}}, 0},
      {Seconds{{"camera", kTimelineNaN}}, 0},
      {Seconds{{"camera", kTimelineInf}}, 0},
  };
  for (const Case& c : cases) {
    // The question is asked for "camera" each time, so the case holding only a "screen" offset
    // must give 0.
    EXPECT_EQ(EditorTimelineBuilder::start_offset("camera", with_sources(10, std::nullopt, c.offsets)), c.expected);
  }
}

TEST(EditorTimeline, AlignedDurationLinesSourcesUp) {
  struct Case {
    const char* what;
    double duration;
    std::optional<Seconds> durations;
    std::optional<Seconds> offsets;
    double expected;
  };
  const Case cases[] = {
      {"declared only", 10, std::nullopt, std::nullopt, 10},
      {"negative declared", -1, std::nullopt, std::nullopt, 0},
      {"NaN declared", kTimelineNaN, std::nullopt, std::nullopt, 0},
      {"capped by declared", 10, Seconds{{"camera", 10.4}, {"screen", 10.1}}, Seconds{{"camera", 0.3}}, 10},
      {"no declared", 0, Seconds{{"camera", 10.4}, {"screen", 10.1}}, Seconds{{"camera", 0.3}}, 10.1},
      {"shortest source", 10, Seconds{{"camera", 9.5}, {"screen", 9.8}}, std::nullopt, 9.5},
      {"offset beyond length", 10, Seconds{{"camera", 0.2}}, Seconds{{"camera", 0.5}}, 0},
      {"bad offsets", 0, Seconds{{"camera", 5}}, Seconds{{"camera", -0.3}, {"screen", kTimelineNaN}}, 5},
      {"empty offsets map", 0, Seconds{{"camera", 5}, {"screen", 6}}, Seconds{}, 5},
      {"non-finite source skipped", 10, Seconds{{"camera", kTimelineNaN}, {"screen", kTimelineInf}}, std::nullopt, 10},
      {"source without movie ignored", 10, Seconds{{"extra", 2}, {"screen", 8}}, std::nullopt, 8},
      {"no entries", 7, Seconds{}, std::nullopt, 7},
      {"negative source", 10, Seconds{{"camera", -4}}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // Compared with a small tolerance because offsets are subtracted in floating point: 10.4 - 0.3
    // need not equal 10.1 to the last bit. In "capped by declared" the sources leave about 10.1 s
    // and the declared 10 s wins; with 0 declared there is no cap.
    EXPECT_DOUBLE_EQ(EditorTimelineBuilder::aligned_duration(with_sources(c.duration, c.durations, c.offsets)),
                     c.expected)
        << c.what;
  }
}

TEST(EditorTimeline, ClipsAreLaidEndToEndBySpeed) {
  // One take, so the clips play in the order listed; index 3 is listed twice and the later one counts.
  RecordingManifest m = timeline_manifest_of(
      {timeline_segment(0, 1, 20), timeline_segment(3, 1, 5), timeline_segment(1, 1, 20), timeline_segment(3, 1, 12)});
  // The two segments with index 3 get different chapters, so the expected chapter 7 proves which
  // one was picked.
  m.segments[1].chapter = 2;
  m.segments[3].chapter = 7;
  EditDocument d;
  d.clips = std::vector<EditClip>{
      timeline_clip(0, 0, 4, 1, '1'),    timeline_clip(1, 2, 6, 2, '2'),
      timeline_clip(9, 0, 4, 1, '3'),     // no such segment: dropped, no gap
      timeline_clip(0, 5, 5, 1, '4'),     // nothing left after fitting: dropped
      timeline_clip(3, 10, 13, 20, '5'),  // the later segment 3 (12 s, take 4, chapter 7), speed capped at 8
      timeline_clip(0, 1, 2, 1, '6'),
  };
  const auto out = EditorTimelineBuilder::clips(m, d, {});
  ASSERT_EQ(out.size(), 4u);
  // Four of the six clips remain. The first lasts 4 s, and the second plays 4 s at speed 2, so the
  // third starts at 4 + 2 = 6.
  EXPECT_EQ(out[0],
            (EditorTimelineClip{std::nullopt, "00000000-0000-4000-8000-000000000001", 0, 1, 0, 0, 4, 20, 0, 1}));
  EXPECT_EQ(out[1].timeline_start, 4);
  EXPECT_EQ(out[1].segment_index, 1);
  EXPECT_EQ(out[1].speed, 2);
  EXPECT_EQ(out[2], (EditorTimelineClip{7, "00000000-0000-4000-8000-000000000005", 3, 1, 0, 10, 12, 12, 6, 8}));
  // The clip before asked for 10 to 13 but its segment ends at 12, so 2 s are left, played at
  // speed 8 in 0.25 s.
  EXPECT_EQ(out[3].timeline_start, 6 + 2.0 / 8);
  EXPECT_EQ(out[3].clip_id, "00000000-0000-4000-8000-000000000006");
}

// A document without clips yields one clip for each segment that has a length, by rising segment
// index and not in manifest order: 1 (4 s) comes before 2, which therefore starts at 4, and the
// empty segment 5 is dropped. The map {2, 9} gives segment 2 the recording index 9, and a segment
// it does not list gets 0.
TEST(EditorTimeline, MaterialisedSegmentsBecomeWholeClips) {
  const RecordingManifest m =
      timeline_manifest_of({timeline_segment(2, 1, 3), timeline_segment(1, 1, 4), timeline_segment(5, 1, 0)});
  const auto out = EditorTimelineBuilder::clips(m, EditDocument{}, {{2, 9}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (EditorTimelineClip{std::nullopt, "5356434C-4950-0000-0000-000000000001", 1, 1, 0, 0, 4, 4, 0, 1}));
  EXPECT_EQ(out[1], (EditorTimelineClip{std::nullopt, "5356434C-4950-0000-0000-000000000002", 2, 1, 9, 0, 3, 3, 4, 1}));
}

}  // namespace
}  // namespace corvelin::format
