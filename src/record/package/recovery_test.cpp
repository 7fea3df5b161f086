/*
 * Builds packages in a scratch folder, with manifests, real short movies, junk files and links,
 * runs recovery on them and compares the returned values with what then lies on the disk. The
 * tests go from what is offered, through rebuilding and sealing, to refusals, whole packages and
 * the sweeping of temporaries. Most lay out a sitting with write_sitting and lay_out first, and
 * add a "project.json" with write_project where the package's state matters. Where recovery must
 * leave something alone, a folder snapshot taken before the call is compared with one taken after
 * it.
 */
#include "record/package/recovery.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/files/testing/folder_snapshot.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_movies.h"
#include "record/package/testing/test_sittings.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;
using format::PrompterProjectMetadataState;
using format::RecordingMarker;
using format::RecordingMarkerType;
using Files = std::map<std::string, std::string>;

// A fixed time handed in as "now", so the end of a sitting and the change date of a package can be
// compared exactly.
const Date kNow{763'040'000};

// A process id that no longer runs: a child that has ended and been reaped.
pid_t gone_pid() {
  // The wait matters: an ended child that hasn't been reaped still holds its process id and could
  // pass for a running writer.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// What lies on the disk in a kind folder.
struct DiskMovie {
  std::string file;                // "camera/seg-004.mov"
  std::optional<TestMovie> movie;  // none: bytes that are no movie
};

// Writes the movies below the folder, making kind folders as needed. It returns void because
// ASSERT_TRUE needs that; a failed assertion leaves this helper, not the test that called it.
void lay_out(const fs::path& folder, const std::vector<DiskMovie>& movies) {
  for (const DiskMovie& m : movies) {
    const fs::path path = folder / m.file;
    fs::create_directories(path.parent_path());
    if (m.movie)
      ASSERT_TRUE(write_test_movie(path, *m.movie)) << m.file;
    else
      write_text(path, "not a movie");
  }
}

// GoogleTest makes a new fixture for each test, so no test sees another's package. Skipping in
// SetUp keeps the test body from running.
class Recovery : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"recovery"};
  // Built from scratch_, so it must be declared after it. This is just a path: the folder doesn't
  // exist until a test writes into it, which the first check of the offering test relies on.
  fs::path package_ = scratch_ / "Talk.scrivala";

  void SetUp() override {
    if (!test_movies_available()) {
      // A missing tool is a failure on CI, where a skip could go unnoticed, and a skip elsewhere.
      if (std::getenv("CI")) FAIL() << "ffmpeg is missing";
      GTEST_SKIP() << "no ffmpeg to make the test movies with";
    }
  }
};

