/*
 * Checks the project journal against real files: what an append writes, which lines reading skips,
 * what a cut back keeps, and how failed writes are reported. Many tests write the file's text by
 * hand and then read it back through entries_after, or call the journal and compare the raw bytes.
 * Copies of a journal share its write state, which the failure test relies on and the thread test
 * puts under load. The last tests cover how a journal's path is chosen and how ProjectFile clears
 * a project's history.
 */
#include "core/files/project_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/atomic_write.h"
#include "core/files/project_file.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// The fallback text keeps a file that is missing or can't be read from passing as an empty one, so
// a comparison with "" also proves that the file exists.
std::string read_text(const fs::path& p) { return read_whole_file(p).value_or("<unreadable>"); }

// Replaces the whole file. The folder must already be there: a stream that fails to open writes
// nothing and reports nothing.
void put_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A compact entry line as another writer might have left it.
std::string line(std::int64_t revision, std::string_view extra = "") {
  // Doubled braces print as single ones. extra goes in just before the closing brace, so it has to
  // begin with a comma; line(5) gives {"date":"2025-03-07T09:05:00Z","revision":5}.
  return fmt::format(R"({{"date":"2025-03-07T09:05:00Z","revision":{}{}}})", revision, extra);
}

// Keeps the order of the entries, so one comparison checks which were read, how many, and in what
// order.
std::vector<std::int64_t> revisions(const std::vector<JournalEntry>& entries) {
  std::vector<std::int64_t> out;
  for (const JournalEntry& e : entries) out.push_back(e.revision);
  return out;
}

Json batch_json() { return parse(R"({"commands":[],"label":"Trim"})").value(); }

// Gives each test an empty folder of its own, named after the process and the test, and removes it
// at the end. The log callback holds a pointer to the fixture, so a journal made here must not log
// after the fixture is gone.
class ProjectJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("corvelin-journal-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A journal whose log lines are collected in `logged_`.
  ProjectJournal journal_at(const fs::path& path) {
    // The line arrives as a view and is stored as a string, so it stays valid after the callback
    // returns.
    return ProjectJournal::create(path, [this](std::string_view l) { logged_.emplace_back(l); });
  }

  fs::path dir_;
  std::vector<std::string> logged_;
};

