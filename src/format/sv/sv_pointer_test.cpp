/*
 * Checks how pointer sources and style commands are derived, using real files in a temporary
 * package folder. The SVPointerRecording tests build a manifest in memory and call pointer
 * directly, varying one condition per table row. The SVPointer tests go through sources and batch
 * with two sittings on disk, or feed styles straight to style_commands. Expected paths start with
 * "../" because the project folder sits one level below the package folder.
 */
#include "format/sv/sv_pointer.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "format/edit/edit_style.h"
#include "format/package/package_layout.h"
#include "format/sv/sv_package.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three parameters are the fields that pointer judges a screen by; the rest is fixed.
RecordingSource screen_source(std::optional<std::string> kind, std::optional<std::uint32_t> display,
                              std::optional<bool> captures_cursor) {
  RecordingSource s;
  s.id = "screen";
  s.kind = RecordingSourceKind::screenSystemAudio;
  s.directory = "screen";
  s.source_kind = std::move(kind);
  s.display_id = display;
  s.captures_cursor = captures_cursor;
  return s;
}

// A sitting with a camera and a whole-display screen, segments 1.. `count`, a cursor log and its artwork.
RecordingManifest pointer_manifest(std::int64_t count = 1) {
  RecordingManifest m = sitting_manifest({});
  // Lands at index 1, behind the camera, which is why the cases below change sources[1]. Leaving
  // captures_cursor unset exercises its fallback to true.
  m.sources.push_back(screen_source("display", 1, std::nullopt));
  for (std::int64_t i = 1; i <= count; ++i) m.segments.push_back(recorded_segment(i, 5));
  m.sidecars = std::vector<RecordingSidecar>{{RecordingSidecarKind::cursor, "cursor.jsonl", 1},
                                             {RecordingSidecarKind::cursorArtwork, "cursor-art.jsonl", 1}};
  return m;
}

project_folder::ProjectFolder twin_folder(const SVTestPackage& disk) {
  // The folder is a child of the package, so a log beside the manifest is expected as
  // "../cursor.jsonl".
  return project_folder::ProjectFolder::create(standardized(disk.path()) / "engine");
}

TEST(SVPointerRecording, PointerSourceConditions) {
  SVTestPackage disk;
  disk.file("cursor.jsonl", "{}\n").file("cursor-art.jsonl", "{}\n");
  // This file really exists outside the sitting, so the case that points to it fails for leaving
  // the folder and not for a missing file.
  disk.file("../outside.jsonl", "{}\n");
  const auto folder = twin_folder(disk);
  // The baseline result; the two variants below differ from it in one field each.
  const PointerSource whole{
      .cursor = "../cursor.jsonl", .artwork = "../cursor-art.jsonl", .segment = 1, .offset = Time{}, .baked = true};
  auto without_artwork = whole;
  without_artwork.artwork.reset();
  auto unbaked = whole;
  unbaked.baked = false;

  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*change)(RecordingManifest&);
    std::int64_t segment;
    std::optional<PointerSource> expected;
  };
  // Each row alters a fresh manifest in one respect. Rows expecting no value cover the conditions
  // that drop the source, while missing artwork or an uncaptured cursor only changes a field of
  // it.
  const Case cases[] = {
      {"whole display", [](RecordingManifest&) {}, 1, whole},
      {"segment not listed", [](RecordingManifest&) {}, 2, std::nullopt},
      {"window capture", [](RecordingManifest& m) { m.sources[1].source_kind = "window"; }, 1, std::nullopt},
      {"kind compared exactly", [](RecordingManifest& m) { m.sources[1].source_kind = "Display"; }, 1, std::nullopt},
      {"no kind, a display", [](RecordingManifest& m) { m.sources[1].source_kind.reset(); }, 1, whole},
      {"no kind, no display",
       [](RecordingManifest& m) {
         m.sources[1].source_kind.reset();
         m.sources[1].display_id.reset();
       },
       1, std::nullopt},
      {"no screen source", [](RecordingManifest& m) { m.sources.pop_back(); }, 1, std::nullopt},
      {"cursor not captured", [](RecordingManifest& m) { m.sources[1].captures_cursor = false; }, 1, unbaked},
      {"cursor captured", [](RecordingManifest& m) { m.sources[1].captures_cursor = true; }, 1, whole},
      {"no sidecars", [](RecordingManifest& m) { m.sidecars.reset(); }, 1, std::nullopt},
      {"first cursor empty",
       [](RecordingManifest& m) {
         // The usable "cursor.jsonl" entry is still in the list, now second, so the empty result
         // shows that the search does not move on to it.
         m.sidecars->insert(m.sidecars->begin(), {RecordingSidecarKind::cursor, "", 1});
       },
       1, std::nullopt},
      {"cursor leaves the sitting", [](RecordingManifest& m) { (*m.sidecars)[0].path = "../outside.jsonl"; }, 1,
       std::nullopt},
      {"cursor absolute", [](RecordingManifest& m) { (*m.sidecars)[0].path = "/etc/hostname"; }, 1, std::nullopt},
      {"cursor not on disk", [](RecordingManifest& m) { (*m.sidecars)[0].path = "gone.jsonl"; }, 1, std::nullopt},
      {"artwork not on disk", [](RecordingManifest& m) { (*m.sidecars)[1].path = "gone.jsonl"; }, 1, without_artwork},
  };
  for (const Case& c : cases) {
    // Filled in directly instead of through create, so no manifest has to be on disk; only the
    // sidecar files are looked up.
    SVPointerRecording recording{pointer_manifest(), standardized(disk.path())};
    c.change(recording.manifest);
    EXPECT_EQ(recording.pointer(c.segment, folder), c.expected) << c.name;
  }
}