// First come folders that must not be offered, then two interrupted sittings that differ in their
// main kind. Their unfinished length comes from unlisted movies of that kind alone.
TEST_F(Recovery, WhatIsOfferedAndHowLongItsUnfinishedMoviesAre) {
  EXPECT_TRUE(interrupted_sittings(package_).empty()) << "no recordings folder";

  // Not offered: no manifest, one that doesn't decode, a finished one, a file named like a sitting, other names.
  fs::create_directories(package_ / "recordings/rec-001");
  write_text(package_ / "recordings/rec-002/manifest.json", "{not json");
  write_sitting(package_, "rec-003", test_manifest("Finished", Date{0}, Date{1}));
  write_text(package_ / "recordings/rec-004", "a file");
  write_sitting(package_, "take-1", test_manifest("Elsewhere", Date{0}));
  // A sitting folder that leads out of the package through a link.
  const fs::path outside = write_sitting(scratch_.path(), "rec-900", test_manifest("Outside", Date{0}));
  // The manifest behind the link is unfinished and would decode, so leading out of the package is
  // the reason it isn't offered.
  fs::create_directory_symlink(outside, package_ / "recordings/rec-900");
  EXPECT_TRUE(interrupted_sittings(package_).empty());

  format::RecordingManifest older = test_manifest("Older", Date{10});
  older.segments = {test_segment(1, 1, {{"camera", "camera/seg-001.mov"}})};
  const fs::path older_folder = write_sitting(package_, "rec-005", older);
  // Of these lengths 40 s wins: the 60 s movie is listed, 3.2 s is shorter, "seg-04" has too few
  // digits, and the 80 s screen movie isn't of this sitting's main kind, the camera. "seg-0002"
  // shows that four digits are accepted.
  lay_out(older_folder, {{"camera/seg-001.mov", TestMovie{60}},  // listed
                         {"camera/seg-0002.mov", TestMovie{3.2}},
                         {"camera/seg-003.mov", TestMovie{40}},
                         {"camera/seg-04.mov", TestMovie{90}},  // not a segment file
                         {"screen/seg-005.mov", TestMovie{80}}});

  format::RecordingManifest newer = test_manifest("Newer", Date{20});
  // Makes the screen the main kind, so the 50 s camera movie doesn't count. The 0.4 s screen movie
  // is under the 0.5 s minimum and the other one isn't readable, which leaves no unfinished length
  // at all.
  newer.session.shape = format::RecordingSessionShape::screenOnly;
  const fs::path newer_folder = write_sitting(package_, "rec-006", newer);
  lay_out(newer_folder, {{"camera/seg-001.mov", TestMovie{50}},  // not the main kind
                         {"screen/seg-001.mov", TestMovie{0.4}},
                         {"screen/seg-002.mov", std::nullopt}});
  // Set by hand after the files are written, so the order of the offers doesn't hang on how fast
  // the test ran. The manifest changed at 200 must come before the one changed at 100.
  ASSERT_TRUE(fingerprint::set_modification_date(PrompterProjectLayout::manifest(older_folder), Date{100}));
  ASSERT_TRUE(fingerprint::set_modification_date(PrompterProjectLayout::manifest(newer_folder), Date{200}));

  // The trailing "." must not show up in the folders that come back: paths compare element by
  // element, so "Talk.scrivala/./recordings" would differ from the expected folder.
  const auto offered = interrupted_sittings(package_ / ".");
  ASSERT_EQ(offered.size(), 2u);
  // A sitting without a listed segment or a usable movie is still offered, with 0 closed segments
  // and no length.
  EXPECT_EQ(offered[0], (InterruptedSitting{newer_folder, "Newer", Date{20}, 0, std::nullopt}));
  EXPECT_EQ(offered[1].folder, older_folder);
  EXPECT_EQ(offered[1].closed_segments, 1u);
  ASSERT_TRUE(offered[1].unfinished_seconds);
  EXPECT_NEAR(*offered[1].unfinished_seconds, 40.0, 1e-9);
}

// One sitting before recovery and what must come of it. The expected fields default to empty or 0,
// so a case names just the results it is about.
struct RebuildCase {
  const char* label;
  format::RecordingSessionShape shape = format::RecordingSessionShape::camera;
  bool cursor = false;
  std::vector<format::RecordingSegment> listed;
  std::vector<RecordingMarker> markers;
  std::vector<DiskMovie> disk;
  // Expected.
  std::vector<format::RecordingSegment> rebuilt{};  // the segments added after the listed ones
  // Relative to the sitting folder, in any order; both sides are sorted before they are compared.
  std::vector<std::string> left_out{};
  // Compared in order, unlike the files left out.
  std::vector<std::string> notes{};
  std::uint64_t dropped_markers = 0;
};