TEST_F(ProjectJournalTest, WritesOneCompactLinePerEntryWithKeysInByteOrder) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const Project project = Project::create("Talk");
  // The seed is far above 2^53, where a double no longer holds every whole number, so a seed that
  // passed through one would come back changed.
  journal.append(batch_json(), 6, 1234567890123456789u);
  journal.append_snapshot(project, 7, "undo Trim");

  const std::string text = read_text(journal.file_path());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  const std::string first = text.substr(0, text.find('\n'));
  // The 2 stands for the two line feeds, one after each entry, so second is the bare text of the
  // last line.
  const std::string second = text.substr(first.size() + 1, text.size() - first.size() - 2);
  EXPECT_TRUE(first.starts_with(R"({"batch":{"commands":[],"label":"Trim"},"date":")")) << first;
  EXPECT_TRUE(first.ends_with(R"(Z","revision":6,"schemaVersion":8,"seed":1234567890123456789})")) << first;
  EXPECT_TRUE(second.starts_with(R"({"date":")")) << second;
  EXPECT_NE(second.find(R"(Z","reason":"undo Trim","revision":7,"schemaVersion":8,"snapshot":{)"),
            std::string::npos)
      << second;
  // A snapshot has no seed, and the key is left out instead of being written as null.
  EXPECT_EQ(second.find("\"seed\""), std::string::npos);

  // The date is whole seconds, and every field reads back as written.
  const std::vector<JournalEntry> entries = journal.entries_after(0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].batch, batch_json());
  EXPECT_EQ(entries[0].seed, 1234567890123456789u);
  EXPECT_EQ(entries[0].date.seconds, std::floor(entries[0].date.seconds));
  // The margin allows for the dropped fraction of a second and for a slow run.
  EXPECT_LE(Date::now().seconds - entries[0].date.seconds, 5);
  EXPECT_EQ(entries[1].snapshot, project);
  EXPECT_EQ(entries[1].reason, "undo Trim");
  EXPECT_EQ(entries[1].schemaVersion, 8);
  EXPECT_FALSE(entries[1].batch);
}

TEST_F(ProjectJournalTest, ReadersSkipWhatTheyCannotRead) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  EXPECT_TRUE(journal.entries_after(0).empty());  // no file yet

  // Where a row gives a revision it is 4, which none of the readable lines uses. A row accepted by
  // mistake would therefore show up as an extra number in the lists below.
  const std::vector<std::string> unreadable = {
      "",
      "{}",
      "[1,2]",
      "\xff\xfe garbage",
      R"({"revision":4})",                                          // no date
      R"({"date":null,"revision":4})",                              //
      R"({"date":800000000,"revision":4})",                         // a plain number of seconds
      R"({"date":"2025-03-07 09:05:00","revision":4})",             // not the ISO form
      R"({"date":"2025-03-07T09:05:00Z"})",                         // no revision
      R"({"date":"2025-03-07T09:05:00Z","revision":"4"})",          //
      R"({"date":"2025-03-07T09:05:00Z","revision":4,"seed":-1})",  // a seed is unsigned
      R"({"date":"2025-03-07T09:05:00Z","revision":4,"snapshot":[]})",
      R"({"date":"2025-03-07T09:05:00Z","revi)",  // torn by a crash
  };
  // Readable lines stand before and after the bad ones, so a reader that gave up at the first bad
  // line would lose 3 and 5.
  std::string text = line(2) + "\n";
  for (const std::string& l : unreadable) text += l + "\n";
  // Null counts as absent for the optional fields, an unknown key is ignored, and the last line is
  // read although no line feed ends it.
  text += line(3, R"(,"reason":null,"seed":null,"extra":true)") + "\n" + line(5);  // no final line feed
  put_text(journal.file_path(), text);

  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{2, 3, 5}));
  // The limit itself is excluded: after 3 comes only 5.
  EXPECT_EQ(revisions(journal.entries_after(3)), (std::vector<std::int64_t>{5}));
  EXPECT_TRUE(journal.entries_after(5).empty());
  // The first entry after 2 is revision 3, the line whose optional fields are null or absent.
  const JournalEntry third = journal.entries_after(2).front();
  EXPECT_FALSE(third.reason);
  EXPECT_FALSE(third.seed);
  EXPECT_FALSE(third.schemaVersion);
}

TEST_F(ProjectJournalTest, ATornLastLineStaysAloneAndIsDroppedByTheCutBack) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const std::string torn = R"({"batch":{"commands":[{"kind":"spl)";
  put_text(journal.file_path(), line(5) + "\n" + torn);

  // The append has to end the torn line first. Written straight after it, the new entry would
  // become part of the same unreadable line and be lost as well.
  journal.append(batch_json(), 6, 1);
  const std::string text = read_text(journal.file_path());
  EXPECT_TRUE(text.starts_with(line(5) + "\n" + torn + "\n{\"batch\"")) << text;
  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{5, 6}));

  journal.truncate_through(5);
  // The search runs from the end because the torn line also begins with "batch". What remains is
  // the appended entry alone: revision 5 is covered by the cut, and the torn line has no revision
  // to keep it.
  EXPECT_EQ(read_text(journal.file_path()), text.substr(text.rfind("{\"batch\"")));
}

TEST_F(ProjectJournalTest, CuttingBackKeepsNewerLinesByteForByte) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  // Only "revision" decides: a newer line that would not read as an entry stays as it is.
  const std::string kept_7 = R"({ "revision" : 7, "extra" : [1, 2],"date":"x" })";
  const std::string kept_9 = R"({"revision":9})";
  // Each line is judged by itself and not by its place: revision 3 follows 7 here and is still
  // dropped, as are the blank line and the one that is not JSON.
  put_text(journal.file_path(), line(5) + "\n" + line(6) + "\n\nnot json\n" + kept_7 + "\n" + line(3) + "\n" +
                                    kept_9);  // no final line feed

  journal.truncate_through(6);
  // The last kept line had no line feed and gains one, so a later append starts on a line of its
  // own.
  EXPECT_EQ(read_text(journal.file_path()), kept_7 + "\n" + kept_9 + "\n");

  // The cut includes the given revision, so 9 goes too. The file stays, with nothing in it.
  journal.truncate_through(9);
  EXPECT_EQ(read_text(journal.file_path()), "");

  // A missing file stays missing.
  fs::remove(journal.file_path());
  journal.truncate_through(0);
  EXPECT_FALSE(fs::exists(journal.file_path()));
}

