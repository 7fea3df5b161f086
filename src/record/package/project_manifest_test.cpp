/*
 * Checks the merging of sittings against real folders on disk: the exact bytes written, the cases
 * where nothing is written, and the main folder serving as a sitting. Each test writes sitting
 * manifests and a project through the shared helpers, then passes the returned metadata to
 * combined_manifest or write_project_manifest. The numbers are chosen so that each shift of index
 * and take shows in the result.
 */
#include "record/package/project_manifest.h"

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_sittings.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using format::RecordingMarker;
using format::RecordingMarkerType;

// The members initialise in the order they are declared, and each path is built from the one above
// it, so the order must stay. Every test gets its own fixture object.
class ProjectManifest : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"project-manifest"};
  fs::path package_ = scratch_ / "Talk.scrivala";
  fs::path target_ = package_ / "project-manifest.json";
};

// Covers the whole merge in one comparison: two usable sittings, between them three references
// that must be passed over, and in each sitting values that clash with the other's.
TEST_F(ProjectManifest, TwoFinishedSittingsCombineByteForByte) {
  format::RecordingManifest first = test_manifest("First", Date{763'031'700}, Date{763'031'760.25});
  first.script = {"Talk", {{0, "Intro", 2}}};
  first.sources[0].video_device_name = "First camera";
  // Leaves the first sitting without the screen source, so that source can reach the result only
  // through the second one.
  first.sources.pop_back();
  // Both segments share take 1, so the second sitting's takes move up by 1 while its indexes move
  // up by 2.
  first.segments = {test_segment(1, 1, {{"camera", "camera/seg-001.mov"}}, 2.5),
                    test_segment(2, 1, {{"camera", "camera/seg-002.mov"}})};
  first.markers = {RecordingMarker{1, 0.5, RecordingMarkerType::manual, "Nice", std::nullopt}};
  first.sidecars = {{format::RecordingSidecarKind::prompter, "prompter.jsonl", 1}};

  // Ended before the first one did: the last reference's end counts, not the latest.
  format::RecordingManifest second = test_manifest("Second", Date{763'031'720}, Date{763'031'730});
  // Uses the id "camera" again under another device name; the expected text keeps "First camera".
  second.sources[0].video_device_name = "Another camera";
  // Indexes 1, 2, 3 turn into 3, 4, 5 and takes 1, 2, 2 into 2, 3, 3. Segments 2 and 3 share a
  // take before and after, which shows that takes are shifted and not numbered anew.
  second.segments = {test_segment(1, 1, {{"camera", "camera/seg-001.mov"}, {"screen", "screen/seg-001.mov"}}, 4),
                     test_segment(2, 2, {{"camera", "camera/seg-002.mov"}}),
                     test_segment(3, 2, {{"camera", "camera/seg-003.mov"}})};
  second.segments[1].status = format::RecordingSegmentStatus::rejected;
  second.segments[1].chapter = 0;
  second.segments[1].retake_of = format::RecordingRetakeReference{0};
  second.segments[2].source_failures = std::map<std::string, std::string>{{"screen", "gone"}};
  // The retake marker follows its segment from 2 to 4. The next one names segment 9, which this
  // sitting doesn't have, and must be missing from the output.
  second.markers = {RecordingMarker{2, 0, RecordingMarkerType::retake, "Retake chapter 1", std::nullopt},
                    RecordingMarker{9, 1, RecordingMarkerType::cue, "Nowhere", "no such segment"}};
  // One relative and one absolute path: the first gets the "recordings/rec-002/" prefix, the
  // second stays as given.
  second.sidecars = {{format::RecordingSidecarKind::prompter, "prompter.jsonl", 1},
                     {format::RecordingSidecarKind::cursor, "/elsewhere/cursor.jsonl", 1}};

  write_sitting(package_, "rec-001", first);
  write_sitting(package_, "rec-002", second);
  // Left without an end date, which is what makes a sitting count as interrupted.
  write_sitting(package_, "rec-003", test_manifest("Interrupted", Date{763'031'800}));
  // A finished, readable sitting beside the package, so that only its place outside can be the
  // reason it is left out.
  write_sitting(scratch_.path(), "outside", test_manifest("Outside", Date{0}, Date{1}));
  // Of the five references, the second leaves the package, the third has no end and the fourth has
  // no folder. The first and last remain, so the numbering must run on from one to the other
  // without a gap.
  const auto metadata = write_project(package_, {"recordings/rec-001", "../recordings/outside", "recordings/rec-003",
                                                 "recordings/gone", "recordings/rec-002"});

  auto written = write_project_manifest(package_, metadata);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_TRUE(*written);
  // The session starts with the first sitting at 09:15:00 and ends with the second at 09:15:30,
  // although the first ran until 09:16:00.25. The title comes from the project, not from either
  // sitting.
  const std::string expected =
      R"({"markers":[{"name":"Nice","note":null,"segmentIndex":1,"timeInSegment":0.5,"type":"manual"},)"
      R"({"name":"Retake chapter 1","note":null,"segmentIndex":4,"timeInSegment":0,"type":"retake"}],)"
      R"("script":{"chapters":[{"index":0,"title":"Intro","wordCount":2}],"name":"Talk"},)"
      R"("segments":[)"
      R"({"chapter":null,"droppedSamples":{"audio":0,"video":0},"duration":2.5,)"
      R"("files":{"camera":"recordings\/rec-001\/camera\/seg-001.mov"},"index":1,"retakeOf":null,)"
      R"("startTimecode":"09:15:00:00","status":"good","take":1},)"
      R"({"chapter":null,"droppedSamples":{"audio":0,"video":0},"duration":1,)"
      R"("files":{"camera":"recordings\/rec-001\/camera\/seg-002.mov"},"index":2,"retakeOf":null,)"
      R"("startTimecode":"09:15:00:00","status":"good","take":1},)"
      R"({"chapter":null,"droppedSamples":{"audio":0,"video":0},"duration":4,)"
      R"("files":{"camera":"recordings\/rec-002\/camera\/seg-001.mov","screen":"recordings\/rec-002\/screen\/seg-001.mov"},)"
      R"("index":3,"retakeOf":null,"startTimecode":"09:15:00:00","status":"good","take":2},)"
      R"({"chapter":0,"droppedSamples":{"audio":0,"video":0},"duration":1,)"
      R"("files":{"camera":"recordings\/rec-002\/camera\/seg-002.mov"},"index":4,"retakeOf":{"chapter":0},)"
      R"("startTimecode":"09:15:00:00","status":"rejected","take":3},)"
      R"({"chapter":null,"droppedSamples":{"audio":0,"video":0},"duration":1,)"
      R"("files":{"camera":"recordings\/rec-002\/camera\/seg-003.mov"},"index":5,"retakeOf":null,)"
      R"("sourceFailures":{"screen":"gone"},"startTimecode":"09:15:00:00","status":"good","take":3}],)"
      R"("session":{"appVersion":"1.0","codec":"h264","endedAt":"2025-03-07T09:15:30.000Z",)"
      R"("frameRate":{"denominator":1,"dropFrame":false,"numerator":30},"id":"AAAAAAAA-0000-4000-8000-000000000000",)"
      R"("resolution":{"height":1080,"width":1920},"startedAt":"2025-03-07T09:15:00.000Z","title":"Package title"},)"
      R"("sidecars":[{"formatVersion":1,"kind":"prompter","path":"recordings\/rec-001\/prompter.jsonl"},)"
      R"({"formatVersion":1,"kind":"prompter","path":"recordings\/rec-002\/prompter.jsonl"},)"
      R"({"formatVersion":1,"kind":"cursor","path":"\/elsewhere\/cursor.jsonl"}],)"
      R"("sources":[{"audioDeviceName":"","directory":"camera","id":"camera","kind":"cameraMic",)"
      R"("videoDeviceName":"First camera"},)"
      R"({"audioDeviceName":"","directory":"screen","id":"screen","kind":"screenSystemAudio","videoDeviceName":""}],)"
      R"("version":1})";
  // Comparing the text and not a decoded manifest also pins down key order, escaped slashes and
  // which absent fields are written as null.
  EXPECT_EQ(read_text(target_), expected);
}

