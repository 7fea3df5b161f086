/*
 * Exercises registration, placement, markers and sound levels on packages that load_with writes to
 * disk, with a fake in place of the media prober. Tests load a package first and then set offsets,
 * failures, markers or audio on the loaded object, so these values do not pass through the package
 * loader. The placement test uses real registration results, while the marker and level tests call
 * their functions without registering media. Expected times follow from the offsets, spans and
 * speeds each test chooses.
 */
#include "format/sv/sv_media_registration.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "format/sv/sv_package.h"
#include "format/testing/sv_test_fakes.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

constexpr double kRegistrationNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Time registration_seconds(double s) { return Time::from_seconds(s); }

// A sitting in "recordings/A" whose segments (index, files by source) are on disk, but for the files
// named in `absent`.
SVPackage load_with(SVTestPackage& disk,
                    const std::vector<std::pair<std::int64_t, std::map<std::string, std::string>>>& segments,
                    const std::set<std::string>& absent = {}) {
  RecordingManifest manifest = sitting_manifest({});
  for (const auto& [index, files] : segments) {
    RecordingSegment s;
    s.index = index;
    s.take = index;
    // The marker test relies on this length: its marker at 20 is kept because the segment ends
    // there.
    s.duration = 20;
    s.files = files;
    for (const auto& [source, file] : files) {
      // An absent file stays in the manifest and is merely not written, which gives a file that is
      // listed but not on disk.
      if (!absent.contains(file)) disk.file("recordings/A/" + file, "movie");
    }
    manifest.segments.push_back(std::move(s));
  }
  disk.project("Talk", {"recordings/A"}).sitting("recordings/A", manifest);
  // value() is used because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns a package.
  return SVPackage::load(disk.path()).value();
}

// The folder lies inside the package, so the stored media paths start with "../".
project_folder::ProjectFolder twin_folder(const SVPackage& package) {
  return project_folder::ProjectFolder::create(package.package_url / "engine");
}

// By default each file goes to a fresh fake probe; a test that needs to see which ids were probed
// passes its own.
Result<SVImporterMedia, SVError> register_all(const SVPackage& package, std::vector<std::string>& warnings,
                                              const FakeProbe& probe = FakeProbe{},
                                              const std::map<std::string, MediaItem>& existing = {},
                                              const std::optional<std::set<std::int64_t>>& only = std::nullopt) {
  return sv_importer::register_media(package, twin_folder(package), warnings, existing, only, probe);
}

std::vector<std::string> ids_of(const std::vector<MediaItem>& media) {
  std::vector<std::string> ids;
  for (const MediaItem& m : media) ids.push_back(m.id);
  return ids;
}

// Segment 4 is listed before segment 3, so the order of the ids shows the sort by index, and
// segments[1] is segment 3. Its reference offset is 1.0, the larger of its two, which puts the
// camera's take offset at 1.0 - 0.25 = 0.75 seconds and the screen's at 0.
TEST(SVMediaRegistration, TakesLinedUpByTheirStartOffsets) {
  SVTestPackage disk;
  SVPackage package = load_with(
      disk, {{4, {{"camera", "camera-4.mov"}}}, {3, {{"screen", "screen-3.mov"}, {"camera", "camera-3.mov"}}}});
  package.manifest.segments[1].source_start_offsets = {{"camera", 0.25}, {"screen", 1.0}};

  std::vector<std::string> warnings;
  const auto media = register_all(package, warnings);
  ASSERT_TRUE(media) << media.error().error_description();
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(ids_of(media->media), (std::vector<std::string>{"med_sv03camera", "med_sv03screen", "med_sv04camera"}));

  const MediaItem& camera = media->media[0];
  EXPECT_EQ(camera.takeID, "take_sv03");
  // 529,200,000 ticks are 0.75 seconds, at 705,600,000 ticks to the second.
  EXPECT_EQ(camera.takeOffset, Time{529'200'000});
  EXPECT_EQ(camera.role, MediaRole::camera);
  EXPECT_EQ(camera.sourceEncoding, SourceEncoding::bt709);  // as probed
  EXPECT_EQ(camera.path, "../recordings/A/camera-3.mov");
  const MediaItem& screen = media->media[1];
  EXPECT_EQ(screen.takeID, "take_sv03");
  EXPECT_EQ(screen.takeOffset, Time{});
  EXPECT_EQ(screen.sourceEncoding, SourceEncoding::srgb);
  const MediaItem& single = media->media[2];
  // A lone file has nothing to be lined up with, so neither field is set.
  EXPECT_FALSE(single.takeID);
  EXPECT_FALSE(single.takeOffset);

  ASSERT_EQ(media->by_segment.size(), 2u);
  // The map holds copies made after the take fields and the encoding were set, so they equal the
  // items in the list.
  EXPECT_EQ(media->by_segment.at(3).at("screen"), screen);
  EXPECT_EQ(media->by_segment.at(4).at("camera"), single);
}