// Runs a table of sittings through recover_sitting, then checks the result, the manifest on the
// disk and the project's state for each.
TEST_F(Recovery, UnlistedMoviesBecomeSegments) {
  using format::RecordingSessionShape;
  // The segment expected when nothing is listed before it: its timecode starts at zero. Source
  // durations are given where a segment has more than one movie, and failures where a kind was cut
  // off.
  const auto rebuilt = [](std::int64_t index, std::int64_t take, Files files, double duration,
                          std::optional<std::map<std::string, double>> durations = std::nullopt,
                          std::optional<Files> failures = std::nullopt) {
    format::RecordingSegment segment = test_segment(index, take, std::move(files), duration);
    segment.start_timecode = "00:00:00:00";
    segment.source_durations = std::move(durations);
    segment.source_failures = std::move(failures);
    return segment;
  };
  // Its chapter and timecode are set apart from the zero start, to show that rebuilt segments take
  // both from the last listed one.
  format::RecordingSegment listed_two = test_segment(2, 2, {{"camera", "camera/seg-002.mov"}});
  listed_two.chapter = 4;
  listed_two.start_timecode = "10:00:00:00";
  const auto after_listed = [&](format::RecordingSegment s) {
    s.chapter = 4;
    s.start_timecode = "10:00:00:00";
    return s;
  };

  // A rebuilt segment's index is the number in its file name, while its take counts the segments
  // that were really added. After listed take 2, files 3 and 4 become takes 3 and 4. In the
  // pointer case segment 1 is left out whole, so segment 2 becomes take 1. With movies of 12 s and
  // 11.5 s the segment lasts 11.5 s, and both lengths are kept as source durations. A segment
  // dropped for its main movie takes its other movie along and gives no note.
  const RebuildCase cases[] = {
      {"a screen movie without a sample is left out",
       RecordingSessionShape::camera,
       false,
       {},
       {},
       {{"camera/seg-001.mov", TestMovie{10}}, {"screen/seg-001.mov", std::nullopt}},
       {rebuilt(1, 1, {{"camera", "camera/seg-001.mov"}}, 10, std::nullopt,
                Files{{"screen", "Cut off before its first fragment reached the disk."}})},
       {"screen/seg-001.mov"},
       {"Segment 1's screen recording was cut off before its first fragment and was left out."}},
      {"the shorter movie sets the length",
       RecordingSessionShape::camera,
       false,
       {},
       {},
       {{"camera/seg-001.mov", TestMovie{12}}, {"screen/seg-001.mov", TestMovie{11.5}}},
       {rebuilt(1, 1, {{"camera", "camera/seg-001.mov"}, {"screen", "screen/seg-001.mov"}}, 11.5,
                std::map<std::string, double>{{"camera", 12}, {"screen", 11.5}})}},
      {"takes count on from the last listed segment",
       RecordingSessionShape::camera,
       false,
       {listed_two},
       {},
       {{"camera/seg-002.mov", TestMovie{5}},
        {"camera/seg-003.mov", TestMovie{2}},
        {"camera/seg-0004.mov", TestMovie{3}},
        {"camera/seg-07.mov", TestMovie{3}}},
       {after_listed(rebuilt(3, 3, {{"camera", "camera/seg-003.mov"}}, 2)),
        after_listed(rebuilt(4, 4, {{"camera", "camera/seg-0004.mov"}}, 3))}},
      {"a main movie too short or unreadable gives no segment",
       RecordingSessionShape::camera,
       false,
       {},
       {},
       {{"camera/seg-001.mov", TestMovie{0.4}},
        {"screen/seg-001.mov", TestMovie{3}},
        {"camera/seg-002.mov", std::nullopt},
        {"screen/seg-003.mov", TestMovie{3}}},
       {},
       {"camera/seg-001.mov", "screen/seg-001.mov", "camera/seg-002.mov", "screen/seg-003.mov"}},
      {"with the pointer logged, a screen movie of sound alone is cut off",
       RecordingSessionShape::screenOnly,
       true,
       {},
       {},
       {{"screen/seg-001.mov", TestMovie{2, 0, true}},
        {"camera/seg-001.mov", TestMovie{2}},
        {"screen/seg-002.mov", TestMovie{2}},
        {"camera/seg-002.mov", TestMovie{2}}},
       {rebuilt(2, 1, {{"camera", "camera/seg-002.mov"}, {"screen", "screen/seg-002.mov"}}, 2,
                std::map<std::string, double>{{"camera", 2}, {"screen", 2}})},
       {"screen/seg-001.mov", "camera/seg-001.mov"}},
      {"markers past the checkpoint go, even to a rebuilt segment",
       RecordingSessionShape::camera,
       false,
       {test_segment(1, 1, {{"camera", "camera/seg-001.mov"}})},
       {RecordingMarker{1, 0.5, RecordingMarkerType::manual, "Kept", std::nullopt},
        RecordingMarker{2, 0, RecordingMarkerType::retake, "Rebuilt", std::nullopt},
        RecordingMarker{5, 0, RecordingMarkerType::cue, "Later", std::nullopt}},
       {{"camera/seg-001.mov", TestMovie{1}}, {"camera/seg-002.mov", TestMovie{2}}},
       {[&] {
         // The timecode comes from listed segment 1 in place of the zero start. Of the markers,
         // the one on segment 1 stays; those on segments 2 and 5 are dropped, which makes 2,
         // although segment 2 is rebuilt in the same run.
         format::RecordingSegment s = rebuilt(2, 2, {{"camera", "camera/seg-002.mov"}}, 2);
         s.start_timecode = "09:15:00:00";
         return s;
       }()},
       {},
       {},
       2},
  };
  int n = 0;
  for (const RebuildCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A package of its own per case, so files of one case can't turn up as unlisted movies in the
    // next.
    const fs::path package = scratch_ / fmt::format("Case {}.scrivala", ++n);
    format::RecordingManifest manifest = test_manifest("Talk", Date{0});
    manifest.session.shape = c.shape;
    // Declares the pointer log or not; with it, a screen movie holding sound alone counts as cut
    // off.
    manifest.sidecars = sidecar_declarations(c.cursor);
    manifest.segments = c.listed;
    manifest.markers = c.markers;
    const fs::path folder = write_sitting(package, "rec-001", manifest);
    lay_out(folder, c.disk);
    write_project(package, {"recordings/rec-001"});

    auto recovered = recover_sitting(folder, kNow);
    ASSERT_TRUE(recovered) << recovered.error().message;
    // Listed segments stay at the front, so what follows them is what recovery added.
    std::vector<format::RecordingSegment> added(recovered->manifest.segments.begin() + std::ssize(c.listed),
                                                recovered->manifest.segments.end());
    ASSERT_EQ(added.size(), c.rebuilt.size());
    // Lengths are measured from the movies and may differ in the last digits, so they are compared
    // within 1e-9. The expected values are then copied over them, which lets the plain comparison
    // below judge the remaining fields exactly.
    for (std::size_t i = 0; i < added.size(); ++i) {
      EXPECT_NEAR(added[i].duration, c.rebuilt[i].duration, 1e-9) << i;
      if (added[i].source_durations && c.rebuilt[i].source_durations)
        for (auto& [kind, seconds] : *added[i].source_durations) {
          EXPECT_NEAR(seconds, c.rebuilt[i].source_durations->at(kind), 1e-9) << kind;
        }
      added[i].duration = c.rebuilt[i].duration;
      added[i].source_durations = c.rebuilt[i].source_durations;
      EXPECT_EQ(added[i], c.rebuilt[i]) << i;
    }
    // The reported numbers are segment indexes, not takes.
    std::vector<std::int64_t> numbers;
    for (const auto& s : c.rebuilt) numbers.push_back(s.index);
    EXPECT_EQ(recovered->recovered_segments, numbers);
    // Sorted on both sides, so the test doesn't depend on the order in which files are left out.
    std::vector<fs::path> left_out;
    for (const std::string& file : c.left_out) left_out.push_back(folder / file);
    std::sort(left_out.begin(), left_out.end());
    std::sort(recovered->left_out.begin(), recovered->left_out.end());
    EXPECT_EQ(recovered->left_out, left_out);
    EXPECT_EQ(recovered->notes, c.notes);
    EXPECT_EQ(recovered->dropped_markers, c.dropped_markers);
    EXPECT_EQ(recovered->manifest.markers.size(), c.markers.size() - c.dropped_markers);
    // The time passed in ends the sitting, not the time its last movie was written.
    EXPECT_EQ(recovered->manifest.session.ended_at, kNow);
    EXPECT_TRUE(recovered->sealed.empty()) << "plain movies need no sealing";

    // Written back, and the package brought along.
    auto written = format::RecordingManifestCodec::decode(read_text(PrompterProjectLayout::manifest(folder)));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, recovered->manifest);
    // Recovering a single sitting is enough to change the state of the package around it;
    // recover_package isn't called here.
    EXPECT_EQ(format::PrompterProjectStore::load_metadata(package)->state, PrompterProjectMetadataState::recovered);
  }
}