// Expected values are in flicks, 705,600,000 to the second, so the 0.75 seconds between 0.5 and
// 1.25 become 529,200,000.
TEST(SVPointerRecording, OffsetIsScreenAgainstTheReferenceSource) {
  SVTestPackage disk;
  disk.file("cursor.jsonl", "{}\n");
  struct Case {
    RecordingSessionShape shape;
    std::map<std::string, double> offsets;
    std::int64_t flicks;
  };
  // A missing, negative or NaN start counts as 0, hence 0 - 0.5 seconds, or -352,800,000. The last
  // two rows pin the rounding to steps of 14,700 flicks, 1/48,000 of a second: 0.00001 s is 0.48
  // of a step and gives 0, 0.00002 s is 0.96 and gives one step.
  const Case cases[] = {
      {RecordingSessionShape::camera, {{"camera", 0.5}, {"screen", 1.25}}, 529'200'000},
      {RecordingSessionShape::screenOnly, {{"camera", 0.5}, {"screen", 1.25}}, 0},
      {RecordingSessionShape::camera, {{"camera", 0.5}}, -352'800'000},
      {RecordingSessionShape::camera, {{"camera", 0.5}, {"screen", -2}}, -352'800'000},
      {RecordingSessionShape::camera, {{"camera", 0.5}, {"screen", kNaN}}, -352'800'000},
      {RecordingSessionShape::camera, {{"camera", kNaN}, {"screen", 0.00001}}, 0},
      {RecordingSessionShape::camera, {{"camera", kNaN}, {"screen", 0.00002}}, 14'700},
  };
  for (const Case& c : cases) {
    SVPointerRecording recording{pointer_manifest(), standardized(disk.path())};
    recording.manifest.session.shape = c.shape;
    // Replaces all offsets of the segment, so a source left out of the row has none at all.
    recording.manifest.segments[0].source_start_offsets = c.offsets;
    const auto source = recording.pointer(1, twin_folder(disk));
    // Must stop the test on failure, because the next line dereferences the source.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->offset.flicks, c.flicks) << c.offsets.size();
  }
}

// Two sittings: A numbers its segments 1, 2, 3 and B 1, 2 (merged 4 and 5). Only the screen items of
// segments 2 and 5 and the camera of 3 are registered.
struct TwoSittings {
  SVTestPackage disk;
  SVPackage package = in_memory_package();
  SVImporterMedia media;

  TwoSittings() {
    RecordingManifest b = pointer_manifest(2);
    // Gives merged segment 5 a screen start of 1 and no camera start, so its expected offset is 1.
    // Sitting A also has a segment 2, and this value helps tell the two apart.
    b.segments[1].source_start_offsets = std::map<std::string, double>{{"screen", 1}};
    disk.sitting("recordings/A", pointer_manifest(3)).sitting("recordings/B", b);
    // Only the cursor logs are written. The manifests list artwork too, but without a file it is
    // left out of the expected patches.
    disk.file("recordings/A/cursor.jsonl", "{}\n").file("recordings/B/cursor.jsonl", "{}\n");
    package.package_url = standardized(disk.path());
    package.recording_folders = {{0, "recordings/A"}, {1, "recordings/B"}};
    // Merged 4 and 5 become 1 and 2 in recording 1 by subtracting the three segments of recording
    // 0.
    for (std::int64_t merged = 1; merged <= 5; ++merged) {
      package.recording_of_segment[merged] = merged <= 3 ? 0 : 1;
      package.segment_in_recording[merged] = merged <= 3 ? merged : merged - 3;
    }
    media.by_segment[2]["screen"].id = "med_sv02screen";
    // A segment with a camera item but no screen item, which must yield no command.
    media.by_segment[3]["camera"].id = "med_sv03camera";
    media.by_segment[5]["screen"].id = "med_sv05screen";
  }
};

// Spells out the JSON by hand, so the key names and the offset in seconds are checked as well as
// the values.
JSONValue pointer_patch(std::string_view folder, std::int64_t segment, double offset) {
  JSONObject pointer;
  pointer.set("cursor", std::string("../recordings/") + std::string(folder) + "/cursor.jsonl");
  pointer.set("segment", static_cast<double>(segment));
  pointer.set("offset", offset);
  pointer.set("baked", true);
  JSONObject patch;
  patch.set("pointer", JSONValue(std::move(pointer)));
  return JSONValue(std::move(patch));
}

// Both commands carry segment 2: merged 2 is A's second and merged 5 is B's second. The cursor
// path and offset show which manifest was read.
TEST(SVPointer, SourcesUseEachSittingsOwnSegmentIndex) {
  TwoSittings t;
  const auto commands = sv_pointer::sources(t.package, t.media, twin_folder(t.disk));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], (EditCommand{UpdateMediaArgs{"med_sv02screen", pointer_patch("A", 2, 0)}}));
  EXPECT_EQ(commands[1], (EditCommand{UpdateMediaArgs{"med_sv05screen", pointer_patch("B", 2, 1)}}));
}

