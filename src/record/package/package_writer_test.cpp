/*
 * Tests how a sitting is laid out in a project package, and the names, timecodes and manifest
 * records that go into it. The pure name functions are checked through tables. The rest runs on a
 * fixture with a scratch folder and fake movie writers, so a test creates or reopens a package,
 * begins segments, and then compares the writer's memory with what it reads back from disk.
 * Reading the manifest back only works once a segment has begun, because creating the package
 * alone writes none.
 */
#include "record/package/package_writer.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/files/testing/folder_snapshot.h"
#include "core/files/testing/process_limits.h"
#include "format/package/package_layout.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_plan.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;
using format::RecordingFrameRate;
using format::TimeZone;

// A file that can't be read yields a fixed text instead of an error, so a comparison with expected
// contents fails and prints something readable, and manifest_in goes on to fail at its decode.
std::string text_of(const fs::path& path) {
  auto bytes = read_whole_file(path);
  return bytes ? *bytes : std::string("<unreadable>");
}

// The test fails (through the exception) when the manifest does not read.
format::RecordingManifest manifest_in(const fs::path& folder) {
  auto decoded = format::RecordingManifestCodec::decode(text_of(PrompterProjectLayout::manifest(folder)));
  if (!decoded) throw std::runtime_error("the manifest doesn't decode: " + decoded.error().to_string());
  return *decoded;
}

// Dereferences the load without a check, so the package must hold a project.json that loads.
format::PrompterProjectMetadata metadata_of(const fs::path& package) {
  return *format::PrompterProjectStore::load_metadata(package);
}

// The script's name is fixed, which is why the expected name further down is "My talk"; each
// string is one chapter's whole text, title line included.
format::Script test_script(std::vector<std::string> chapters) {
  format::Script script = format::Script::create("My talk", std::move(chapters));
  return script;
}