// One fragmented movie lies in the sitting, and two links lead to another outside it: one as a
// file in the camera folder, one in place of the whole screen folder. Both linked names would pass
// as segment 2 if links were followed.
TEST_F(Recovery, FragmentedMoviesAreSealedButNothingOutsideTheSitting) {
  const fs::path folder = write_sitting(package_, "rec-001", test_manifest("Talk", Date{0}));
  lay_out(folder, {{"camera/seg-001.mov", TestMovie{3, 30, true, false}}});
  lay_out(scratch_.path(), {{"outside/seg-002.mov", TestMovie{3, 30, true, false}}});
  fs::create_symlink(scratch_ / "outside/seg-002.mov", folder / "camera/seg-002.mov");
  fs::create_directory_symlink(scratch_ / "outside", folder / "screen");
  // Sealing rewrites a movie in place, so a changed snapshot would show that recovery had reached
  // through a link.
  const auto outside = folder_snapshot(scratch_ / "outside");

  auto recovered = recover_sitting(folder, kNow);
  ASSERT_TRUE(recovered) << recovered.error().message;
  EXPECT_EQ(folder_snapshot(scratch_ / "outside"), outside);
  EXPECT_EQ(recovered->recovered_segments, std::vector<std::int64_t>{1});
  EXPECT_EQ(recovered->sealed, std::vector<fs::path>{folder / "camera/seg-001.mov"});
  // Entries here belong to a fragmented movie; once it is sealed none may remain.
  EXPECT_TRUE(av::quicktime::Movie::read(folder / "camera/seg-001.mov")->extends.empty());
  ASSERT_EQ(recovered->manifest.segments.size(), 1u);
  // Asks for more than 2 of the 3 seconds written, not for the exact length.
  EXPECT_GT(recovered->manifest.segments[0].duration, 2.0);
}