TEST_F(ProjectJournalTest, ACutBackThatCannotBeWrittenLeavesTheFileWhole) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const std::string text = line(5) + "\n" + line(6) + "\n" + line(7) + "\n";
  put_text(journal.file_path(), text);
  // The rewrite goes through a temporary file beside the journal; a folder in its place makes it fail.
  fs::create_directories(atomic_temporary_path(journal.file_path(), "journal.jsonl"));

  // Had the rewrite worked, only revision 7 would be left. The unchanged text shows that the old
  // file is not touched until its replacement is complete.
  journal.truncate_through(6);
  EXPECT_EQ(read_text(journal.file_path()), text);
}

TEST_F(ProjectJournalTest, EmptyingCreatesOrEmptiesTheFile) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  journal.truncate();
  EXPECT_EQ(read_text(journal.file_path()), "");
  journal.append(batch_json(), 1, 1);
  journal.truncate();
  EXPECT_EQ(read_text(journal.file_path()), "");
}

TEST_F(ProjectJournalTest, AFailedAppendIsFlaggedAndLoggedOncePerRunOfFailures) {
  // The folder "gone" does not exist, so the appends fail until the test creates it.
  const ProjectJournal journal = journal_at(dir_ / "gone" / "Talk.journal.jsonl");
  const ProjectJournal copy = journal;
  EXPECT_FALSE(journal.last_write_failed());

  journal.append(batch_json(), 1, 1);
  copy.append(batch_json(), 2, 1);
  EXPECT_TRUE(journal.last_write_failed());
  EXPECT_TRUE(copy.last_write_failed());  // copies share the file and its state
  // Two appends failed, one of them through the copy, but they belong to one run and give one log
  // line.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("Talk.journal.jsonl"), std::string::npos) << logged_[0];

  fs::create_directories(dir_ / "gone");
  journal.append(batch_json(), 3, 1);
  EXPECT_FALSE(copy.last_write_failed());
  // The success ends the run of failures. Entries 1 and 2 are not kept back and written later, so
  // only 3 is in the file.
  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{3}));

  fs::remove_all(dir_ / "gone");
  journal.append(batch_json(), 4, 1);
  EXPECT_TRUE(journal.last_write_failed());
  // A failure after a success begins a new run and is logged again.
  EXPECT_EQ(logged_.size(), 2u);
}

TEST_F(ProjectJournalTest, SomethingOtherThanAFileAtTheJournalsNameIsNotWrittenTo) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  // A plain open of a FIFO waits until its other end is opened, and nothing here ever does that.
  // Appending and reading must both notice that this is no regular file.
  ASSERT_EQ(::mkfifo(journal.file_path().c_str(), 0600), 0);
  journal.append(batch_json(), 1, 1);  // must not hang
  EXPECT_TRUE(journal.last_write_failed());
  EXPECT_TRUE(journal.entries_after(0).empty());
}

TEST_F(ProjectJournalTest, AppendsAreNotLostToAConcurrentCutBack) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  constexpr int writers = 3;
  constexpr int per_writer = 40;
  std::atomic<bool> done{false};
  // Revisions begin at 1, so cutting back through 0 may not remove any of them. An entry missing
  // at the end was lost between the cutter and a writer.
  std::thread cutter([&] {
    while (!done.load()) journal.truncate_through(0);
  });
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    // w is captured by value because the loop changes it while the threads run. Each thread
    // appends through its own copy of the journal.
    threads.emplace_back([&, w, copy = journal] {
      // Gives each entry its own revision: 1 to 40 for the first writer, 41 to 80 for the second,
      // 81 to 120 for the third.
      for (int i = 0; i < per_writer; ++i) copy.append(batch_json(), 1 + w * per_writer + i, 1);
    });
  }
  for (std::thread& t : threads) t.join();
  // Set only after the writers have finished, so the cutter keeps running for as long as they
  // append.
  done.store(true);
  cutter.join();
  EXPECT_EQ(journal.entries_after(0).size(), static_cast<std::size_t>(writers * per_writer));
}

