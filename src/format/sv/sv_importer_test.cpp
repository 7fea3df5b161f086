/*
 * Runs the importer against small packages written to disk and checks its result, the twin's files
 * and the twin's history after each run. ImportBench holds the package folder, the twin and the
 * fake probe and analysis services. A test writes a package, calls import(), then changes the
 * package, the record or the history and imports again, so what a run reports depends on what the
 * runs before it left behind. The later tests need no bench: one drives a HistoryRecorder through
 * a coordinator, and the others call make_project directly to check canvas, frame rate and
 * metadata.
 */
#include "format/sv/sv_importer.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/testing/folder_snapshot.h"
#include "core/history/history_log.h"
#include "core/history/history_recorder.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_system_batch.h"
#include "format/sv/sv_twin.h"
#include "format/testing/sv_test_fakes.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, because the iterators of a failed stream
// are at their end at once. Two missing files therefore compare equal, and a test that needs the
// file to exist has to check that separately.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FakeProbe's items with a length, so that their takes can be laid out; `pathless` gives items without a
// path, which the twin refuses to add.
class LengthProbe : public SVMediaProbing {
 public:
  // Lets the fake make the item and then changes it in place; an error from the fake is passed on
  // as it is.
  Result<MediaItem, std::string> probe(const fs::path& file, const project_folder::ProjectFolder& folder,
                                       std::string_view media_id, MediaRole role) const override {
    auto item = inner.probe(file, folder, media_id, role);
    if (!item) return item;
    // The same 2 seconds that write_package gives each segment, so two segments make a timeline of
    // 4 seconds.
    item->duration = Time::from_seconds(2);
    // Derived from the id, so items with different ids have different fingerprints.
    item->fingerprint = "fp-" + item->id;
    if (pathless) item->path.clear();
    return item;
  }
  FakeProbe inner;
  bool pathless = false;
};

// Turns each record into "revision label author", such as "1 Import from Scrivala system", so that
// one comparison checks order, numbering, label and author together.
std::vector<std::string> labels(const std::vector<HistoryRecord>& records) {
  std::vector<std::string> out;
  for (const HistoryRecord& r : records) out.push_back(fmt::format("{} {} {}", r.revision, r.label, r.author));
  return out;
}

// Creates missing parent folders and replaces what the file held. The stream is a temporary that
// closes at the end of the statement, so the next call can already read the bytes.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A package on disk, its twin and the import's services.
struct ImportBench {
  SVTestPackage disk;
  // Needs disk.path(), so `disk` has to stay declared above it: members are initialised in the
  // order of their declaration.
  SVTwin twin = SVTwin::create(disk.path());
  LengthProbe probe;
  std::optional<SVError> store_failure;  // of the analysis cache
  // Reads store_failure each time a cache is opened, so a test can set the failure between two
  // imports. It captures `this`, so the function in a copied bench would still read the field of
  // the bench it was copied from.
  SVAnalysisOpener analysis = [this](const project_folder::ProjectFolder&) {
    auto opened = std::make_unique<FakeAnalysis>();
    opened->store_failure = store_failure;
    return opened;
  };

  // One sitting in "recordings/A" with a camera file for each segment, every file on disk.
  void write_package(const std::vector<std::int64_t>& segments, std::string_view broken = {}) {
    // Built from `segments` alone, so a second call with a longer list describes the same sitting
    // with more recordings.
    RecordingManifest manifest = sitting_manifest({});
    for (std::int64_t index : segments) {
      RecordingSegment s;
      s.index = index;
      s.take = index;
      s.duration = 2;
      // `broken` goes only into the last segment's file name: {1, 2} with "-broken" gives
      // camera-1.mov and camera-2-broken.mov. The probe case of the failure test expects a Media
      // error from such a name.
      s.files["camera"] = fmt::format("camera-{}{}.mov", index, index == segments.back() ? broken : "");
      disk.file("recordings/A/" + s.files["camera"], "movie");
      manifest.segments.push_back(std::move(s));
    }
    disk.project("Talk", {"recordings/A"}).sitting("recordings/A", manifest);
  }