// A listed segment without its main movie stops recovery before anything is written. Losing a
// movie of another kind costs the segment just that movie.
TEST_F(Recovery, ListedMoviesMustStillBeThere) {
  fs::create_directories(scratch_ / "elsewhere");
  // A readable movie outside the packages. The cases that point to it are refused for where it
  // lies, not because it is missing.
  lay_out(scratch_.path(), {{"elsewhere/seg-003.mov", TestMovie{1}}});
  struct Case {
    const char* label;
    Files files;
    std::string error;  // empty: recovered
  };
  // From the sitting folder, "../../../" climbs over "recordings" and the package to the scratch
  // folder, so the relative path really reaches the movie. The messages quote the path as the
  // manifest has it, and an empty entry counts as no entry.
  const Case cases[] = {
      {"a missing main movie",
       {{"camera", "camera/seg-003.mov"}},
       "Closed segment 3 is missing camera/seg-003.mov. The checkpoint was left unchanged."},
      {"no main movie listed",
       {{"screen", "screen/seg-003.mov"}},
       "Closed segment 3 has no camera file. The checkpoint was left unchanged."},
      {"an empty main entry",
       {{"camera", ""}},
       "Closed segment 3 has no camera file. The checkpoint was left unchanged."},
      {"a main movie outside the sitting",
       {{"camera", "../../../elsewhere/seg-003.mov"}},
       "Closed segment 3 is missing ../../../elsewhere/seg-003.mov. The checkpoint was left unchanged."},
      {"an absolute main movie",
       {{"camera", (scratch_ / "elsewhere/seg-003.mov").string()}},
       fmt::format("Closed segment 3 is missing {}. The checkpoint was left unchanged.",
                   (scratch_ / "elsewhere/seg-003.mov").string())},
      {"a main movie linked out of the sitting",
       {{"camera", "camera/linked.mov"}},
       "Closed segment 3 is missing camera/linked.mov. The checkpoint was left unchanged."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path package = scratch_ / fmt::format("Case {}.scrivala", ++n);
    format::RecordingManifest manifest = test_manifest("Talk", Date{0});
    manifest.segments = {test_segment(3, 1, c.files)};
    const fs::path folder = write_sitting(package, "rec-001", manifest);
    fs::create_directories(folder / "camera");
    // Made for every case, though one case uses it, and before the snapshot, so that it belongs to
    // the state compared.
    fs::create_symlink(scratch_ / "elsewhere/seg-003.mov", folder / "camera/linked.mov");
    // An unlisted movie that could be rebuilt. It shows that the listed segments are checked
    // before any unlisted one is added.
    lay_out(folder, {{"camera/seg-004.mov", TestMovie{2}}});
    write_project(package, {"recordings/rec-001"});
    // Covers the whole package, so a touched "project.json" would be noticed as well as a changed
    // manifest.
    const auto before = folder_snapshot(package);
    auto recovered = recover_sitting(folder, kNow);
    ASSERT_FALSE(recovered);
    EXPECT_EQ(recovered.error().message, c.error);
    EXPECT_EQ(folder_snapshot(package), before) << "nothing is written, nothing sealed";
  }

  // Another kind's missing movie only leaves its segment.
  format::RecordingManifest manifest = test_manifest("Talk", Date{0});
  // Has an entry for the screen in every per-kind field, to show which ones go with the lost
  // movie.
  format::RecordingSegment both =
      test_segment(1, 1, {{"camera", "camera/seg-001.mov"}, {"screen", "screen/seg-001.mov"}});
  both.source_durations = std::map<std::string, double>{{"camera", 1}, {"screen", 1}};
  both.source_dropped_samples = std::map<std::string, format::RecordingDroppedSamples>{{"screen", {1, 1}}};
  both.source_failures = Files{{"screen", "It stuttered."}};
  manifest.segments = {both};
  // No "project.json" is written for this package; a sitting can be recovered without one.
  const fs::path folder = write_sitting(package_, "rec-001", manifest);
  lay_out(folder, {{"camera/seg-001.mov", TestMovie{1}}});
  auto recovered = recover_sitting(folder, kNow);
  ASSERT_TRUE(recovered) << recovered.error().message;
  const format::RecordingSegment& kept = recovered->manifest.segments.at(0);
  // The screen goes from the files, the durations and the dropped samples. The last map ends up
  // empty but present: an absent one would not equal an empty map. The earlier failure text stays,
  // as it tells what happened while recording.
  EXPECT_EQ(kept.files, (Files{{"camera", "camera/seg-001.mov"}}));
  EXPECT_EQ(kept.source_durations, (std::map<std::string, double>{{"camera", 1}}));
  EXPECT_EQ(kept.source_dropped_samples, (std::map<std::string, format::RecordingDroppedSamples>{}));
  EXPECT_EQ(kept.source_failures, (Files{{"screen", "It stuttered."}}));
  EXPECT_EQ(recovered->notes,
            std::vector<std::string>{"Segment 1 lost its screen recording, and was recovered without it."});
}

// Each manifest is refused with its own message and the folder is left as it was. The same refusal
// must then come through recover_package.
TEST_F(Recovery, ManifestsThatCannotBeRecovered) {
  const fs::path folder = package_ / "recordings/rec-001";
  const struct {
    const char* label;
    std::optional<std::string> manifest;  // none: no file
    // Empty where the text goes on with the decoder's own words; then just the beginning, with the
    // path, is compared.
    std::string error;
  } cases[] = {
      {"no manifest", std::nullopt,
       fmt::format("{} couldn't be read: No such file or directory", (folder / "manifest.json").string())},
      {"not JSON", "{\"version\": 1,", ""},
      {"wrong types", R"({"version": "one"})", ""},
      {"a newer version",
       [] {
         // Differs from a manifest that can be recovered in its number alone, so the refusal comes
         // from the version and not from decoding.
         format::RecordingManifest m = test_manifest("Talk", Date{0});
         m.version = 2;
         return format::RecordingManifestCodec::encode(m, true);
       }(),
       "This recording was made with a newer version of the app (manifest version 2). Update the app to finish it."},
      {"a finished one", format::RecordingManifestCodec::encode(test_manifest("Talk", Date{0}, Date{1}), true),
       "The interrupted recording has already been finalized."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the case before wrote, so a case without a manifest really has none.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.manifest) write_text(folder / "manifest.json", *c.manifest);
    const auto before = folder_snapshot(folder);
    auto recovered = recover_sitting(folder, kNow);
    ASSERT_FALSE(recovered);
    if (c.error.empty())
      EXPECT_TRUE(recovered.error().message.starts_with((folder / "manifest.json").string() + " doesn't decode: "))
          << recovered.error().message;
    else
      EXPECT_EQ(recovered.error().message, c.error);
    EXPECT_EQ(folder_snapshot(folder), before);
  }

  // A package that doesn't exist fails on its "project.json", before any sitting is looked at.
  EXPECT_EQ(recover_package(scratch_ / "None.scrivala", kNow).error().message,
            (scratch_ / "None.scrivala").string() + " has no project.json this can read");
  write_project(package_, {"recordings/rec-001"});
  // Valid JSON, but a list where the manifest has to be an object. The project refers to this
  // sitting, so its error ends the whole recovery.
  write_text(folder / "manifest.json", "[]");
  EXPECT_TRUE(recover_package(package_, kNow)
                  .error()
                  .message.starts_with((folder / "manifest.json").string() + " doesn't decode: "));
}

// Follows one package through two recoveries, then another whose one sitting is gone.
TEST_F(Recovery, APackageRecoveredTwiceAndItsDeletedSittings) {
  write_sitting(package_, "rec-001", test_manifest("First", Date{0}, Date{1}));
  format::RecordingManifest interrupted = test_manifest("Second", Date{2});
  const fs::path second = write_sitting(package_, "rec-002", interrupted);
  lay_out(second, {{"camera/seg-001.mov", TestMovie{2}}});
  // Four kinds of reference: a finished sitting, an interrupted one, one whose folder is gone and
  // one that leads out of the package.
  write_project(package_, {"recordings/rec-001", "recordings/rec-002", "recordings/rec-009", "../escape"});

  auto recovered = recover_package(package_, kNow);
  ASSERT_TRUE(recovered) << recovered.error().message;
  // The finished sitting isn't reported, nor are the two references without a usable folder.
  ASSERT_EQ(recovered->size(), 1u);
  EXPECT_EQ((*recovered)[0].first, second);
  EXPECT_EQ((*recovered)[0].second.recovered_segments, std::vector<std::int64_t>{1});
  auto metadata = format::PrompterProjectStore::load_metadata(package_);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->state, PrompterProjectMetadataState::recovered);
  // The project carries the title of the sitting that was recovered, not that of the finished one.
  EXPECT_EQ(metadata->title, "Second");
  std::vector<std::string> dirs;
  for (const auto& reference : *metadata->recordings) dirs.push_back(reference.dir);
  // "recordings/rec-009" is forgotten because its folder is gone. "../escape" is never followed,
  // yet its reference stays in the list.
  EXPECT_EQ(dirs, (std::vector<std::string>{"recordings/rec-001", "recordings/rec-002", "../escape"}));
  const fs::path combined = PrompterProjectLayout{package_}.project_manifest();
  ASSERT_TRUE(fs::exists(combined));

  // Nothing is left to recover; the combined manifest is written again all the same.
  fs::remove(combined);
  auto again = recover_package(package_, kNow);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(again->empty());
  EXPECT_TRUE(fs::exists(combined));
  EXPECT_TRUE(interrupted_sittings(package_).empty());

  // A package whose only sitting folder was deleted forgets it and goes back to a draft.
  const fs::path lonely = scratch_ / "Lonely.scrivala";
  // The project names a sitting, but no folder for it is ever made.
  write_project(lonely, {"recordings/rec-001"});
  ASSERT_TRUE(recover_package(lonely, kNow));
  metadata = format::PrompterProjectStore::load_metadata(lonely);
  // With its last reference gone the list is absent, not empty.
  EXPECT_FALSE(metadata->recordings);
  EXPECT_EQ(metadata->state, PrompterProjectMetadataState::draft);
  EXPECT_EQ(metadata->modified_at, kNow);
}