TEST(SVPointer, UnreadableSittingsAndUnmappedSegmentsAreSkipped) {
  TwoSittings t;
  // Each of the two screen items is lost for a different reason: A can no longer be read, while B
  // still can but merged 5 has no own index.
  std::filesystem::remove(t.disk.path() / "recordings/A/manifest.json");
  t.package.segment_in_recording.erase(5);
  EXPECT_TRUE(sv_pointer::sources(t.package, t.media, twin_folder(t.disk)).empty());

  TwoSittings escaping;
  // One folder climbs out of the package and the other is absolute; create gives nothing for
  // either, so no command remains.
  escaping.package.recording_folders = {{0, "../elsewhere"}, {1, "/abs"}};
  EXPECT_TRUE(sv_pointer::sources(escaping.package, escaping.media, twin_folder(escaping.disk)).empty());
}

// The same non-default style is used twice, first with cursor logs present and then without them.
TEST(SVPointer, BatchCarriesTheStyleOnlyWithSomeSource) {
  TwoSittings t;
  t.package.edit.style.pointer_scale = 3;
  t.package.edit.style.click_ripples = false;
  const auto batch = sv_pointer::batch(t.package, t.media, twin_folder(t.disk));
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Scrivala pointer");
  EXPECT_EQ(batch->author, "system");
  // Two media updates come first, for merged segments 2 and 5, so the style commands sit at
  // indexes 2 and 3.
  ASSERT_EQ(batch->commands.size(), 4u);
  EXPECT_EQ(batch->commands[2], (EditCommand{SetPointerStyleArgs{.scale = 3.0}}));
  EXPECT_EQ(batch->commands[3], (EditCommand{SetClickRipplesArgs{.enabled = false}}));

  // The manifests stay readable here; only the logs are gone. That is enough to leave no source,
  // and the changed style alone does not produce a batch.
  std::filesystem::remove(t.disk.path() / "recordings/A/cursor.jsonl");
  std::filesystem::remove(t.disk.path() / "recordings/B/cursor.jsonl");
  EXPECT_FALSE(sv_pointer::batch(t.package, t.media, twin_folder(t.disk)));
}

TEST(SVPointer, StyleCommands) {
  const RGBA green{0, 1, 0, 1};
  // One step of blue away from the default E34611, the smallest change an eight-bit colour can
  // have.
  const RGBA e34612{227.0 / 255.0, 70.0 / 255.0, 18.0 / 255.0, 1};
  struct Case {
    double scale;
    bool hides;
    bool ripples;
    const char* colour;
    std::vector<EditCommand> expected;
  };
  // Expected commands hold only what differs from the defaults. Lower case, outer spaces or a
  // missing # still read as the default colour, while "red" and "#FFF" bring no colour along. With
  // ripples off, the command is sent in each case, and carries a colour only for the valid green.
  const Case cases[] = {
      {1.5, true, true, "#E34611", {}},
      {2, true, true, "#E34611", {EditCommand{SetPointerStyleArgs{.scale = 2.0}}}},
      {1.5, false, true, "#E34611", {EditCommand{SetPointerStyleArgs{.hidesWhenIdle = false}}}},
      {9, true, true, "#E34611", {EditCommand{SetPointerStyleArgs{.scale = 4.0}}}},
      {1.5, true, true, "#e34611", {}},
      {1.5, true, true, "  E34611 ", {}},
      {1.5, true, true, "#E34612", {EditCommand{SetClickRipplesArgs{.color = e34612}}}},
      {1.5, true, true, "red", {}},
      {1.5, true, true, "#FFF", {}},
      {1.5, true, false, "#E34611", {EditCommand{SetClickRipplesArgs{.enabled = false}}}},
      {1.5, true, false, "#FFF", {EditCommand{SetClickRipplesArgs{.enabled = false}}}},
      {1.5, true, false, "#00FF00", {EditCommand{SetClickRipplesArgs{.enabled = false, .color = green}}}},
  };
  for (const Case& c : cases) {
    EditStyle style;
    style.pointer_scale = c.scale;
    style.pointer_hides_when_idle = c.hides;
    style.click_ripples = c.ripples;
    style.click_ripple_color_hex = c.colour;
    // Sanitizing first is what turns the scale of 9 into the expected 4; style_commands itself
    // sets no limit.
    EXPECT_EQ(sv_pointer::style_commands(style.sanitized()), c.expected) << c.scale << " " << c.colour;
  }
}

}  // namespace
}  // namespace corvelin::format