// One finished and one interrupted sitting make a single usable one, which is below the threshold.
TEST_F(ProjectManifest, NothingIsWrittenForFewerThanTwoFinishedSittings) {
  write_sitting(package_, "rec-001", test_manifest("First", Date{0}, Date{1}));
  write_sitting(package_, "rec-002", test_manifest("Interrupted", Date{2}));
  const auto metadata = write_project(package_, {"recordings/rec-001", "recordings/rec-002"});
  // Stands for the file of an earlier run; the content is no manifest, so any write would show.
  write_text(target_, "kept");
  auto written = write_project_manifest(package_, metadata);
  ASSERT_TRUE(written);
  EXPECT_FALSE(*written);
  EXPECT_EQ(read_text(target_), "kept");
  // Combining succeeds with one sitting while writing declines, and with only the interrupted one
  // there is nothing to combine at all.
  EXPECT_EQ(combined_manifest(package_, metadata)->sittings, 1u);
  EXPECT_FALSE(combined_manifest(package_, write_project(package_, {"recordings/rec-002"})));
}

// The main folder comes first here, so it supplies the session and its shape as well as unprefixed
// paths.
TEST_F(ProjectManifest, TheMainFolderAsASittingAndAScreenOnlySession) {
  format::RecordingManifest own = test_manifest("Own", Date{0}, Date{1});
  own.session.shape = format::RecordingSessionShape::screenOnly;
  // A single segment numbered 4 with take 2 tells the largest number from the count: the next
  // sitting's segment must become 5 with take 3, not 2 and 2.
  own.segments = {test_segment(4, 2, {{"screen", "screen/seg-004.mov"}})};
  // Written straight to the package root, because write_sitting puts its folders under
  // "recordings".
  write_text(format::PrompterProjectLayout::manifest(package_), format::RecordingManifestCodec::encode(own, true));
  format::RecordingManifest later = test_manifest("Later", Date{2}, Date{3});
  later.segments = {test_segment(1, 1, {{"camera", "camera/seg-001.mov"}})};
  write_sitting(package_, "rec-001", later);
  const auto metadata = write_project(package_, {".", "recordings/rec-001"});

  const auto combined = combined_manifest(package_, metadata);
  ASSERT_TRUE(combined);
  ASSERT_EQ(combined->manifest.segments.size(), 2u);
  EXPECT_EQ(combined->manifest.segments[0].files.at("screen"), "screen/seg-004.mov");
  EXPECT_EQ(combined->manifest.segments[1].index, 5);
  EXPECT_EQ(combined->manifest.segments[1].take, 3);
  EXPECT_EQ(combined->manifest.sidecars->front().path, "prompter.jsonl");
  ASSERT_TRUE(*write_project_manifest(package_, metadata));
  // The shape belongs to the session, which is taken over from the first sitting, so it must also
  // survive encoding.
  EXPECT_NE(read_text(target_).find(R"("shape":"screenOnly")"), std::string::npos);
}

}  // namespace
}  // namespace corvelin::record