  // Each call runs on the bench's one package, so a second call meets the twin that the first one
  // made.
  Result<SVImportResult, SVError> import(bool replace = false, std::optional<CanvasAspect> aspect = std::nullopt) {
    return sv_importer::run(disk.path(), replace, aspect, probe, analysis);
  }

  std::vector<HistoryRecord> history() const {
    return EditHistoryLog::create(ProjectFile::history_url(twin.project_url())).records();
  }

  // An edit of the twin by the user after its import.
  void edit_by_user(std::int64_t revision) const {
    // Adds only a history record and leaves the project file alone, so the tests that use it show
    // that the log by itself is enough for the importer to see an edit. The callers pass the
    // revision after the imported one.
    EditHistoryLog::create(ProjectFile::history_url(twin.project_url()))
        .append(HistoryRecord::create(revision, HistoryRecordKind::edit, "Trim", "user", Date{0}));
  }
};

// Gives the tests a bench as their own base, so they call import() and the rest directly. The
// failure and link tests make a separate ImportBench for each case instead.
class SVImporterRun : public ::testing::Test, public ImportBench {};

// Follows one twin through three imports: made at revision 1, left alone while nothing has
// changed, and rebuilt at revision 2 once the package has a third segment.
TEST_F(SVImporterRun, CreatedThenUpToDateThenReimported) {
  write_package({1, 2});
  disk.file("transcript.json", R"({"segments":[{"segmentIndex":1,"words":[{"text":"hi","start":0.5,"end":0.9},)"
                               R"({"text":"there","start":1,"end":1.4}]}]})");
  const auto created = import();
  ASSERT_TRUE(created) << created.error().error_description();
  EXPECT_EQ(created->status, SVImportStatus::created);
  EXPECT_EQ(created->twin, project_folder::path_text(twin.project_url()));
  EXPECT_EQ(created->clip_count, 2);
  EXPECT_EQ(created->media_count, 2);
  EXPECT_EQ(created->revision, 1);
  // Two segments of 2 seconds each, one after the other.
  EXPECT_EQ(created->duration, Time::from_seconds(4));
  EXPECT_EQ(created->transcript_words, 2u);
  EXPECT_TRUE(created->warnings.empty());
  EXPECT_FALSE(created->set_aside);
  // The "Opened" record has the revision before the import, 0, and the import itself is the step
  // to 1.
  EXPECT_EQ(labels(history()), (std::vector<std::string>{"0 Opened system", "1 Import from Scrivala system"}));
  const std::optional<SVTwinImportRecord> record = twin.read_record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->revision, 1);
  // The metadata test expects the same number as text under "sv.importer", so the two expectations
  // change together.
  EXPECT_EQ(record->importer_version, 6);
  EXPECT_EQ(record->source_hash, SVPackage::load(disk.path())->source_hash);
  EXPECT_FALSE(record->aspect);

  // Taken before the second import, to show below that an up-to-date run changes no byte of either
  // file and adds no "Opened" record to the log.
  const std::string saved = bytes_of(twin.project_url());
  const std::string logged = bytes_of(ProjectFile::history_url(twin.project_url()));
  const auto again = import();
  ASSERT_TRUE(again) << again.error().error_description();
  // Compares the whole result and not just the status; fields that aren't named here are expected
  // to have their defaults.
  EXPECT_EQ(*again, (SVImportResult{.twin = created->twin,
                                    .revision = 1,
                                    .duration = created->duration,
                                    .clip_count = 2,
                                    .media_count = 2,
                                    .status = SVImportStatus::up_to_date}));
  EXPECT_EQ(bytes_of(twin.project_url()), saved);
  EXPECT_EQ(bytes_of(ProjectFile::history_url(twin.project_url())), logged);

  // A new recording changes the package: the twin is rebuilt in place, its revisions going on.
  write_package({1, 2, 3});
  const auto rebuilt = import();
  ASSERT_TRUE(rebuilt) << rebuilt.error().error_description();
  EXPECT_EQ(rebuilt->status, SVImportStatus::reimported);
  EXPECT_EQ(rebuilt->revision, 2);
  EXPECT_EQ(rebuilt->clip_count, 3);
  // The log starts afresh with the rebuilt twin: it opens at 1, the revision the old twin had
  // reached, and the records of the first import are gone.
  EXPECT_EQ(labels(history()), (std::vector<std::string>{"1 Opened system", "2 Import from Scrivala system"}));
  EXPECT_EQ(twin.read_record()->revision, 2);
  // No working folder may stay behind after a successful run; the failure test expects the same
  // after a failed one.
  EXPECT_FALSE(fs::exists(twin.support_folder() / "importing"));
}

