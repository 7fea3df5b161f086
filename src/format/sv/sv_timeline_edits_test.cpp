/*
 * Exercises the renaming, the registration of missing media and the placing of a segment on a twin
 * imported from a package that has since gained segment 3. The fixture's helper runs the whole
 * chain in order: register the media, read the twin, switch the segment on in a copy of the
 * document, then ask for the commands. Results are checked both as a list of commands and by
 * applying them to a copy of the twin.
 */
#include "format/sv/sv_timeline_edits.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_context.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "format/recording/edit_segments.h"
#include "format/sv/sv_importer.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_twin.h"
#include "format/sv/sv_twin_reader.h"
#include "format/testing/sv_test_twin.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

TEST(SVTimelineEdits, UniqueNames) {
  struct Case {
    std::set<std::string> taken;
    std::string base, expected;
  };
  // In the third case the number already in the base is not counted on: "med_2" gives "med_2_2",
  // not "med_3". The fourth shows the lowest free number winning over the one after the highest.
  const Case cases[] = {
      {{}, "med", "med"},
      {{"med", "med_2"}, "med", "med_3"},
      {{"med_2"}, "med_2", "med_2_2"},
      {{"med", "med_3"}, "med", "med_2"},
  };
  for (const Case& c : cases) {
    // A copy, because the call adds to the set while the case's own set is still needed for the
    // size check.
    std::set<std::string> taken = c.taken;
    EXPECT_EQ(sv_timeline_edits::unique(c.base, taken), c.expected);
    EXPECT_TRUE(taken.contains(c.expected));
    // Growth by exactly one shows that the candidates tried on the way are not recorded.
    EXPECT_EQ(taken.size(), c.taken.size() + 1);
  }
}

// A twin imported from segments 1 and 2 (camera only), then a package that also holds segment 3 with a
// camera and a screen file.
class SVTimelineEditsTwin : public ::testing::Test, public ImportedTwin {
 protected:
  void SetUp() override { import({1, 2}, {1, 2, 3}); }

  // The commands that place segment 3 in the twin's reading, with segment 3 switched on (the twin does not
  // play it, so it reads back as off and the flip turns it on) and its clip played at `speed`.
  Result<std::vector<EditCommand>, SVError> enable_segment_3(double speed = 1) const {
    // Uses the twin and package as they stand at the call, so a test can alter either beforehand.
    const auto media = sv_timeline_edits::media_for_segments({3}, *package, twin, folder(), probe);
    if (!media) return unexpected(media.error());
    const SVTwinRead reading = sv_twin_reading::read(twin, *package, package->recording_of_segment, package->edit);
    // The document is copied and edited, while the reading itself stays as the twin gave it and
    // still supplies the clip positions.
    EditDocument document = reading.document;
    toggle_enabled_in(document, *first_segment_with_index(package->manifest, 3), package->manifest,
                      package->recording_of_segment);
    if (document.clips) {
      for (EditClip& clip : *document.clips) {
        if (clip.segment_index == 3) clip.speed = speed;
      }
    }
    return sv_timeline_edits::enable(3, document, *package, twin, reading,
                                     sv_timeline_edits::media_for_segment(*media, 3));
  }
};

// Joins each id with its take id, when there is one, as in "med_sv03camera/take_sv03", so that one
// comparison checks both.
std::vector<std::string> ids_of(const std::vector<MediaItem>& media) {
  std::vector<std::string> ids;
  for (const MediaItem& m : media) ids.push_back(m.id + (m.takeID ? "/" + *m.takeID : ""));
  return ids;
}

TEST_F(SVTimelineEditsTwin, MediaOnlyForSegmentsTheTwinLacks) {
  // Both segments are already in the twin, so their order in the request does not matter and the
  // result is empty.
  const auto none = sv_timeline_edits::media_for_segments({2, 1}, *package, twin, folder(), probe);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->media.empty());
  EXPECT_TRUE(none->by_segment.empty());

  // Segment 3 is asked for twice and segment 1 is present, yet just the two files of segment 3 may
  // come back, once each.
  const auto fresh = sv_timeline_edits::media_for_segments({3, 1, 3}, *package, twin, folder(), probe);
  ASSERT_TRUE(fresh) << fresh.error().error_description();
  EXPECT_EQ(ids_of(fresh->media), (std::vector<std::string>{"med_sv03camera/take_sv03", "med_sv03screen/take_sv03"}));
  // The first two entries stem from the import and the last two from the call above. The request
  // for segments 2 and 1 therefore probed nothing.
  EXPECT_EQ(probe.inner.probed,
            (std::vector<std::string>{"med_sv01camera", "med_sv02camera", "med_sv03camera", "med_sv03screen"}));

  // Ids and take ids the twin already uses elsewhere are made unique.
  // A package file that is no segment's: the twin has no media of segment 3 for it.
  MediaItem taken = MediaItem::with_id("med_sv03camera", folder().path(disk.path() / "recordings/other.mov"),
                                       MediaKind::video, MediaRole::camera);
  // This item now occupies both the id and the take id that segment 3's camera would get.
  taken.takeID = "take_sv03";
  twin.media.push_back(taken);
  const auto renamed = sv_timeline_edits::media_for_segments({3}, *package, twin, folder(), probe);
  ASSERT_TRUE(renamed);
  // The camera's id clashes and gets "_2", while the screen's is free and stays. The take id is
  // shared by the segment, so both items show the new one.
  EXPECT_EQ(ids_of(renamed->media),
            (std::vector<std::string>{"med_sv03camera_2/take_sv03_2", "med_sv03screen/take_sv03_2"}));
  EXPECT_EQ(ids_of(sv_timeline_edits::media_for_segment(*renamed, 3)),
            (std::vector<std::string>{"med_sv03camera_2/take_sv03_2", "med_sv03screen/take_sv03_2"}));
  // A segment that was not registered gives an empty list.
  EXPECT_TRUE(sv_timeline_edits::media_for_segment(*renamed, 4).empty());
}