TEST(SVMediaRegistration, StartOffsetsThatAreNotPositiveNumbersCountAsZero) {
  SVTestPackage disk;
  SVPackage package = load_with(disk, {{1, {{"camera", "c.mov"}, {"screen", "s.mov"}}}});
  // Each odd camera offset counts as 0. With the screen at 0.5 the reference is 0.5, so the
  // camera's take offset is 0.5 and the screen's is 0.
  for (const double odd : {-1.0, 0.0, kInfinity, kRegistrationNaN}) {
    package.manifest.segments[0].source_start_offsets = {{"camera", odd}, {"screen", 0.5}};
    std::vector<std::string> warnings;
    const auto media = register_all(package, warnings);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->media[0].takeOffset, registration_seconds(0.5)) << odd;
    EXPECT_EQ(media->media[1].takeOffset, Time{}) << odd;
  }
}

TEST(SVMediaRegistration, MissingFilesBrokenFilesAndPathsOutsideThePackage) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::optional<std::map<std::string, std::string>> failures;
    std::optional<std::string> error;  // none: registers
    std::vector<std::string> ids;
    std::vector<std::string> warnings;
  };
  // A failure recorded for the same source excuses an absent file; one recorded for another source
  // does not. The path leaving the package and broken.mov are not in the absent set, so their
  // errors come from the path check and from the probe rather than from the existence check.
  const Case cases[] = {
      {"a failed source is left out with a warning",
       {{"camera", "camera-4.mov"}, {"mic", "mic-4.mov"}},
       std::map<std::string, std::string>{{"mic", "device lost"}},
       std::nullopt,
       {"med_sv04camera"},
       {"Segment 4's mic recording failed, so the twin plays the segment without it."}},
      {"any other missing file stops",
       {{"camera", "camera-4.mov"}, {"mic", "mic-4.mov"}},
       std::map<std::string, std::string>{{"screen", "device lost"}},
       "recordings/A/mic-4.mov is in the recording's manifest but isn't in the package.",
       {},
       {}},
      {"a path leaving the package",
       {{"camera", "../../../outside.mov"}},
       std::nullopt,
       "The recording file path escapes the package: recordings/A/../../../outside.mov",
       {},
       {}},
      {"a file the probe cannot read",
       {{"camera", "broken.mov"}},
       std::nullopt,
       std::string(FakeProbe::message),
       {},
       {}},
      {"an empty path is passed over",
       {{"camera", "camera-4.mov"}, {"screen", ""}},
       std::nullopt,
       std::nullopt,
       {"med_sv04camera"},
       {}},
  };
  for (const Case& c : cases) {
    SVTestPackage disk;
    // mic-4.mov is withheld in each case but matters only to those that list it.
    SVPackage package = load_with(disk, {{4, c.files}}, {"mic-4.mov"});
    package.manifest.segments[0].source_failures = c.failures;
    std::vector<std::string> warnings;
    const auto media = register_all(package, warnings);
    // Compared before the outcome is looked at, so a case that stops is held to its list of
    // warnings as well.
    EXPECT_EQ(warnings, c.warnings) << c.what;
    if (c.error) {
      ASSERT_FALSE(media) << c.what;
      EXPECT_EQ(media.error().error_description(), *c.error) << c.what;
    } else {
      ASSERT_TRUE(media) << c.what;
      EXPECT_EQ(ids_of(media->media), c.ids) << c.what;
    }
  }
}