// The digits decide: three is the least, more are accepted, and leading zeros don't count, so
// "seg-0007.mov" and "seg-007.mov" both read as 7 while "seg-07.mov" gives none. Letter case
// matters in prefix and extension. The largest 64-bit value still reads, and one more gives none
// rather than wrapping.
TEST(PackageNames, SegmentNumbers) {
  const struct {
    std::string_view name;
    std::optional<std::int64_t> number;
  } cases[] = {
      {"seg-007.mov", 7},
      {"seg-1000.mov", 1000},
      {"seg-0007.mov", 7},
      {"seg-000.mov", 0},
      {"seg-07.mov", {}},
      {"seg-7.mov", {}},
      {"seg-007.MOV", {}},
      {"seg-0a7.mov", {}},
      {"SEG-007.mov", {}},
      {"seg--07.mov", {}},
      {"seg-9223372036854775807.mov", INT64_MAX},
      {"seg-9223372036854775808.mov", {}},
      {"seg-.mov", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(segment_number(c.name), c.number) << c.name;
  EXPECT_EQ(segment_file_name(1), "seg-001.mov");
  EXPECT_EQ(segment_file_name(1000), "seg-1000.mov");
}

TEST(PackageNames, WallClockTimecodes) {
  // 2025-03-07 00:00:00 UTC, as seconds since 2001.
  const double midnight = 762'998'400;
  // Builds a moment from a UTC clock time on that day. Cases that aim at a frame add half a frame,
  // as in 12.5 / 30, so rounding in the double can't tip the result into the neighbouring frame.
  const auto at = [&](double h, double m, double s) { return Date{midnight + h * 3600 + m * 60 + s}; };
  // Frames since midnight are cut down to a whole number and then counted at the nominal rate. At
  // 60.5 s, 30000/1001 gives 1813 frames: without dropping that is 60 s and 13 frames, while
  // drop-frame skips two numbers at the minute, so 1815 reads as 60 s and 15. At ten minutes 17982
  // frames plus 18 skipped make 18000, exactly 00:10:00;00. The huge rate caps the frame count at
  // INT64_MAX, which divided by the same rate is one second.
  const struct {
    const char* label;
    Date date;
    RecordingFrameRate rate;
    TimeZone zone;
    std::string_view timecode;
  } cases[] = {
      {"plain 30", at(9, 41, 7 + 12.5 / 30), {30, 1, false}, {0}, "09:41:07:12"},
      {"25 with the flag: no frames dropped", at(9, 41, 7 + 12.5 / 25), {25, 1, true}, {0}, "09:41:07;12"},
      {"29.97 drop-frame at ten minutes", at(0, 10, 0), {30000, 1001, true}, {0}, "00:10:00;00"},
      {"29.97 drop-frame past a minute", at(0, 1, 0.5), {30000, 1001, true}, {0}, "00:01:00;15"},
      {"59.94 drop-frame", at(0, 1, 0.5), {60000, 1001, true}, {0}, "00:01:00;30"},
      {"29.97 counted without dropping", at(0, 1, 0.5), {30000, 1001, false}, {0}, "00:01:00:13"},
      {"just before midnight", at(23, 59, 59.99), {30, 1, false}, {0}, "23:59:59:29"},
      {"a zone carries it past midnight", at(23, 30, 0), {30, 1, false}, {3600}, "00:30:00:00"},
      {"a zone west of it", at(0, 30, 0), {30, 1, false}, {-3600}, "23:30:00:00"},
      {"no denominator counts one a second", at(1, 2, 3.5), {30, 0, false}, {0}, "01:02:03:00"},
      {"a negative rate counts one a second", at(1, 2, 3.5), {-30, 1, false}, {0}, "01:02:03:00"},
      {"a date that is no number", Date{std::nan("")}, {30, 1, false}, {0}, "00:00:00:00"},
      {"a huge rate saturates without overflowing", at(1, 0, 0), {INT64_MAX, 1, false}, {0}, "00:00:01:00"},
  };
  // The offset is applied before the day wraps, so 23:30 with 3600 s reads 00:30 and 00:30 with
  // -3600 s reads 23:30.
  for (const auto& c : cases) EXPECT_EQ(wall_clock_timecode(c.date, c.rate, c.zone), c.timecode) << c.label;

  // Without a fixed offset the process's own zone counts, as the C library reads TZ.
  const std::string old_zone = std::getenv("TZ") ? std::getenv("TZ") : "";
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  // "EST5" lies five hours behind UTC and has no summer time, so 03:00 UTC is 22:00 the evening
  // before, whatever the date. The call to tzset after each change makes the C library take up the
  // new TZ, and the old value is put back because the environment is shared by the whole process.
  EXPECT_EQ(wall_clock_timecode(at(3, 0, 0), {30, 1, false}, TimeZone{}), "22:00:00:00");
  ::setenv("TZ", old_zone.c_str(), 1);
  ::tzset();
}

// Empty lines are skipped, but the first line with anything in it ends the search even if it is
// only white space: "   \nSecond line" falls back to the numbered title and never reaches the
// second line.
TEST(PackageNames, ChapterTitlesAndTheRecordingScript) {
  const struct {
    std::string_view text;
    std::string_view title;
  } cases[] = {
      {"\n\n  Intro  \nmore words", "Intro"},
      {"   \nSecond line", "Chapter 4"},
      {"", "Chapter 4"},
      {"\r\n\xE2\x80\xA8Welcome\xC2\x85rest", "Welcome"},  // CR LF, a line separator, NEL
      {"\x0B\x0C\xE2\x80\xA9 Hi \xE2\x80\x83", "Hi"},      // VT, FF, paragraph separator; em space trimmed
      {"\t", "Chapter 4"},
  };
  // Index 3 is zero-based, so the fallback title is "Chapter 4".
  for (const auto& c : cases) EXPECT_EQ(chapter_title(c.text, 3), c.title) << c.text;

  // The third text is split into two literals because a hex escape takes in every hex digit that
  // follows, and the "b" would become part of \x83.
  const format::RecordingScript script = recording_script(test_script({"Hello there,\nworld", "\n\n",
                                                                       "a\xE2\x80\x83"
                                                                       "b"}));
  EXPECT_EQ(script.name, "My talk");
  ASSERT_EQ(script.chapters.size(), 3u);
  // Words are counted over the whole chapter, not just its title line: "Hello there," and "world"
  // make 3.
  EXPECT_EQ(script.chapters[0], (format::RecordingScriptChapter{0, "Hello there,", 3}));
  EXPECT_EQ(script.chapters[1], (format::RecordingScriptChapter{1, "Chapter 2", 0}));
  // An em space inside a line stays in the title, yet it separates words, so the count is 2.
  EXPECT_EQ(script.chapters[2], (format::RecordingScriptChapter{2,
                                                                "a\xE2\x80\x83"
                                                                "b",
                                                                2}));
  // Without a script the record is the default one, with no error to handle.
  EXPECT_EQ(recording_script(std::nullopt), format::RecordingScript{});
}

TEST(PackageNames, SidecarDeclarations) {
  using Kind = format::RecordingSidecarKind;
  // The comparison is between vectors, so the order counts as well: the pointer's files come after
  // the two that are declared in either case.
  EXPECT_EQ(sidecar_declarations(false),
            (std::vector<format::RecordingSidecar>{{Kind::prompter, "prompter.jsonl", 1},
                                                   {Kind::annotations, "annotations.jsonl", 1}}));
  EXPECT_EQ(sidecar_declarations(true),
            (std::vector<format::RecordingSidecar>{{Kind::prompter, "prompter.jsonl", 1},
                                                   {Kind::annotations, "annotations.jsonl", 1},
                                                   {Kind::cursor, "cursor.jsonl", 1},
                                                   {Kind::cursorArtwork, "cursor-artwork.jsonl", 1}}));
}

// Each test gets its own fixture object, and with it a fresh scratch folder and its own list of
// fake writers.
class PackageWriting : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"package-writer"};
  FakeWriters writers_;

  // The package's path comes from the plan's start, title and id, so a second call in one test
  // needs a plan that differs in one of them, or the creation is refused because the path exists.
  PackageWriter created(RecordingPlan plan = test_plan()) {
    auto writer = PackageWriter::create_project(scratch_.path(), plan, writers_.factory());
    EXPECT_TRUE(writer) << (writer ? "" : writer.error().message);
    return std::move(*writer);
  }
};