// The path names no package, so the run has to fail while reading it, and the last check shows
// that nothing was created there.
TEST_F(SVImporterRun, NoPackageNoTwin) {
  const auto failed = sv_importer::run(disk.folder() / "Notes.txt", false, std::nullopt, probe, analysis);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(std::holds_alternative<SVPackageReadError>(failed.error().value));
  EXPECT_FALSE(fs::exists(disk.folder() / "Notes.txt"));
}

TEST_F(SVImporterRun, ForeignEditsRefusedUnlessReplacing) {
  write_package({1});
  ASSERT_TRUE(import());
  // Revision 2 follows the import's revision 1, which makes this an edit made since the import.
  edit_by_user(2);
  const std::string saved = bytes_of(twin.project_url());

  const auto refused = import();
  ASSERT_FALSE(refused);
  // The refusal carries the edit's label, author and revision, so the caller can tell the user
  // which work is at stake.
  EXPECT_EQ(refused.error(), (SVError{SVImportError{SVImportError::EditsSinceImport{{{"Trim", "user", 2}}, false}}}));
  EXPECT_EQ(bytes_of(twin.project_url()), saved);

  const auto replaced = import(true);
  ASSERT_TRUE(replaced) << replaced.error().error_description();
  EXPECT_EQ(replaced->status, SVImportStatus::replaced);
  ASSERT_TRUE(replaced->set_aside);
  // The result gives the folder as text, so it's turned back into a path before its parent and
  // contents are checked.
  const fs::path aside = project_folder::path_of_text(*replaced->set_aside);
  EXPECT_EQ(aside.parent_path(), twin.support_folder() / "replaced");
  EXPECT_EQ(bytes_of(aside / "timeline.json"), saved);
  // The new log opens at 1, the revision of the first import, although the user's record was
  // numbered 2: edit_by_user left the project file as it was. The user's record isn't carried
  // over.
  EXPECT_EQ(labels(history()), (std::vector<std::string>{"1 Opened system", "2 Import from Scrivala system"}));
  EXPECT_TRUE(twin.edits_since_import().empty());
}

TEST_F(SVImporterRun, TwinsOfImportersThatBakedTheLook) {
  write_package({1});
  ASSERT_TRUE(import());
  SVTwinImportRecord old = *twin.read_record();
  // Setting back the version in the record stands for a twin made by an older importer. The
  // package stays the same, so the version alone has to bring about the rebuild.
  old.importer_version = 3;
  ASSERT_TRUE(twin.write(old));

  const auto rebuilt = import();
  ASSERT_TRUE(rebuilt) << rebuilt.error().error_description();
  EXPECT_EQ(rebuilt->status, SVImportStatus::reimported);
  EXPECT_EQ(rebuilt->warnings, (std::vector<std::string>{
                                   "The twin was made by importer 3, which baked Scrivala's look into the clips; it's "
                                   "made again with the look as model (layout regions, zooms and the default "
                                   "layout you can edit)."}));

  // The rebuild wrote a new record, so it's read again before its version is set back a second
  // time.
  old = *twin.read_record();
  old.importer_version = 3;
  ASSERT_TRUE(twin.write(old));
  // With a user edit on top, the old version no longer leads to a silent rebuild: the import is
  // refused, and the message still has to mention the baked look.
  edit_by_user(old.revision + 1);
  const auto refused = import();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().error_description().find("baked Scrivala's look"), std::string::npos);
}