TEST(SVMediaRegistration, ExistingItemsAreReusedAndOnlyTheAskedSegmentsRegistered) {
  SVTestPackage disk;
  const SVPackage package =
      load_with(disk, {{1, {{"camera", "c1.mov"}, {"screen", "s1.mov"}}}, {2, {{"camera", "c2.mov"}}}});
  // Path and missing take fields set this item apart from a freshly registered one, so the
  // equality below shows that it was passed through untouched.
  MediaItem kept = MediaItem::with_id("med_sv01screen", "kept.mov", MediaKind::video, MediaRole::screen);
  FakeProbe probe;
  std::vector<std::string> warnings;
  // Segment 2 is filtered out and the screen item is found by its id, which leaves one file to
  // probe.
  const auto media = register_all(package, warnings, probe, {{kept.id, kept}}, std::set<std::int64_t>{1});
  ASSERT_TRUE(media);
  EXPECT_EQ(probe.probed, (std::vector<std::string>{"med_sv01camera"}));
  EXPECT_EQ(ids_of(media->media), (std::vector<std::string>{"med_sv01camera", "med_sv01screen"}));
  EXPECT_EQ(media->media[1], kept);  // no take id, offset or encoding added
  // The take depends on the two files found on disk, not on how many of them were probed.
  EXPECT_EQ(media->media[0].takeID, "take_sv01");
}

SVTimeline timeline_of(std::vector<EditorTimelineClip> clips) { return SVTimeline::create(std::move(clips)); }

TEST(SVPlacement, AddsMediaPlacesTakesMutesAndMarks) {
  SVTestPackage disk;
  SVPackage package = load_with(
      disk,
      {{3, {{"camera", "c3.mov"}, {"screen", "s3.mov"}}}, {4, {{"camera", "c4.mov"}}}, {5, {{"camera", "c5.mov"}}}});
  package.manifest.segments[0].source_start_offsets = {{"camera", 0.25}, {"screen", 1.0}};
  package.manifest.markers = {{.segment_index = 4,
                               .time_in_segment = 3,
                               .type = RecordingMarkerType::chapter,
                               .name = "Part two",
                               .note = std::nullopt}};
  package.edit.audio = EditAudio{.mic_level = 1, .system_level = 1, .system_muted = true, .mic_muted = true};
  std::vector<std::string> warnings;
  const SVImporterMedia media = register_all(package, warnings).value();
  // Segment 5 has media but no span; the span of segment 9 has no media.
  const SVTimeline timeline = timeline_of({editor_clip(3, 10, 12), editor_clip(9, 0, 1), editor_clip(4, 0, 6, 1.5)});

  Project project = Project::standard("Twin");
  // system_muted is set as well, but without its track the batch holds a single updateTrack, the
  // one for "Mic".
  project.audioTracks.erase(project.audioTracks.begin() + 1);  // no "System audio"
  // The spans lie at 0-2, 2-3 and 3-7 on the timeline: the last one covers 6 seconds of source at
  // speed 1.5, which takes 4.
  EditBatch batch = sv_importer::placement(package, timeline, media, project);
  EXPECT_EQ(batch.label, "Import from Scrivala");
  EXPECT_EQ(batch.author, "system");

  std::vector<std::string> names;
  for (const EditCommand& c : batch.commands) names.push_back(std::string(c.name()));
  // Four items are added, segment 5's among them, but only two takes are placed, since the span of
  // segment 9 is skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"addMedia", "addMedia", "addMedia", "addMedia", "placeMedia", "placeMedia",
                                             "updateTrack", "addMarker"}));
  EXPECT_EQ(std::get<AddMediaArgs>(batch.commands[0].value).item, media.media[0]);

  const auto& first = std::get<PlaceMediaArgs>(batch.commands[4].value);
  // sourceStart is the span's 10 plus the reference offset of 1.0. speed is not listed, so it must
  // still have its default value.
  EXPECT_EQ(first, (PlaceMediaArgs{.mediaIDs = {"med_sv03camera", "med_sv03screen"},
                                   .at = Time{},
                                   .sourceStart = registration_seconds(11),
                                   .duration = registration_seconds(2),
                                   .includeAudio = true}));
  const auto& second = std::get<PlaceMediaArgs>(batch.commands[5].value);
  // The skipped span still takes up its second, so this take starts at 3 and not at 2.
  EXPECT_EQ(second.at, registration_seconds(3));
  EXPECT_EQ(second.sourceStart, Time{});
  EXPECT_EQ(second.duration, registration_seconds(4));
  EXPECT_EQ(second.speed, 1.5);

  const auto& mute = std::get<UpdateTrackArgs>(batch.commands[6].value);
  EXPECT_EQ(mute.trackID, project.track_named("mic")->id);
  EXPECT_EQ(mute.patch.to_json(), parse(R"({"muted":true})").value());

  const Marker& marker = std::get<AddMarkerArgs>(batch.commands[7].value).marker;
  // Three seconds of source at speed 1.5 take 2 seconds, so the marker stands at 3 + 2 = 5.
  EXPECT_EQ(marker.time, registration_seconds(3 + 3 / 1.5));
}