TEST_F(PackageWriting, ANewPackageAndItsFirstSegment) {
  RecordingPlan plan = test_plan();
  // A title of only white space counts as none. The replacement is chosen before the title is
  // used, so the folder name, project.json and the manifest all carry "Untitled Recording".
  plan.title = "  \t ";
  plan.script = test_script({"One", "Two words"});
  PackageWriter writer = created(plan);

  const fs::path package = scratch_.path() / "2025-03-07 091500 — Untitled Recording — aaaaaaaa.scrivala";
  EXPECT_EQ(writer.package, package);
  EXPECT_EQ(writer.recording_name, "rec-001");
  EXPECT_EQ(writer.recording_root, package / "recordings/rec-001");

  const format::PrompterProjectMetadata metadata = metadata_of(package);
  EXPECT_EQ(metadata.version, 3);
  EXPECT_EQ(metadata.id, plan.id);
  EXPECT_EQ(metadata.title, "Untitled Recording");
  EXPECT_EQ(metadata.state, format::PrompterProjectMetadataState::recording);
  EXPECT_EQ(metadata.created_with, "1.0");
  EXPECT_EQ(metadata.artifacts.script, "recordings/rec-001/script.json");
  ASSERT_TRUE(metadata.recordings);
  EXPECT_EQ(
      *metadata.recordings,
      (std::vector<format::PrompterProjectMetadataRecordingReference>{{"recordings/rec-001", plan.id, plan.started}}));

  // The snapshot maps relative paths to contents, with "/" standing for a folder, so an empty
  // string means a file that exists and is empty.
  const std::map<std::string, std::string> made = folder_snapshot(package);
  for (const char* folder : {"exports", "assets/backdrops", "recordings/rec-001/camera", "recordings/rec-001/screen"})
    EXPECT_EQ(made.at(folder), "/") << folder;
  EXPECT_EQ(made.at("recordings/rec-001/prompter.jsonl"), "");
  EXPECT_EQ(made.at("recordings/rec-001/annotations.jsonl"), "");
  EXPECT_TRUE(made.contains("recordings/rec-001/script.json"));
  EXPECT_FALSE(made.contains("recordings/rec-001/cursor.jsonl"));
  EXPECT_FALSE(made.contains("recordings/rec-001/manifest.json"));  // not before the first segment

  // This moment is 33,300.5 s after midnight UTC: 9 h 15 min, with the half second giving frame
  // 15.
  auto segment = writer.begin_segment(0, 1, std::nullopt, Date{763'031'700.5});
  ASSERT_TRUE(segment) << segment.error().message;
  EXPECT_EQ(segment->number, 1);
  EXPECT_EQ(segment->start_timecode, "09:15:00:15");
  ASSERT_EQ(segment->movies.size(), 2u);
  EXPECT_EQ(segment->movies[0].file, "camera/seg-001.mov");
  EXPECT_EQ(segment->movies[1].path, writer.recording_root / "screen/seg-001.mov");
  // The number moves on only once the segment has opened; a failed opening leaves it for the next
  // attempt.
  EXPECT_EQ(writer.next_segment, 2);

  const format::RecordingManifest manifest = manifest_in(writer.recording_root);
  EXPECT_EQ(manifest.version, 1);
  EXPECT_EQ(manifest.session.title, "Untitled Recording");
  // The manifest is read back while segment 1 is still open, so it has no end time and lists no
  // segment.
  EXPECT_FALSE(manifest.session.ended_at);
  EXPECT_TRUE(manifest.segments.empty());
  EXPECT_EQ(manifest.script.chapters.size(), 2u);
  EXPECT_EQ(manifest.sidecars, sidecar_declarations(false));
  EXPECT_EQ(manifest.sources, plan.sources);
  // The first segment's chapter becomes the take's, which a later resume without a chapter falls
  // back on.
  EXPECT_EQ(writer.take_chapter, 0);
}