TEST(ProjectJournalPaths, FolderAndNameOfAnExplicitPath) {
  struct Case {
    std::string path;
    std::string file_path;
    std::string name;
  };
  // A last part that can't name the file (none, "..", or bytes that are not UTF-8) is replaced by
  // "journal.jsonl". A final "." is ignored instead, so "/nowhere/p/." names the file "p" in
  // "/nowhere". Both "/" and the empty path end up in the working folder.
  const std::vector<Case> cases = {
      {"/nowhere/p/.vantle/Film.journal.jsonl", "/nowhere/p/.vantle/Film.journal.jsonl", "Film.journal.jsonl"},
      {"Film.journal.jsonl", "Film.journal.jsonl", "Film.journal.jsonl"},  // the working folder
      {"/", "./journal.jsonl", "journal.jsonl"},
      {"", "./journal.jsonl", "journal.jsonl"},
      {"/nowhere/p/..", "/nowhere/p/journal.jsonl", "journal.jsonl"},
      {"/nowhere/p/.", "/nowhere/p", "p"},
      {"/nowhere/\xff.jsonl", "/nowhere/journal.jsonl", "journal.jsonl"},
  };
  for (const Case& c : cases) {
    const ProjectJournal journal = ProjectJournal::create(c.path);
    EXPECT_EQ(journal.file_name(), c.name) << c.path;
    EXPECT_EQ(journal.file_path().native(), c.file_path) << c.path;
  }
}

TEST_F(ProjectJournalTest, AProjectsJournalFollowsItsFolder) {
  fs::create_directories(dir_ / "a");
  const ProjectJournal journal = ProjectJournal::for_project(dir_ / "a" / "Talk.vantle");
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / ".vantle"));
  EXPECT_EQ(journal.file_path(), dir_ / "a" / ".vantle" / "Talk.journal.jsonl");

  // The journal was made before the rename, and its old path no longer exists. The append must
  // still reach the folder under its new name, which a journal that only remembered the path could
  // not do.
  fs::rename(dir_ / "a", dir_ / "b");
  journal.append(batch_json(), 1, 1);
  // Read through a new journal made from the new location, so the check doesn't depend on what the
  // first one holds.
  EXPECT_EQ(revisions(ProjectJournal::for_project(dir_ / "b" / "Talk.vantle").entries_after(0)),
            (std::vector<std::int64_t>{1}));
}

TEST_F(ProjectJournalTest, ForgettingHistoryEmptiesTheJournalAndDeletesTheSidecars) {
  const fs::path project = dir_ / "Talk.vantle";
  ProjectFile::forget_history(project);  // nothing there yet: the state folder and an empty journal appear
  EXPECT_EQ(read_text(ProjectFile::journal_url(project)), "");

  ProjectJournal::for_project(project).append(batch_json(), 4, 1);
  const std::vector<fs::path> sidecars = {ProjectFile::undo_history_url(project), ProjectFile::review_url(project),
                                          ProjectFile::history_url(project)};
  // The state folder exists thanks to the first forget_history call, so these writes succeed and
  // there is something to delete.
  for (const fs::path& p : sidecars) put_text(p, "{}");
  // Another project's journal in the same state folder, which has to survive when this project's
  // history is forgotten.
  const fs::path other = ProjectFile::support_folder(project) / "Other.journal.jsonl";
  put_text(other, line(1));

  ProjectFile::forget_history(project);
  EXPECT_EQ(read_text(ProjectFile::journal_url(project)), "");
  for (const fs::path& p : sidecars) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(read_text(other), line(1));
}

}  // namespace
}  // namespace corvelin