// A temporary goes when it is hidden, lies at the top of the package or sitting folder, and
// carries the process id of a writer that has ended.
TEST_F(Recovery, OnlyTheTemporariesOfGoneWritersAreSwept) {
  const fs::path folder = write_sitting(package_, "rec-001", test_manifest("Talk", Date{0}));
  write_project(package_, {"recordings/rec-001"});
  const pid_t gone = gone_pid();
  // One in the sitting folder and one in the package folder, as both are swept.
  const std::vector<fs::path> swept = {folder / fmt::format(".manifest.json.tmp-{}", gone),
                                       package_ / fmt::format(".project.json.tmp-{}", gone)};
  // Each misses one condition: the first isn't hidden, the second lies in a kind folder below the
  // top, and the third carries the id of this test, which is still running.
  const std::vector<fs::path> kept = {folder / "notes.tmp-1", folder / fmt::format("camera/.seg-001.mov.tmp-{}", gone),
                                      folder / fmt::format(".notes.json.tmp-{}", ::getpid())};
  for (const auto& path : swept) write_text(path, "torn");
  for (const auto& path : kept) write_text(path, "kept");
  // The sitting has no movies at all; recovery still succeeds and gets as far as the sweep, its
  // last step.
  ASSERT_TRUE(recover_package(package_, kNow));
  for (const auto& path : swept) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace corvelin::record