TEST_F(SVTimelineEditsTwin, EnablingPlacesTheSegmentAfterThePreviousClip) {
  const auto commands = enable_segment_3();
  ASSERT_TRUE(commands) << commands.error().error_description();

  std::vector<std::string> names;
  for (const EditCommand& c : *commands) names.push_back(std::string(c.name()));
  // Two media items, the opened time and the closing link take four places, so five is the least
  // that leaves room for a clip.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "addMedia");
  EXPECT_EQ(names[1], "addMedia");
  EXPECT_EQ(names[2], "insertTime");
  EXPECT_EQ(names.back(), "link");
  const auto& opened = std::get<InsertTimeArgs>((*commands)[2].value);
  // Segments 1 and 2 fill the first 4 seconds and segment 3 lasts 2, which gives the total of 6
  // checked below.
  EXPECT_EQ(opened.at, Time::from_seconds(4));
  EXPECT_EQ(opened.duration, Time::from_seconds(2));

  // Applied in order, the commands lay the camera and screen clips after the first two takes.
  Project applied = twin;
  // A fresh context and an untouched copy of the twin show that the commands work without any
  // state left from the trial.
  EditContext context = EditContext::defaults();
  for (const EditCommand& c : *commands) ASSERT_TRUE(editing::apply(c, applied, context));
  EXPECT_EQ(applied.duration(), Time::from_seconds(6));
  // Two camera clips from the import plus the new one; the screen track holds one, since the first
  // two segments have no screen file.
  EXPECT_EQ(applied.track_named("Camera", TrackKind::video)->clips.size(), 3u);
  EXPECT_EQ(applied.track_named("Screen", TrackKind::video)->clips.size(), 1u);

  const SVTwinRead reading = sv_twin_reading::read(twin, *package, package->recording_of_segment, package->edit);
  // The package has no segment 9, so the answer is a successful, empty list.
  EXPECT_TRUE(sv_timeline_edits::enable(9, reading.document, *package, twin, reading, {})->empty());
}

TEST_F(SVTimelineEditsTwin, SpeedOffsetsAndTheTracksGain) {
  package->manifest.segments[2].source_start_offsets = std::map<std::string, double>{{"camera", 0.25}, {"screen", -1}};
  Track* mic = nullptr;
  for (Track& track : twin.tracks_of_kind(TrackKind::audio)) {
    // Keeps the first audio track that has a clip, as the gain can be read from an existing clip
    // alone.
    if (!track.clips.empty() && mic == nullptr) mic = &track;
  }
  ASSERT_NE(mic, nullptr);
  mic->clips.front().audio = AudioProperties{};
  // A level unlike the default, so that the new clip can only show it by taking it over from this
  // track.
  mic->clips.front().audio->gainDB = -6;
  const auto commands = enable_segment_3(1.5);
  ASSERT_TRUE(commands) << commands.error().error_description();

  // Two seconds of source at speed 1.5 play for about 1.333 s; going through Time rounds the
  // expectation as the commands' durations are rounded.
  const Time duration = Time::from_seconds(2 / 1.5);
  std::vector<std::string> tracks;
  for (const EditCommand& c : *commands) {
    if (const auto* opened = std::get_if<InsertTimeArgs>(&c.value)) {
      EXPECT_EQ(opened->duration, duration);
    }
    const auto* inserted = std::get_if<InsertClipArgs>(&c.value);
    if (inserted == nullptr) continue;
    // A track id that the twin does not know belongs to a track made during the trial placement.
    tracks.push_back(twin.track(inserted->trackID) ? twin.track(inserted->trackID)->name : "new");
    EXPECT_EQ(inserted->clip.speed, 1.5);
    EXPECT_EQ(inserted->clip.duration, duration);
    EXPECT_EQ(inserted->mode, InsertMode::place);
    // The grouping is left to the link command, so the inserted clips must arrive without a group.
    EXPECT_FALSE(inserted->clip.linkGroup);
    if (inserted->trackID == mic->id) {
      ASSERT_TRUE(inserted->clip.audio);
      EXPECT_EQ(inserted->clip.audio->gainDB, -6);
    }
  }
  // Camera first, then the screen, each with its sound.
  EXPECT_EQ(tracks.front(), "Camera");
  // Guards the gain check above, which would pass unnoticed if no clip had gone onto that track.
  EXPECT_NE(std::find(tracks.begin(), tracks.end(), mic->name), tracks.end());
}

}  // namespace
}  // namespace corvelin::format
