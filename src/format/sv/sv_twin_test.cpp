/*
 * Runs a twin against real files: where its paths lie, how its import record is written and read
 * back, which edits it reports after a revision, and how it is set aside. Tests that write to disk
 * each build a fresh temporary package, so no state passes between them. The tests of edits share
 * a fixture that saves a project file at a chosen revision and adds history and journal entries
 * for it. The saved revision ends the range that is examined, and the entries account for the
 * revisions within it. Expected edits are compared as whole lists, so order and duplicates count.
 */
#include "format/sv/sv_twin.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/history/history_log.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Label of the one entry that stands for revisions found in neither history nor journal. It
// carries the project's revision, which need not be the missing one.
const std::string kGap = "Changes the edit history doesn't describe";

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which doesn't search the unnamed namespace.
// That is why the unnamed namespace closes before it and opens again after.
void PrintTo(const SVTwinForeignEdit& e, std::ostream* out) {
  *out << "{" << e.label << ", " << e.author << ", " << e.revision << "}";
}

namespace {

// Sorted because directory iteration has no fixed order. Every entry is listed, so comparing with
// a full list also catches leftover temporary files.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SVTwin, Places) {
  // The "." step and the trailing slash both drop out of package_url, and the other paths build on
  // the cleaned form.
  const SVTwin twin = SVTwin::create("/x/./Demo.scrivala/");
  EXPECT_EQ(twin.package_url, "/x/Demo.scrivala");
  EXPECT_EQ(twin.folder(), "/x/Demo.scrivala/engine");
  EXPECT_EQ(twin.project_url(), "/x/Demo.scrivala/engine/timeline.json");
  EXPECT_EQ(twin.support_folder(), "/x/Demo.scrivala/engine/.state");
  EXPECT_EQ(twin.record_url(), "/x/Demo.scrivala/engine/.state/sv-import.json");
  EXPECT_FALSE(twin.exists());
}

TEST(SVTwin, ImportRecordRoundTrip) {
  SVTestPackage p;
  const SVTwin twin = SVTwin::create(p.path());
  EXPECT_FALSE(twin.read_record());

  SVTwinImportRecord record = SVTwinImportRecord::create(7, "ab/cd", 6, "9:16");
  ASSERT_TRUE(twin.write(record));
  // The stored date has whole seconds only, so the fraction is dropped here before comparing.
  record.imported_at.seconds = std::floor(record.imported_at.seconds);
  EXPECT_EQ(twin.read_record(), record);
  EXPECT_EQ(names_in(twin.support_folder()), std::vector<std::string>{"sv-import.json"});

  const SVTwinImportRecord fixed{.revision = 12, .source_hash = "h/1", .importer_version = 6, .imported_at = Date{0}};
  ASSERT_TRUE(twin.write(fixed));
  // Pins the exact bytes: keys in alphabetical order, a space before each colon, the slash escaped
  // and no newline at the end. Date{0} is the start of 2001, not of 1970.
  EXPECT_EQ(read_whole_file(twin.record_url()).value(),
            "{\n  \"importedAt\" : \"2001-01-01T00:00:00Z\",\n  \"importerVersion\" : 6,\n  \"revision\" : 12,\n"
            "  \"sourceHash\" : \"h\\/1\"\n}");
  EXPECT_EQ(twin.read_record(), fixed);
}

TEST(SVTwin, RecordsThatDoNotReadAreNone) {
  SVTestPackage p;
  const SVTwin twin = SVTwin::create(p.path());
  // In order: empty, cut short, no date, revision as a string, date as a number, date without a
  // time, and a fractional revision.
  const std::string_view texts[] = {
      "",
      "{",
      R"({"revision":1,"sourceHash":"h","importerVersion":6})",
      R"({"revision":"1","sourceHash":"h","importerVersion":6,"importedAt":"2025-03-04T09:15:02Z"})",
      R"({"revision":1,"sourceHash":"h","importerVersion":6,"importedAt":0})",
      R"({"revision":1,"sourceHash":"h","importerVersion":6,"importedAt":"2025-03-04"})",
      R"({"revision":1.5,"sourceHash":"h","importerVersion":6,"importedAt":"2025-03-04T09:15:02Z"})",
  };
  for (const std::string_view text : texts) {
    p.file("engine/.state/sv-import.json", text);
    EXPECT_FALSE(twin.read_record()) << text;
  }
  // An unknown key doesn't spoil a record that is otherwise complete.
  p.file("engine/.state/sv-import.json",
         R"({"revision":1,"sourceHash":"h","importerVersion":6,"importedAt":"2025-03-04T09:15:02Z","x":1})");
  EXPECT_TRUE(twin.read_record());
}