TEST_F(SVImporterRun, AChangedAspectIsNotUpToDate) {
  write_package({1});
  ASSERT_TRUE(import());
  // The package is unchanged. Only the requested aspect differs from the record, which has none
  // after an import without one.
  const auto portrait = import(false, CanvasAspect::ratio9x16);
  ASSERT_TRUE(portrait) << portrait.error().error_description();
  EXPECT_EQ(portrait->status, SVImportStatus::reimported);
  EXPECT_EQ(twin.read_record()->aspect, "9:16");
  // Without an aspect the recorded one is used.
  EXPECT_EQ(import()->status, SVImportStatus::up_to_date);
  // Loaded after the third import, which named no aspect, so the portrait canvas has to have
  // outlasted that run.
  const auto loaded = ProjectFile::load(twin.project_url());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->first.settings.width, 1080);
  EXPECT_EQ(loaded->first.settings.height, 1920);
}

// What the twin had before a failed import: project file, record, history, undo record and look folder.
struct TwinFiles {
  // The fields hold the files' bytes, so a single == compares all five files at once.
  std::string project, record, history, undo, look;
  friend bool operator==(const TwinFiles&, const TwinFiles&) = default;
};

// Each case first imports cleanly, then spoils one step and adds a second segment. Without the
// changed package the second run would be up to date and never reach the spoiled step.
TEST_F(SVImporterRun, AFailedImportLeavesTheOldTwinWhole) {
  struct Case {
    std::string name;  // of the step that fails
    std::function<void(ImportBench&)> spoil;
    // Tells the wanted failure from one in another step, which would otherwise pass unnoticed.
    std::function<bool(const SVError&)> expected;
  };
  const std::vector<Case> cases = {
      {"probe",
       [](ImportBench& t) {
         t.write_package({1, 2}, "-broken");
       },
       [](const SVError& e) { return std::holds_alternative<SVError::Media>(e.value); }},
      {"transcript cache",
       [](ImportBench& t) {
         t.write_package({1, 2});
         // The words belong to segment 2, which gives the analysis cache something to store and so
         // lets store_failure take effect.
         t.disk.file("transcript.json",
                     R"({"segments":[{"segmentIndex":2,"words":[{"text":"hi","start":0,"end":1}]}]})");
         t.store_failure = SVError{SVError::Media{"The cache is full."}};
       },
       [](const SVError& e) { return e == SVError{SVError::Media{"The cache is full."}}; }},
      {"refused batch",
       [](ImportBench& t) {
         t.write_package({1, 2});
         t.probe.pathless = true;
       },
       [](const SVError& e) { return std::holds_alternative<EditError>(e.value); }},
      {"save",
       [](ImportBench& t) {
         t.write_package({1, 2});
         // The first import may have made the folder, so it's removed before a plain file takes
         // its name; no backup can then be written below it.
         fs::remove_all(t.twin.support_folder() / "backups");
         write_file(t.twin.support_folder() / "backups", "in the way");
       },
       [](const SVError& e) { return std::holds_alternative<SVError::Io>(e.value); }},
      {"record",  // after the new project file was saved
       [](ImportBench& t) {
         t.write_package({1, 2});
         // Puts a folder at the path where the atomic write makes its temporary file. As the
         // folder isn't empty, a plain remove can't clear it away either. The new project file is
         // already saved by then, so the old one has to be put back.
         fs::create_directories(atomic_temporary_path(t.twin.record_url()) / "in the way");
       },
       [](const SVError& e) { return std::holds_alternative<SVError::Io>(e.value); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each case, so that one case's obstacles don't reach the next.
    ImportBench t;
    t.write_package({1});
    ASSERT_TRUE(t.import());
    const fs::path project = t.twin.project_url();
    const fs::path undo = ProjectFile::undo_history_url(project);
    // Written by the test after the clean import, so the undo record and the look folder have
    // known bytes to lose.
    write_file(undo, "undo");
    write_file(t.twin.folder() / "look" / "style.json", "{}");
    // Reads the files anew on each call; `before` keeps the bytes from ahead of the failure.
    const auto files = [&] {
      return TwinFiles{bytes_of(project), bytes_of(t.twin.record_url()), bytes_of(ProjectFile::history_url(project)),
                       bytes_of(undo), bytes_of(t.twin.folder() / "look" / "style.json")};
    };
    const TwinFiles before = files();
    ASSERT_FALSE(before.history.empty());

    c.spoil(t);
    const auto failed = t.import();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(c.expected(failed.error())) << failed.error().error_description();
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(fs::exists(t.twin.support_folder() / "importing"));
    // The failed run may leave nothing in the log that counts as an edit, or the next import would
    // be refused.
    EXPECT_TRUE(t.twin.edits_since_import().empty());
  }
}

// A package someone else prepared may link the twin's folders or file out of it: the import refuses, naming
// the link, and creates, changes or deletes nothing outside the package.
TEST_F(SVImporterRun, LinksOutOfThePackageAreRefused) {
  struct Case {
    std::string name;
    std::function<fs::path(const SVTwin&)> linked;  // where the link stands, pointing at the outside folder
    bool file;                                      // the link names the outside file "victim.json"
  };
  const std::vector<Case> cases = {
      {"state folder", [](const SVTwin& twin) { return twin.support_folder(); }, false},
      {"engine folder", [](const SVTwin& twin) { return twin.folder(); }, false},
      {"backups folder", [](const SVTwin& twin) { return twin.support_folder() / "backups"; }, false},
      {"twin project file", [](const SVTwin& twin) { return twin.project_url(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportBench t;
    t.write_package({1});
    const fs::path outside = t.disk.folder() / "outside";
    // These files give a write or delete through the link something to disturb, which the snapshot
    // would then show.
    write_file(outside / "timeline.review.json", R"({"version":1,"entries":[]})");
    write_file(outside / "timeline.undo.json", "their undo record");
    write_file(outside / "victim.json", "their file");
    const fs::path link = c.linked(t.twin);
    // Only the parent is created. No import has run yet, so the link can take the place where the
    // twin's own folder or file would go.
    fs::create_directories(link.parent_path());
    if (c.file)
      fs::create_symlink(outside / "victim.json", link);
    else
      fs::create_directory_symlink(outside, link);
    // Taken once the outside files are complete and just before the import, so any difference
    // comes from the import.
    const auto before = folder_snapshot(outside);

    const auto refused = t.import();
    ASSERT_FALSE(refused) << "imported through the link";
    EXPECT_EQ(refused.error(),
              (SVError{SVError::Io{fmt::format("{} is a symbolic link; {}", link.native(),
                                               c.file ? "the twin is kept only inside its package."
                                                      : "the project's backups and history are kept only in a "
                                                        "folder of its own.")}}));
    EXPECT_EQ(folder_snapshot(outside), before);
    // The refusal leaves the link itself in place too, neither removed nor replaced by a real
    // folder or file.
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// The import writes its history through the project's history recorder: the pending "Opened" record goes
// out only with the first step, then one record per step.
TEST(SVImporterHistory, OpenedOnlyBeforeTheFirstChange) {
  SVTestPackage disk;
  const fs::path path = disk.folder() / "history.jsonl";
  const EditHistoryLog log = EditHistoryLog::create(path);
  // The coordinator starts at revision 4, so the "Opened" record gets 4 and the two steps get 5
  // and 6.
  ProjectCoordinator coordinator(Project::standard("Twin"), 4);
  HistoryRecorder recorder = HistoryRecorder::create(coordinator, path, {});
  EXPECT_FALSE(fs::exists(path));
  // Makes a step that adds one marker. Each call passes its own id, so the second step adds
  // another marker.
  const auto marking = [](std::string id) {
    AddMarkerArgs add;
    add.marker.id = std::move(id);
    add.marker.time = Time::from_seconds(1);
    return std::vector<EditCommand>{EditCommand{add}};
  };
  // system_batch gives the step the author "system", while a batch from EditBatch::create is
  // recorded as the user's.
  ASSERT_TRUE(coordinator.apply(system_batch("A", marking("mk_aaaaaaaa"))));
  ASSERT_TRUE(coordinator.apply(EditBatch::create("B", marking("mk_bbbbbbbb"))));
  recorder.close(coordinator);
  EXPECT_EQ(labels(log.records()), (std::vector<std::string>{"4 Opened system", "5 A system", "6 B user"}));
}

// The canvas of a recorded size under each of the editor's aspects, without a chosen aspect.
TEST(SVImporterProject, CanvasFromTheRecording) {
  struct Case {
    std::int64_t width, height;
    EditAspect aspect;
    std::int64_t canvas_width, canvas_height;
  };
  // The recording's longer side becomes the canvas's longer side: 1920x1080 at 4:5 gives a height
  // of 1920 and a width of 1920 * 4 / 5 = 1536. Odd sizes go up to the next even number, so
  // 1081x607 becomes 1082x608 and 1x1 becomes 2x2. A recording without a size gets 3840x2160, even
  // when the aspect is portrait.
  const Case cases[] = {
      {1920, 1080, EditAspect::original, 1920, 1080},
      {1920, 1080, EditAspect::portrait9x16, 1080, 1920},
      {1920, 1080, EditAspect::portrait4x5, 1536, 1920},
      {1920, 1080, EditAspect::landscape16x9, 1920, 1080},
      {1920, 1080, EditAspect::square1x1, 1920, 1920},
      {1081, 607, EditAspect::original, 1082, 608},
      {1, 1, EditAspect::original, 2, 2},
      {0, 0, EditAspect::portrait9x16, 3840, 2160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}x{}", c.width, c.height));
    SVPackage package = in_memory_package();
    package.manifest.session.resolution = {c.width, c.height};
    package.edit.aspect = c.aspect;
    const Project project = sv_importer::make_project(package, std::nullopt, std::nullopt);
    EXPECT_EQ(project.settings.width, c.canvas_width);
    EXPECT_EQ(project.settings.height, c.canvas_height);
    EXPECT_FALSE(project.look);
  }
}

TEST(SVImporterProject, ChosenAspectScreenSizeRateAndMetadata) {
  SVPackage package = in_memory_package();
  package.manifest.session.resolution = {1280, 720};
  RecordingSource screen;
  screen.id = "screen";
  screen.kind = RecordingSourceKind::screenSystemAudio;
  // Differs from the session's 1280x720 on purpose: the canvases below have to come from the
  // screen source's size.
  screen.resolution = RecordingResolution{3000, 2000};
  package.manifest.sources.push_back(screen);
  package.manifest.session.frame_rate = {60000, 1001, false};

  const Project square = sv_importer::make_project(package, std::nullopt, CanvasAspect::ratio1x1);
  EXPECT_EQ(square.name, "Demo");
  EXPECT_EQ(square.settings.width, square.settings.height);
  EXPECT_EQ(square.settings.width, canvas(CanvasAspect::ratio1x1, 3000, 2000).width);
  ASSERT_TRUE(square.look);
  EXPECT_EQ(square.look->aspect, CanvasAspect::ratio1x1);
  // The rate stays an exact fraction, 60000/1001 or about 59.94 frames a second, and isn't rounded
  // to 60.
  EXPECT_EQ(square.settings.frameRate, (FrameRate{60000, 1001}));
  EXPECT_EQ(square.metadata.at("sv.package"), "Demo.scrivala");
  EXPECT_EQ(square.metadata.at("sv.title"), "Demo");
  EXPECT_EQ(square.metadata.at("sv.importer"), "6");
  EXPECT_FALSE(square.metadata.contains("sv.projectID"));
  EXPECT_EQ(square.metadata.at("sv.captions.made"), "0");
  EXPECT_TRUE(square.metadata.contains("captions.preset"));

  package.manifest.session.frame_rate = {0, 1, false};
  // A rate of 0 can't be used, so the standard project's rate takes its place. Without an aspect
  // the canvas is the screen's own 3000x2000.
  const Project plain = sv_importer::make_project(package, std::nullopt, std::nullopt);
  EXPECT_EQ(plain.settings.frameRate, Project::standard("x").settings.frameRate);
  EXPECT_EQ(plain.settings.width, 3000);
  EXPECT_EQ(plain.settings.height, 2000);

  // A package on disk with a project document: name and project ID come from the document, while
  // "sv.package" is still the package's file name.
  SVTestPackage disk;
  disk.project("Talk", {"."}).sitting(".", sitting_manifest({{1, 1}}));
  const Project documented =
      sv_importer::make_project(SVPackage::load(disk.path()).value(), std::nullopt, std::nullopt);
  EXPECT_EQ(documented.name, "Talk");
  EXPECT_EQ(documented.metadata.at("sv.projectID"), kTestSessionId);
  EXPECT_EQ(documented.metadata.at("sv.package"), "Demo.scrivala");
}

}  // namespace
}  // namespace corvelin::format