TEST_F(PackageWriting, PointerCaptureAddsItsLineFiles) {
  RecordingPlan plan = test_plan();
  plan.captures_cursor = true;
  const PackageWriter writer = created(plan);
  const auto made = folder_snapshot(writer.recording_root);
  EXPECT_EQ(made.at("cursor.jsonl"), "");
  EXPECT_EQ(made.at("cursor-artwork.jsonl"), "");
  // Pointer capture also needs a folder for the artwork, next to the line file of nearly the same
  // name.
  EXPECT_EQ(made.at("cursor-artwork"), "/");
  EXPECT_EQ(writer.manifest.sidecars, sidecar_declarations(true));
  // The plan has no script, so neither the file nor the reference to it in project.json is made.
  EXPECT_FALSE(made.contains("script.json"));
  EXPECT_FALSE(writer.metadata.artifacts.script);
}

TEST_F(PackageWriting, LaterSittingsTakeTheNextNumberAndTheirIds) {
  const fs::path package = created().package;
  // Numbering goes on from the highest folder that matches, without filling the gap: 1 and 7
  // exist, so the next is rec-008. The hidden folder and the one with another prefix are there to
  // show that their higher numbers are ignored.
  fs::create_directories(package / "recordings/rec-007");
  fs::create_directories(package / "recordings/.rec-050");
  fs::create_directories(package / "recordings/take-090");

  RecordingPlan second = test_plan();
  second.id = test_uuid('B');
  // The trailing "./" checks that the path is brought to its standard form before it is judged to
  // be a package.
  auto writer = PackageWriter::record_into(package / "./", second, writers_.factory());
  ASSERT_TRUE(writer) << writer.error().message;
  EXPECT_EQ(writer->recording_name, "rec-008");
  EXPECT_EQ(writer->manifest.session.id, second.id);
  EXPECT_EQ(writer->manifest.session.title, "Demo");  // the package's title
  const auto metadata = metadata_of(package);
  ASSERT_EQ(metadata.recordings->size(), 2u);
  EXPECT_EQ(metadata.recordings->back().dir, "recordings/rec-008");

  // A draft that never held a recording gives its first sitting the package's own id; a later one the plan's.
  auto draft = metadata;
  draft.state = format::PrompterProjectMetadataState::draft;
  // The copied metadata still carries the two sittings of the first package; emptying the list
  // makes this a draft that never held one.
  draft.recordings = std::vector<format::PrompterProjectMetadataRecordingReference>{};
  const fs::path drafted = scratch_ / "Draft.scrivala";
  ASSERT_TRUE(format::PrompterProjectStore::write(draft, drafted));
  auto first = PackageWriter::record_into(drafted, second, writers_.factory());
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->recording_name, "rec-001");
  // The plan's id is B here, so a match with the package's id shows that the plan's was set aside.
  EXPECT_EQ(first->manifest.session.id, metadata.id);
  auto next = PackageWriter::record_into(drafted, second, writers_.factory());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->manifest.session.id, second.id);

  // Finished and recovered packages take new sittings as they are.
  for (const auto state :
       {format::PrompterProjectMetadataState::finalized, format::PrompterProjectMetadataState::recovered}) {
    // Read again in each round because record_into rewrites project.json; writing back an older
    // copy would lose the sittings added since.
    auto finished = metadata_of(drafted);
    finished.state = state;
    ASSERT_TRUE(format::PrompterProjectStore::write(finished, drafted));
    EXPECT_TRUE(PackageWriter::record_into(drafted, second, writers_.factory()));
  }
}

