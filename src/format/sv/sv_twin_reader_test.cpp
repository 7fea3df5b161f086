/*
 * Builds small twins over a package of three segments and checks what reading them back gives:
 * clips, segments, take order and warnings. The first case calls the free read function; the last
 * constructs a Reader and calls run() before asking it for spans. Expected times use two scales,
 * seconds on the timeline and seconds in a take's source, which part ways once a clip has a speed
 * or a source start.
 */
#include "format/sv/sv_twin_reader.h"

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "format/testing/sv_twin_fixture.h"

namespace corvelin::format {
namespace {

// Without clips the document still gets a clip list, an empty one rather than none, and each
// segment is listed as switched off. The segments keep their duration of 10 but get no timeline
// start.
TEST(SVTwinReader, NoTakesWithoutCameraOrScreenTracks) {
  const SVPackage package = three_segments();
  Project project = Project::create("Twin");
  const SVTwinRead read = sv_twin_reading::read(project, package, package.recording_of_segment, {});
  EXPECT_EQ(read.document.clips, std::vector<EditClip>{});
  EXPECT_EQ(read.document.segment_enabled, (std::map<std::int64_t, bool>{{1, false}, {2, false}, {3, false}}));
  ASSERT_EQ(read.segments.size(), 3u);
  for (const EditorTimelineSegment& s : read.segments) {
    EXPECT_FALSE(s.is_on_timeline);
    EXPECT_FALSE(s.timeline_start);
    EXPECT_EQ(s.duration, 10);
  }
  EXPECT_TRUE(read.warnings.empty());
}

TEST(SVTwinReader, TakesFromTheCameraAndScreenTracks) {
  const SVPackage package = three_segments();
  Twin twin;
  // The numbers are start, duration, source start and, where given, speed. This clip fills 0 to 4
  // s from source 1 s on, hence the range 1 to 5 below. The shared linkGroup makes the camera and
  // screen clips one take, so four added clips give three.
  twin.add("Camera", "clip_a", "med_sv01camera", 0, 4, 1).linkGroup = "g1";
  twin.add("Screen", "clip_s", "med_sv01screen", 0, 4, 1).linkGroup = "g1";
  twin.add("Camera", "clip_b", "med_sv02camera", 4.0005, 2, 0, 2);  // a gap under 1 ms
  twin.add("Camera", "clip_frozen", "med_sv03camera", 6.0005, 1, 3).freezeFrame = true;
  const SVTwinRead read = twin.read(package);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();

  ASSERT_EQ(read.clips.size(), 3u);
  const std::string first_id = sv_twin_reading::uuid_for_engine_id("clip_a");
  EXPECT_EQ(read.clips[0], (EditorTimelineClip{std::nullopt, first_id, 1, 1, 0, 1, 5, 10, 0, 1}));
  EXPECT_EQ(read.clips[1].start, 0);
  EXPECT_EQ(read.clips[1].end, 4);  // 2 s at double speed
  EXPECT_EQ(read.clips[2].start, 3);
  EXPECT_EQ(read.clips[2].end, 3);  // a frozen frame plays no source
  EXPECT_EQ(read.clip_ids.at(first_id), "clip_a");
  EXPECT_EQ(read.linked_clips.at("clip_a"), (std::vector<std::string>{"clip_s", "clip_a"}));  // track order
  ASSERT_TRUE(read.document.clips);
  EXPECT_EQ(read.document.clips->size(), 3u);
  EXPECT_EQ(read.document.clips->at(1).speed, 2);

  ASSERT_EQ(read.segments.size(), 3u);
  EXPECT_EQ(read.segments[1].timeline_start, 4.0005);
  EXPECT_EQ(read.segments[1].duration, 2);
  EXPECT_TRUE(read.segments[2].is_on_timeline);
  // The segment counts no source, although the frozen clip fills 1 s of the timeline;
  // read.duration does include that second: 6.0005 + 1.
  EXPECT_EQ(read.segments[2].duration, 0);
  EXPECT_EQ(read.duration, 7.0005);
}

TEST(SVTwinReader, WarningsForWhatTheDocumentCannotHold) {
  const SVPackage package = three_segments();
  Twin twin;
  // clip_s starts at 1 s, before clip_a ends at 2 s, so they overlap. It ends at 3 s, which leaves
  // 2 ms before clip_b. clip_b ends at 4.002 s, so clip_c has a gap before it too, while clip_d
  // starts just where clip_c ends.
  twin.add("Camera", "clip_a", "med_sv01camera", 0, 2);
  twin.add("Screen", "clip_s", "med_sv01screen", 1, 2, 2);  // not linked: a second take
  twin.add("Camera", "clip_b", "med_sv02camera", 3.002, 1, 0, 10);
  twin.add("Camera", "clip_c", "med_sv01camera", 5, 1, 4);  // take 1 again
  twin.add("Camera", "clip_d", "med_sv01camera", 6, 1, 5);
  const SVTwinRead read = twin.read(package);
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{
                "Takes overlap at 00:01.000; the document plays them back to back.",
                "There's a gap before 00:03.002: the document can't hold; it plays the takes back to back.",
                "Clip clip_b plays at 10.0x, which the document can't hold.",
                "There's a gap before 00:05.000: the document can't hold; it plays the takes back to back.",
                "A take plays in more than one place; the document keeps each take together.",
            }));
  EXPECT_EQ(read.clips.size(), 5u);
  EXPECT_EQ(read.clips[2].speed, 10);
  EXPECT_EQ(read.clips[2].end, 10);  // 10 s of source, kept as the twin has it
}