// Takes the marker out of its command and clears the generated id once its prefix is checked, so
// that expected markers can be written with an empty id. EXPECT is used because ASSERT cannot
// stand in a function that returns a value.
Marker placed(const EditCommand& command) {
  Marker m = std::get<AddMarkerArgs>(command.value).marker;
  EXPECT_EQ(m.id.substr(0, 3), "mk_");
  m.id.clear();
  return m;
}

TEST(SVPlacement, MarkersNamedAndPlacedOnTheCut) {
  SVTestPackage disk;
  SVPackage package = load_with(disk, {{1, {{"camera", "c1.mov"}}}, {2, {{"camera", "c2.mov"}}}});
  // Segment 1 (20 s long) plays 0-5 and 15-20; segment 2 is not played.
  const SVTimeline timeline = timeline_of({editor_clip(1, 0, 5), editor_clip(1, 15, 20, 2)});
  // A case without an expected marker means that the marker must be dropped.
  struct Case {
    RecordingMarker marker;
    std::optional<Marker> expected;
  };
  const std::string long_name(80, 'x');
  // The second span starts at 5 and runs at double speed, so 16 lands at 5 + 1/2 = 5.5 and 20 at 5
  // + 5/2 = 7.5. The marker at 20 is on the open end of its span and stays because the segment
  // ends there too. The dropped ones have a negative time, NaN, a time between the spans, a
  // segment that is not played, and an index the manifest does not have.
  const Case cases[] = {
      {{1, 2, RecordingMarkerType::chapter, "Intro. Then more", std::nullopt},
       Marker{"", registration_seconds(2), Time{}, "Intro", MarkerKind::section, std::nullopt}},
      {{1, 16, RecordingMarkerType::retake, long_name, "flubbed"},
       Marker{"", registration_seconds(5.5), Time{}, std::string(60, 'x'), MarkerKind::comment, "retake: flubbed"}},
      {{1, 20, RecordingMarkerType::retake, "End", std::nullopt},
       Marker{"", registration_seconds(7.5), Time{}, "End", MarkerKind::comment, "retake"}},
      {{1, 0, RecordingMarkerType::cue, "Go", "now"},
       Marker{"", Time{}, Time{}, "Go", MarkerKind::comment, "cue: now"}},
      {{1, -0.1, RecordingMarkerType::manual, "Early", std::nullopt}, std::nullopt},
      {{1, kRegistrationNaN, RecordingMarkerType::manual, "Never", std::nullopt}, std::nullopt},
      {{1, 10, RecordingMarkerType::manual, "Cut out", std::nullopt}, std::nullopt},
      {{2, 1, RecordingMarkerType::manual, "Unplayed", std::nullopt}, std::nullopt},
      {{7, 1, RecordingMarkerType::manual, "No segment", std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    package.manifest.markers = {c.marker};
    const std::vector<EditCommand> commands = sv_importer::markers(package, timeline);
    if (!c.expected) {
      EXPECT_TRUE(commands.empty()) << c.marker.name;
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << c.marker.name;
    EXPECT_EQ(placed(commands[0]), *c.expected) << c.marker.name;
  }
  // Names are cut by characters, never inside one.
  const std::string accented = std::string(59, 'a') + "\xC3\xA9\xC3\xA9";
  // The 60 characters kept are 61 bytes: 59 letters and one two-byte character, which a cut at 60
  // bytes would split.
  EXPECT_EQ(placed(sv_importer::add_marker({1, 0, RecordingMarkerType::manual, accented, std::nullopt}, 0)).name,
            std::string(59, 'a') + "\xC3\xA9");
}

TEST(SVPlacement, SoundLevelsBecomeGainsOnTheirTracks) {
  SVTestPackage disk;
  SVPackage package = load_with(disk, {{1, {{"camera", "c1.mov"}}}});
  Project project = Project::standard("Twin");
  Track& mic = project.audioTracks[0];
  ASSERT_EQ(mic.name, "Mic");
  // Bare clips are enough here, since the gain commands take nothing from a clip but its id.
  mic.clips.resize(2);
  mic.clips[0].id = "clip_a";
  mic.clips[1].id = "clip_b";
  // With a clip on this track, the absence of a gain for it comes from the level and not from an
  // empty track.
  project.audioTracks[1].clips.resize(1);
  project.audioTracks[1].clips[0].id = "clip_s";

  struct Case {
    std::optional<EditAudio> audio;
    std::vector<std::pair<std::string, double>> gains;  // clip, gain
  };
  // Levels are brought into range first: 3 is held to 2, which gives 6.02, NaN and infinity count
  // as 1, and -1 becomes 0. A level of 1 or 0 adds no command, so the last case has no batch at
  // all. In between, 20 log10(0.5) is -6.02 and 20 log10(1.5) is 3.52.
  const Case cases[] = {
      {std::nullopt, {}},
      {EditAudio{.mic_level = 1, .system_level = 1}, {}},
      {EditAudio{.mic_level = 0.5, .system_level = 1}, {{"clip_a", -6.02}, {"clip_b", -6.02}}},
      {EditAudio{.mic_level = 3, .system_level = 0}, {{"clip_a", 6.02}, {"clip_b", 6.02}}},
      {EditAudio{.mic_level = kRegistrationNaN, .system_level = 1.5}, {{"clip_s", 3.52}}},
      {EditAudio{.mic_level = -1, .system_level = kInfinity}, {}},
  };
  for (const Case& c : cases) {
    package.edit.audio = c.audio;
    const std::optional<EditBatch> batch = sv_importer::levels(package, project);
    if (c.gains.empty()) {
      EXPECT_FALSE(batch);
      continue;
    }
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->label, "Scrivala sound levels");
    EXPECT_EQ(batch->author, "system");
    ASSERT_EQ(batch->commands.size(), c.gains.size());
    // The order is part of the check: microphone clips come before system clips, each in the order
    // of their track.
    for (std::size_t i = 0; i < c.gains.size(); ++i) {
      const auto& update = std::get<UpdateClipArgs>(batch->commands[i].value);
      EXPECT_EQ(update.clipID, c.gains[i].first);
      // Doubled braces are fmt's escape for literal ones, so a gain of -6.02 gives
      // {"audio":{"gainDB":-6.02}}. Both sides are compared as parsed JSON, so spacing plays no
      // part.
      EXPECT_EQ(update.patch.to_json(),
                parse(fmt::format(R"({{"audio":{{"gainDB":{}}}}})", c.gains[i].second)).value());
    }
  }
}

}  // namespace
}  // namespace corvelin::format