TEST_F(PackageWriting, Refusals) {
  const fs::path taken = created().package;
  // Taken before the second attempt so that the comparison afterwards shows the refusal changed
  // nothing under the scratch folder.
  const auto before = folder_snapshot(scratch_.path());
  auto again = PackageWriter::create_project(scratch_.path(), test_plan(), writers_.factory());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, taken.string() + " already exists");
  EXPECT_EQ(folder_snapshot(scratch_.path()), before);

  const fs::path plain = scratch_ / "Plain folder";
  fs::create_directories(plain);
  const fs::path empty = scratch_ / "Empty.scrivala";
  fs::create_directories(empty);
  const fs::path newer = scratch_ / "Newer.scrivala";
  fs::create_directories(newer);
  // Version 4 is one above the 3 a new package gets, and it is refused in the same words as a
  // missing project.json.
  std::ofstream(newer / "project.json") << R"({"version": 4})";
  const fs::path broken = scratch_ / "Broken.scrivala";
  auto repair = metadata_of(taken);
  repair.state = format::PrompterProjectMetadataState::needsRepair;
  ASSERT_TRUE(format::PrompterProjectStore::write(repair, broken));

  const struct {
    fs::path package;
    std::string message;
  } cases[] = {
      {plain, plain.string() + " isn't a project package"},
      {empty, empty.string() + " has no project.json this can read"},
      {newer, newer.string() + " has no project.json this can read"},
      {broken, broken.string() + " needs repair, so it can't be recorded into"},
  };
  for (const auto& c : cases) {
    auto refused = PackageWriter::record_into(c.package, test_plan(), writers_.factory());
    ASSERT_FALSE(refused) << c.package;
    EXPECT_EQ(refused.error().message, c.message);
    // The refusal has to come before any folder is made, so a rejected package is not left with an
    // empty recordings folder.
    EXPECT_FALSE(fs::exists(c.package / "recordings")) << c.package;
  }
}

// Only the lead source is moved to the front; the others keep the plan's order. Screen, camera,
// extra becomes camera, screen, extra in a camera-led sitting, and camera, extra, screen becomes
// screen, camera, extra in a screen-only one.
TEST_F(PackageWriting, TheLeadSourceComesFirstAndRetiredSourcesGetNoMovie) {
  const auto movies_of = [](const ActiveSegment& segment) {
    std::vector<std::string> sources;
    for (const SegmentMovie& movie : segment.movies) sources.push_back(movie.source);
    return sources;
  };
  RecordingPlan plan = test_plan();
  plan.sources = {test_source("screen"), test_source("camera"), test_source("extra")};
  PackageWriter camera_led = created(plan);
  EXPECT_EQ(movies_of(*camera_led.begin_segment(std::nullopt, 1, std::nullopt, plan.started)),
            (std::vector<std::string>{"camera", "screen", "extra"}));

  plan.shape = format::RecordingSessionShape::screenOnly;
  plan.sources = {test_source("camera"), test_source("extra"), test_source("screen")};
  // Both packages go into the same scratch folder with the same start and title, so the id is what
  // keeps their paths apart.
  plan.id = test_uuid('C');
  PackageWriter screen_led = created(plan);
  EXPECT_EQ(movies_of(*screen_led.begin_segment(std::nullopt, 1, std::nullopt, plan.started)),
            (std::vector<std::string>{"screen", "camera", "extra"}));
  // Retiring takes effect with the next segment. With the lead itself gone, the remaining sources
  // follow in plan order.
  screen_led.retire_source("screen", "The screen went away.");
  EXPECT_EQ(movies_of(*screen_led.begin_segment(std::nullopt, 1, std::nullopt, plan.started)),
            (std::vector<std::string>{"camera", "extra"}));
  screen_led.retire_source("camera", "gone");
  screen_led.retire_source("extra", "gone");
  // A segment still begins when no source is left: it has no movies but takes the next number, 3.
  auto empty = screen_led.begin_segment(std::nullopt, 1, std::nullopt, plan.started);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->movies.empty());
  EXPECT_EQ(empty->number, 3);
}