// The import record and the set-aside copies live in the state folder: linked out of the package, it is
// neither read nor written, and the folder it names stays as it was.
TEST(SVTwin, ALinkedStateFolderIsNeitherReadNorWritten) {
  SVTestPackage p;
  const SVTwin twin = SVTwin::create(p.path());
  const fs::path outside = p.folder() / "outside";
  fs::create_directories(outside);
  // This record would read well in a real state folder, so only the link can make the read below
  // fail.
  std::ofstream(outside / "sv-import.json")
      << R"({"revision":1,"sourceHash":"h","importerVersion":6,"importedAt":"2025-03-04T09:15:02Z"})";
  fs::create_directories(twin.folder());
  fs::create_directory_symlink(outside, twin.support_folder());
  EXPECT_FALSE(twin.read_record());
  EXPECT_FALSE(twin.write(SVTwinImportRecord::create(2, "h", 6, std::nullopt)));
  EXPECT_FALSE(twin.set_aside(Date{0}));
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"sv-import.json"});
}

TEST(SVTwin, AFailedWriteKeepsTheOldRecord) {
  SVTestPackage p;
  const SVTwin twin = SVTwin::create(p.path());
  p.file("engine/.state", "a file where the state folder goes");
  EXPECT_FALSE(twin.write(SVTwinImportRecord::create(1, "h", 6, std::nullopt)));

  fs::remove(p.path() / "engine/.state");
  const SVTwinImportRecord old{.revision = 1, .source_hash = "h", .importer_version = 6, .imported_at = Date{0}};
  ASSERT_TRUE(twin.write(old));
  // A folder that isn't empty sits where the temporary file goes, so the write fails before it can
  // replace the record. Being filled, it can't be cleared by a plain remove either.
  fs::create_directories(atomic_temporary_path(twin.record_url()) / "in the way");
  EXPECT_FALSE(twin.write(SVTwinImportRecord::create(2, "h", 6, std::nullopt)));
  EXPECT_EQ(twin.read_record(), old);
}

// A twin on disk: its project file at a revision, its history and its journal.
class SVTwinEdits : public ::testing::Test {
 protected:
  SVTestPackage package;
  // Built from package's path, so it must stay declared after package.
  SVTwin twin = SVTwin::create(package.path());

  // A failed ASSERT_TRUE leaves only this helper; the calling test carries on.
  void save(std::int64_t revision) const {
    fs::create_directories(twin.folder());
    ASSERT_TRUE(ProjectFile::save(Project::standard("Twin"), revision, twin.project_url()));
  }
  void history(std::int64_t revision, std::string author, HistoryRecordKind kind = HistoryRecordKind::edit) const {
    EditHistoryLog::create(ProjectFile::history_url(twin.project_url()))
        .append(HistoryRecord::create(revision, kind, "Edit " + std::to_string(revision), std::move(author), Date{0}));
  }
  // Without an author the entry has no batch. Its label then comes from the reason, or is "Reload"
  // when there is none either.
  void journal(std::int64_t revision, std::optional<std::string> author, std::optional<std::string> reason = {}) const {
    JournalEntry e;
    e.revision = revision;
    e.reason = std::move(reason);
    if (author) {
      e.batch = EditBatch::create("Batch " + std::to_string(revision), {});
      e.batch->author = *author;
    }
    fs::create_directories(twin.support_folder());
    ProjectJournal::create(ProjectFile::journal_url(twin.project_url())).write(e);
  }
};

TEST_F(SVTwinEdits, NoProjectFileMeansNoEdits) {
  history(13, "user");
  journal(14, "user");
  EXPECT_TRUE(twin.edits(0).empty());
  // The missing project file decides before the missing import record does, so not even the entry
  // for an unrecorded twin appears.
  EXPECT_TRUE(twin.edits_since_import().empty());
}

TEST_F(SVTwinEdits, EditsAfterARevision) {
  save(12);
  history(11, "user");
  history(12, "user");
  // The given revision is excluded: with the project at 12, neither 11 nor 12 counts as later.
  EXPECT_TRUE(twin.edits(12).empty());

  save(15);
  history(13, "system");
  history(14, "system");
  // 13 and 14 are by "system" and so are accounted for but not listed; 15 has no entry at all and
  // leaves the gap.
  EXPECT_EQ(twin.edits(12), (std::vector<SVTwinForeignEdit>{{kGap, "unknown", 15}}));

  // A record of kind opened is listed even though its author is "system", and its author is given
  // as "unknown".
  history(15, "system", HistoryRecordKind::opened);
  EXPECT_EQ(twin.edits(12), (std::vector<SVTwinForeignEdit>{{"Edit 15", "unknown", 15}}));
}

TEST_F(SVTwinEdits, JournalEntriesFillWhatTheHistoryLacks) {
  save(20);
  history(13, "user");
  journal(13, "other");
  journal(14, std::nullopt);
  journal(15, std::nullopt, "Recovered");
  journal(16, "system");
  journal(17, "agent");
  history(18, "user");
  history(18, "user");
  journal(19, "system");
  // 13 is in both places and the history wins, giving "user" rather than "other". 16 and 19 are by
  // "system" and drop out, 18 was logged twice and shows twice, and 20 is in neither place, so the
  // gap comes last.
  EXPECT_EQ(twin.edits(12), (std::vector<SVTwinForeignEdit>{{"Edit 13", "user", 13},
                                                            {"Reload", "unknown", 14},
                                                            {"Recovered", "unknown", 15},
                                                            {"Batch 17", "agent", 17},
                                                            {"Edit 18", "user", 18},
                                                            {"Edit 18", "user", 18},
                                                            {kGap, "unknown", 20}}));
  // An entry for 20 closes the gap, even one with no batch or reason.
  journal(20, std::nullopt);
  EXPECT_EQ(twin.edits(19), (std::vector<SVTwinForeignEdit>{{"Reload", "unknown", 20}}));
}

