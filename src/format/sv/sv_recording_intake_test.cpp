/*
 * Tests the intake at two levels. Hand-built clip lists go straight to plays_uncut, while the
 * fixture runs the whole intake on a package and the twin imported from it. Those tests first
 * import, then change the package or its files where needed, and call run() last, since it reads
 * the fixture's package and twin as they stand at that moment. Results are checked as a batch of
 * named commands, and once also by applying the batch to a copy of the twin.
 */
#include "format/sv/sv_recording_intake.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/project.h"
#include "format/testing/sv_test_twin.h"

namespace corvelin::format {
namespace {

// Each clip's segment is 4 seconds long, so a clip from 0 to 4 is whole and anything shorter is a
// trim.
EditorTimelineClip take(std::int64_t segment, double start, double end, double at, double speed = 1) {
  EditorTimelineClip c;
  c.segment_index = segment;
  c.start = start;
  c.end = end;
  c.segment_duration = 4;
  c.timeline_start = at;
  c.speed = speed;
  return c;
}

// Each failing case breaks one rule and keeps the others. In "faster" the first clip lasts 4 /
// 1.25 = 3.2 seconds and the second starts at 3.2, so only the speed can fail it. The third clip
// of "whole, back to back" misses 0.0005 seconds at either end and must still pass, while a gap of
// 0.1 must not.
TEST(SVRecordingIntake, PlaysUncut) {
  struct Case {
    std::string name;
    std::vector<EditorTimelineClip> clips;
    bool uncut;
  };
  const std::vector<Case> cases = {
      {"no clips", {}, true},
      {"whole, back to back", {take(1, 0, 4, 0), take(2, 0, 4, 4), take(3, 0.0005, 3.9995, 8)}, true},
      {"out of order in the list", {take(2, 0, 4, 4), take(1, 0, 4, 0)}, true},
      {"trimmed at the end", {take(1, 0, 4, 0), take(2, 0, 3.5, 4)}, false},
      {"faster", {take(1, 0, 4, 0, 1.25), take(2, 0, 4, 3.2)}, false},
      {"gap", {take(1, 0, 4, 0), take(2, 0, 4, 4.1)}, false},
      {"played twice", {take(1, 0, 4, 0), take(1, 0, 4, 4)}, false},
      {"late start", {take(1, 0, 4, 0.5)}, false},
  };
  for (const Case& c : cases) {
    SVTwinRead reading;
    reading.clips = c.clips;
    EXPECT_EQ(sv_recording_intake::plays_uncut(reading), c.uncut) << c.name;
  }
}

// Keeps the batch's order, which the tests rely on when they compare the first few names.
std::vector<std::string> names_of(const EditBatch& batch) {
  std::vector<std::string> names;
  for (const EditCommand& c : batch.commands) names.emplace_back(c.name());
  return names;
}

RecordingMarker marker(std::int64_t segment, double at, std::string name) {
  RecordingMarker m;
  m.segment_index = segment;
  m.time_in_segment = at;
  m.name = std::move(name);
  return m;
}

// Segment 3 recorded into a package whose twin plays segments 1 and 2 uncut, with markers on it.
class SVRecordingIntakeTwin : public ::testing::Test, public ImportedTwin {
 protected:
  // An error, an empty optional and a filled one are three different outcomes here, so callers
  // test the result first and the optional after it.
  Result<std::optional<SVRecordingIntakeIntake>, SVError> run() {
    return sv_recording_intake::intake(*package, twin, folder(), probe, analysis);
  }
};

TEST_F(SVRecordingIntakeTwin, ANewTakePlaysAtTheEndWithItsMarkers) {
  import({1, 2}, {1, 2, 3}, [](RecordingManifest& m) {
    m.markers = {marker(3, 1, "Here"), marker(3, 2, "End"), marker(3, -0.5, "Before"), marker(1, 1, "Old")};
  });
  // The sitting's script, recorded against by the new take.
  disk.script("recordings/A", "Talk");
  // Loading the package again picks up the script just written but replaces the manifest in
  // memory, so the markers are carried across by hand.
  const std::vector<RecordingMarker> markers = package->manifest.markers;
  package = SVPackage::load(disk.path()).value();
  package->manifest.markers = markers;
  package->manifest.markers.push_back(marker(3, std::numeric_limits<double>::quiet_NaN(), "Never"));
  EXPECT_EQ(sv_recording_intake::new_segments(*package, twin), (std::vector<std::int64_t>{3}));
  const auto taken = run();
  ASSERT_TRUE(taken) << taken.error().error_description();
  ASSERT_TRUE(*taken);
  const SVRecordingIntakeIntake& in = **taken;
  EXPECT_EQ(in.batch.label, "Add Recording");
  EXPECT_EQ(in.batch.author, "system");
  EXPECT_FALSE(in.batch.expectedRevision);
  EXPECT_EQ(in.segments, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(in.playing, (std::vector<std::int64_t>{3}));
  const std::vector<std::string> names = names_of(in.batch);
  // Leaves room for the three names compared next and for a last command after them, which is read
  // as the production update.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"addMedia", "addMedia", "insertTime"}));
  // Five markers go in and two come out: "Before" lies ahead of its segment's start, "Never" has
  // no usable time, and "Old" sits on segment 1, which the twin already has.
  EXPECT_EQ(std::count(names.begin(), names.end(), "addMarker"), 2);
  const auto* production = std::get_if<UpdateProductionArgs>(&in.batch.commands.back().value);
  ASSERT_NE(production, nullptr);
  ASSERT_TRUE(production->scripts);
  ASSERT_EQ(production->scripts->size(), 1u);
  ASSERT_TRUE(production->takes);
  ASSERT_EQ(production->takes->size(), 1u);
  // The take points at its script by id, so both must arrive in the same update with matching ids.
  EXPECT_EQ(production->takes->front().script, production->scripts->front().id);

  // The commands are applied in batch order to a copy, so the original twin stays available for
  // comparing marker counts.
  Project applied = twin;
  EditContext context = EditContext::defaults();
  for (const EditCommand& c : in.batch.commands) ASSERT_TRUE(editing::apply(c, applied, context));
  ASSERT_EQ(applied.markers.size(), twin.markers.size() + 2);
  std::vector<Time> added;
  for (const auto& m : applied.markers) {
    if (m.name == "Here" || m.name == "End") added.push_back(m.time);
  }
  // The markers sit 1 and 2 seconds into segment 3 and land at 5 and 6, which puts the new take's
  // start at 4 seconds on the timeline.
  EXPECT_EQ(added, (std::vector<Time>{Time::from_seconds(5), Time::from_seconds(6)}));

  // Taken in once: the twin with the batch applied has nothing new.
  const auto again = sv_recording_intake::intake(*package, applied, folder(), probe, analysis);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST_F(SVRecordingIntakeTwin, RejectedTakesOnlyJoinTheMedia) {
  import({1, 2}, {1, 2, 3, 4}, [](RecordingManifest& m) {
    // Index 2 is the third segment listed, segment 3; segment 4 stays a good take.
    m.segments[2].status = RecordingSegmentStatus::rejected;
    m.markers = {marker(3, 1, "Here")};
  });
  const auto taken = run();
  ASSERT_TRUE(taken) << taken.error().error_description();
  ASSERT_TRUE(*taken);
  // Both segments get media, but only the good one is placed, so the two lists differ.
  EXPECT_EQ((*taken)->segments, (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ((*taken)->playing, (std::vector<std::int64_t>{4}));
  const std::vector<std::string> names = names_of((*taken)->batch);
  // The rejected take's media come first, then the placement of the good one; no marker.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"addMedia", "addMedia", "addMedia", "insertTime"}));
  EXPECT_EQ(std::get<AddMediaArgs>((*taken)->batch.commands[0].value).item.id, "med_sv03camera");
  // The marker on segment 3 is dropped along with its placement: a take that does not play has no
  // timeline position to give it.
  EXPECT_EQ(std::count(names.begin(), names.end(), "addMarker"), 0);
}

// Nothing to take in is a success holding an empty optional; a listed file that is not on disk is
// an error.
TEST_F(SVRecordingIntakeTwin, NothingNewOrAFileMissing) {
  import({1, 2}, {1, 2});
  const auto nothing = run();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);

  // Segment 3 is new to the twin, so its camera file is needed, and the manifest now names one
  // that does not exist.
  write({1, 2, 3}, [](RecordingManifest& m) { m.segments[2].files["camera"] = "gone.mov"; });
  package = SVPackage::load(disk.path()).value();
  const auto missing = run();
  ASSERT_FALSE(missing);
  const auto* refused = std::get_if<SVImportError>(&missing.error().value);
  ASSERT_NE(refused, nullptr);
  EXPECT_TRUE(std::holds_alternative<SVImportError::MissingFile>(refused->value));
}

}  // namespace
}  // namespace corvelin::format