TEST_F(PackageWriting, AWriterThatCannotBeOpenedCancelsTheSegmentsOthers) {
  PackageWriter writer = created();
  int calls = 0;
  const MovieWriterFactory fakes = writers_.factory();
  // Fails the second opening only, which is the screen's because the camera leads. The counter
  // runs on, so the later attempt gets calls 3 and 4 and succeeds.
  writer.make_writer = [&](const fs::path& path) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
    if (++calls == 2) return unexpected(std::string("the disk is on fire"));
    return fakes(path);
  };
  auto failed = writer.begin_segment(std::nullopt, 1, std::nullopt, test_plan().started);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "segment 1's screen movie couldn't be started: the disk is on fire");
  // The failing call never reached the fakes, so the one writer recorded is the camera's, and it
  // must have been cancelled.
  ASSERT_EQ(writers_.made.size(), 1u);
  EXPECT_EQ(writers_.made[0].writer->status(), av::WriterStatus::cancelled);
  EXPECT_FALSE(fs::exists(PrompterProjectLayout::manifest(writer.recording_root)));

  auto next = writer.begin_segment(std::nullopt, 1, std::nullopt, test_plan().started);
  ASSERT_TRUE(next) << next.error().message;
  // Number 1 is used again, so the same file paths are opened a second time and the failed attempt
  // leaves no gap in the numbering.
  EXPECT_EQ(next->number, 1);
  EXPECT_EQ(writers_.made.back().path, writer.recording_root / "screen/seg-001.mov");
}

TEST_F(PackageWriting, RetakesWhilePaused) {
  PackageWriter writer = created();
  // Before any segment this is a success holding false, not an error, which is why the result and
  // its value are checked separately. It must not write a manifest either.
  auto refused = writer.retake_while_paused();
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  EXPECT_FALSE(fs::exists(PrompterProjectLayout::manifest(writer.recording_root)));

  const Date when = test_plan().started;
  // Neither segment is finished here, so the manifest's list stays empty until the loop below
  // fills it as finishing would.
  ASSERT_TRUE(writer.begin_segment(2, 1, std::nullopt, when));
  ASSERT_TRUE(writer.begin_segment(2, 1, std::nullopt, when));
  // Two segments of the take were finished into the manifest.
  for (std::int64_t index : {1, 2}) {
    format::RecordingSegment segment;
    segment.index = index;
    segment.take = 1;
    writer.manifest.segments.push_back(segment);
  }
  ASSERT_TRUE(*writer.retake_while_paused());
  ASSERT_TRUE(*writer.retake_while_paused());  // only the second stays pending
  // Each request raises the take, from 1 to 3 after two, but a later request replaces the pending
  // one, so the resume places a single marker.
  EXPECT_EQ(writer.take, 3);
  ASSERT_TRUE(writer.pending_retake);
  // Chapter index 2 is shown counted from one.
  EXPECT_EQ(writer.pending_retake->name, "Retake chapter 3");
  // Read from disk, so the rejection has been checkpointed and not only set in memory.
  for (const auto& segment : manifest_in(writer.recording_root).segments)
    EXPECT_EQ(segment.status, format::RecordingSegmentStatus::rejected);

  // No chapter is given, so the take's chapter 2 is used. The pending retake makes it the chapter
  // recorded again, and segment 3 becomes the first of the new take.
  auto resumed = writer.begin_resumed(std::nullopt, when);
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(resumed->number, 3);
  EXPECT_EQ(resumed->chapter, 2);
  EXPECT_EQ(resumed->retake_of, 2);
  EXPECT_EQ(resumed->take, 3);
  EXPECT_EQ(writer.take_start, 3);
  EXPECT_FALSE(writer.pending_retake);
  const auto markers = manifest_in(writer.recording_root).markers;
  ASSERT_EQ(markers.size(), 1u);
  // The marker sits at time 0 of segment 3, the segment that begins the retake, and not on the
  // rejected ones.
  EXPECT_EQ(markers[0],
            (format::RecordingMarker{3, 0, format::RecordingMarkerType::retake, "Retake chapter 3", std::nullopt}));

  // Without a chapter the retake names the segment; resuming in another chapter begins a new take span.
  writer.take_chapter.reset();
  ASSERT_TRUE(*writer.retake_while_paused());
  // Segment 3 is the one the current take began with, and the name uses its number as it is.
  EXPECT_EQ(writer.pending_retake->name, "Retake segment 3");
  // Dropped so that the next resume is a plain one; otherwise it would place the retake.
  writer.pending_retake.reset();
  auto elsewhere = writer.begin_resumed(5, when);
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(writer.take_start, 4);
  EXPECT_EQ(writer.take_chapter, 5);
  EXPECT_FALSE(elsewhere->retake_of);
}