TEST(SVTwinReader, TakeOrderKeepsUnusedTakesAfterTheirNeighbours) {
  const SVPackage package = three_segments();
  // The timeline orders the takes it plays, and an unused take goes after the one it followed in
  // the template. In the last case 3 followed 1, so 2, 1 on the timeline gives 2, 1, 3 and not 2,
  // 3, 1; in the first, 3 followed nothing and stays in front.
  struct Case {
    std::optional<std::vector<std::int64_t>> template_order;
    std::vector<std::pair<std::string, double>> timeline;  // media, start
    std::optional<std::vector<std::int64_t>> order;        // none: the manifest's own
  };
  const Case cases[] = {
      {std::vector<std::int64_t>{3, 1, 2},
       {{"med_sv02camera", 0}, {"med_sv01camera", 1}},
       std::vector<std::int64_t>{3, 2, 1}},
      {std::nullopt, {{"med_sv02camera", 0}}, std::nullopt},
      {std::vector<std::int64_t>{1, 3, 2},
       {{"med_sv02camera", 0}, {"med_sv01camera", 1}},
       std::vector<std::int64_t>{2, 1, 3}},
  };
  for (const Case& c : cases) {
    Twin twin;
    for (const auto& [media, start] : c.timeline) twin.add("Camera", "clip_" + media, media, start, 1);
    EditDocument template_document;
    template_document.take_order = c.template_order;
    const SVTwinRead read = twin.read(package, template_document);
    EXPECT_EQ(read.document.take_order, c.order);
    EXPECT_EQ(read.document.segment_enabled.at(3), false);
  }
}

TEST(SVTwinReader, SegmentSpans) {
  const SVPackage package = three_segments();
  Twin twin;
  twin.add("Camera", "clip_a", "med_sv01camera", 0, 2, 1);     // segment 1, 1-3 s
  twin.add("Camera", "clip_b", "med_sv01camera", 2, 3, 3);     // continues it: 3-6 s
  twin.add("Camera", "clip_c", "med_sv02camera", 5, 2, 0, 2);  // segment 2, 0-4 s
  // A span is asked for by timeline start and duration, and answered with a clip index and a
  // source range. From 1 s for 3 s starts at source 2 in clip_a and ends 2 s into clip_b, at
  // source 5.
  sv_twin_reading::Reader reader(twin.project, package, package.recording_of_segment, {});
  reader.run();

  // Across the cut between two clips of one segment, at double speed in the next take, at the very end.
  EXPECT_EQ(reader.segment_span(seconds(1), seconds(3), "Zoom"), (SVTakeSpan{0, 2, 5}));
  // 6 s is 1 s into clip_c, which at double speed is source 2; the half second asked for then
  // covers 1 s of source.
  EXPECT_EQ(reader.segment_span(seconds(6), seconds(0.5), "Zoom"), (SVTakeSpan{2, 2, 3}));
  EXPECT_TRUE(reader.record().warnings.empty());

  // Into another segment: cut short where its take ends.
  EXPECT_EQ(reader.segment_span(seconds(4), seconds(2), "Layout"), (SVTakeSpan{1, 5, 6}));
  EXPECT_EQ(reader.segment_span(seconds(8), seconds(1), "Zoom"), std::nullopt);
  // At the very end of the last take: on that take, with nothing of it left to play.
  EXPECT_EQ(reader.segment_span(seconds(7), seconds(1), "Zoom"), std::nullopt);
  // Warnings gather on the reader in the order of the calls, so the span at 8 s comes before the
  // one at 7 s.
  EXPECT_EQ(reader.record().warnings,
            (std::vector<std::string>{
                "Layout runs from 00:04.000 to 00:06.000, across a take; the document stops it where its take does.",
                "Zoom at 00:08.000 sits where no take plays; the document leaves it out.",
                "Zoom runs from 00:07.000 to 00:08.000, across a take; the document stops it where its take does.",
            }));

  const Project no_takes = Project::create("Twin");
  sv_twin_reading::Reader empty(no_takes, package, package.recording_of_segment, {});
  empty.run();
  EXPECT_EQ(empty.segment_span(Time{}, seconds(1), "Zoom"), std::nullopt);
  EXPECT_EQ(empty.record().warnings.size(), 1u);
}

}  // namespace
}  // namespace corvelin::format