TEST_F(SVTwinEdits, RevisionsAtTheEndsOfTheRange) {
  save(kMax);
  history(kMax, "system");
  EXPECT_TRUE(twin.edits(kMax - 1).empty());
  // Here the missing revision is kMax - 1, yet the gap is reported at kMax.
  EXPECT_EQ(twin.edits(kMax - 2), (std::vector<SVTwinForeignEdit>{{kGap, "unknown", kMax}}));
  // The distance from the lowest revision to kMax doesn't fit in 64 bits, so counting revisions by
  // plain subtraction would overflow.
  EXPECT_EQ(twin.edits(std::numeric_limits<std::int64_t>::min()),
            (std::vector<SVTwinForeignEdit>{{kGap, "unknown", kMax}}));
  // Adding one to the given revision would overflow here; the answer has to be an empty list.
  EXPECT_TRUE(twin.edits(kMax).empty());

  // A project file that does not read counts as the last revision there is.
  package.file("engine/timeline.json", "{");
  EXPECT_EQ(twin.edits(3), (std::vector<SVTwinForeignEdit>{{kGap, "unknown", kMax}}));
}

TEST_F(SVTwinEdits, SinceTheImport) {
  save(4);
  // With a project file but no import record there is no revision to start from, so one entry at
  // revision 0 stands for the whole twin.
  EXPECT_EQ(twin.edits_since_import(),
            (std::vector<SVTwinForeignEdit>{{"A twin no import record describes", "unknown", 0}}));
  // The import at 3 becomes the starting point, leaving just revision 4 to report.
  ASSERT_TRUE(twin.write(SVTwinImportRecord::create(3, "h", 6, std::nullopt)));
  history(4, "user");
  EXPECT_EQ(twin.edits_since_import(), (std::vector<SVTwinForeignEdit>{{"Edit 4", "user", 4}}));
}

TEST_F(SVTwinEdits, SettingAsideCopiesTheTwinIntoADatedFolder) {
  save(4);
  history(4, "user");
  journal(4, "user");
  ASSERT_TRUE(twin.write(SVTwinImportRecord::create(3, "h", 6, std::nullopt)));
  const Date when = Date::parse_iso8601("2025-03-04T09:15:02Z").value();

  const fs::path first = twin.set_aside(when).value();
  // The colons of the time become dots and the zone letter is dropped.
  EXPECT_EQ(first, twin.support_folder() / "replaced" / "2025-03-04T09.15.02");
  // Files from the engine folder and from the state folder end up side by side in one flat folder.
  EXPECT_EQ(names_in(first), (std::vector<std::string>{"sv-import.json", "timeline.history.jsonl",
                                                       "timeline.journal.jsonl", "timeline.json"}));
  EXPECT_EQ(read_whole_file(first / "timeline.json"), read_whole_file(twin.project_url()));
  EXPECT_TRUE(fs::exists(twin.project_url())) << "copied, not moved";

  // A second copy within the same second gets a number after its name instead of overwriting the
  // first.
  EXPECT_EQ(twin.set_aside(when).value(), twin.support_folder() / "replaced" / "2025-03-04T09.15.02 2");
  EXPECT_EQ(twin.set_aside(when).value(), twin.support_folder() / "replaced" / "2025-03-04T09.15.02 3");

  // With a plain file named "replaced", the dated folder can't be made, and the failure comes back
  // as an empty result.
  fs::remove_all(twin.support_folder() / "replaced");
  package.file("engine/.state/replaced", "a file in the way");
  EXPECT_FALSE(twin.set_aside(when));
}

// A sidecar that is a link goes aside as the link: what it names outside the package is never copied in.
TEST_F(SVTwinEdits, SettingAsideKeepsALinkedSidecarALink) {
  save(4);
  const fs::path secret = package.folder() / "outside" / "secret.txt";
  fs::create_directories(secret.parent_path());
  std::ofstream(secret) << "not the twin's";
  const fs::path undo = ProjectFile::undo_history_url(twin.project_url());
  fs::create_directories(twin.support_folder());
  fs::create_symlink(secret, undo);
  // Nothing exists at this target. An existence check that follows links would take the sidecar
  // for missing and leave it behind.
  fs::create_symlink(package.folder() / "outside" / "gone.txt", ProjectFile::review_url(twin.project_url()));

  const fs::path aside = twin.set_aside(Date{0}).value();
  EXPECT_TRUE(fs::is_symlink(aside / undo.filename()));
  EXPECT_EQ(fs::read_symlink(aside / undo.filename()), secret);
  EXPECT_TRUE(fs::is_symlink(aside / "timeline.review.json")) << "a link to nothing is kept too";
  EXPECT_EQ(names_in(secret.parent_path()), std::vector<std::string>{"secret.txt"});
}

}  // namespace
}  // namespace corvelin::format