// Names are trimmed, and one that is blank becomes "Marker". A chapter marker takes the script's
// title when the index has a chapter; index 7 is past the two chapters here and index 0 comes
// without a script, so both get a numbered title.
TEST_F(PackageWriting, MarkerNames) {
  PackageWriter writer = created();
  const auto script = test_script({"\n  Opening  \n", "Body"});
  writer.add_marker(1, format::RecordingMarkerType::manual, "  Good bit ", 2.5);
  writer.add_marker(1, format::RecordingMarkerType::cue, " \n ", 3);
  writer.add_chapter_marker(2, 0, script);
  writer.add_chapter_marker(2, 7, script);
  writer.add_chapter_marker(2, 0, std::nullopt);
  std::vector<std::string> names;
  for (const auto& marker : writer.manifest.markers) names.push_back(marker.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Good bit", "Marker", "Opening", "Chapter 8", "Chapter 1"}));
  EXPECT_EQ(writer.manifest.markers[2].type, format::RecordingMarkerType::chapter);
}

TEST_F(PackageWriting, AFullDiskDuringACheckpointKeepsThePreviousManifest) {
  PackageWriter writer = created();
  // Writes the first manifest, which the failed checkpoint below has to leave alone.
  ASSERT_TRUE(writer.begin_segment(std::nullopt, 1, std::nullopt, test_plan().started));
  const fs::path manifest = PrompterProjectLayout::manifest(writer.recording_root);
  const std::string before = text_of(manifest);
  // A name of 100,000 bytes makes the next manifest longer than the limit of 50,000 set below.
  writer.add_marker(1, format::RecordingMarkerType::manual, std::string(100'000, 'x'), 0);

  // The file-size limit makes every longer write fail with EFBIG, as a full disk fails with ENOSPC.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // The limit and the signal's handling hold for the whole process. The checkpoint's result is
  // therefore kept and both are restored before the first assertion, which could leave the test
  // early.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  cap_file_size(50'000);
  const auto written = writer.checkpoint();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, std::errc::file_too_large);
  EXPECT_EQ(written.error().message, std::make_error_code(std::errc::file_too_large).message());
  EXPECT_EQ(text_of(manifest), before);
  // The half-written temporary file must be gone too, not just kept from replacing the manifest.
  EXPECT_FALSE(fs::exists(atomic_temporary_path(manifest)));
  ASSERT_TRUE(writer.checkpoint());  // the marker was kept in memory
  EXPECT_EQ(manifest_in(writer.recording_root).markers.size(), 1u);
}

}  // namespace
}  // namespace corvelin::record
