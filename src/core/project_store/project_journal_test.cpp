/*
 * Checks the journal against real files in a temporary folder made afresh for each test that needs
 * one. The first part writes lines through the journal or puts raw bytes in its place, then
 * compares the file's text, the entries read back, the failure flag and the collected log lines.
 * The second part writes entries and replays them onto a base project, mostly with a small edit
 * function defined here, while an observer records the track names before and after each applied
 * entry. Two tests stand apart: a path test that touches no journal file, and a last replay that
 * goes through the default edit operations.
 */
#include "core/project_store/project_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/files/testing/process_limits.h"
#include "core/json/parse.h"
#include "core/model/text_styles.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives a marker text, so a comparison with "" tells an empty journal
// from a missing one.
std::string journal_read_text(const fs::path& p) { return read_whole_file(p).value_or("<unreadable>"); }

// Replaces what the file held, in binary mode so that line feeds and stray bytes reach the disk
// unchanged. The folder must already exist: a stream that fails to open throws nothing here.
void put_text(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A compact entry line as another writer might have left it.
std::string line(std::int64_t revision, std::string_view extra = "") {
  // Doubled braces are literal ones to fmt. `extra` goes in right after the number, so it must
  // bring its own leading comma: line(3, ",\"seed\":null") ends in "revision":3,"seed":null}.
  return fmt::format(R"({{"date":"2025-03-07T09:05:00Z","revision":{}{}}})", revision, extra);
}

// Keeps file order and duplicates, so one comparison shows lost, repeated and reordered entries
// alike.
std::vector<std::int64_t> revisions(const std::vector<JournalEntry>& entries) {
  std::vector<std::int64_t> out;
  for (const JournalEntry& e : entries) out.push_back(e.revision);
  return out;
}

// Holds no commands, for tests that need a readable entry but never replay it.
EditBatch empty_batch() { return EditBatch::create("Trim", {}); }

// Gives each test its own folder and collects log lines. The process id and the test name in the
// folder's name keep parallel runs apart.
class ProjectJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("corvelin-journal-" + std::to_string(::getpid()) + "-" + info->name());
    // Leftovers of a run that never reached TearDown may carry the same name, and an old journal
    // there would change the results.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A journal whose log lines are collected in `logged_`.
  ProjectJournal journal_at(const fs::path& path) {
    // The callback holds a pointer to the fixture, so neither the journal nor a copy of it may
    // outlive the test.
    return ProjectJournal::create(path, [this](std::string_view l) { logged_.emplace_back(l); });
  }

  fs::path dir_;
  std::vector<std::string> logged_;
};

// Fixes the exact text of both kinds of entry, because journals already on disk must stay readable
// and a change of key order or spacing would show here first.
TEST_F(ProjectJournalTest, WritesOneCompactLinePerEntryWithKeysInByteOrder) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const Project project = Project::create("Talk");
  // The seed needs more than the 53 bits a double holds exactly, so a detour through floating
  // point would alter its last digits and fail the checks below.
  journal.append(empty_batch(), 6, 1234567890123456789u);
  journal.append_snapshot(project, 7, "undo Trim");

  const std::string text = journal_read_text(journal.file_path());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  const std::string first = text.substr(0, text.find('\n'));
  // The 2 taken off stands for both line feeds: with a first line of 10 bytes and a second of 20
  // the text has 32, and the second starts at 11 and runs for 32 - 10 - 2 = 20.
  const std::string second = text.substr(first.size() + 1, text.size() - first.size() - 2);
  EXPECT_TRUE(first.starts_with(R"({"batch":{"author":"user","commands":[],"label":"Trim"},"date":")")) << first;
  EXPECT_TRUE(first.ends_with(R"(Z","revision":6,"schemaVersion":8,"seed":1234567890123456789})")) << first;
  EXPECT_TRUE(second.starts_with(R"({"date":")")) << second;
  // The Z ends the date, so the match also shows that the reason follows it directly and the
  // snapshot comes last.
  EXPECT_NE(second.find(R"(Z","reason":"undo Trim","revision":7,"schemaVersion":8,"snapshot":{)"), std::string::npos)
      << second;
  EXPECT_EQ(second.find("\"seed\""), std::string::npos);

  // The date is whole seconds, and every field reads back as written.
  const std::vector<JournalEntry> entries = journal.entries_after(0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].batch, empty_batch());
  EXPECT_EQ(entries[0].seed, 1234567890123456789u);
  EXPECT_EQ(entries[0].date.seconds, std::floor(entries[0].date.seconds));
  // Allows for a slow run; cutting the date to whole seconds alone can account for almost one
  // second.
  EXPECT_LE(Date::now().seconds - entries[0].date.seconds, 5);
  EXPECT_EQ(entries[1].snapshot, project);
  EXPECT_EQ(entries[1].reason, "undo Trim");
  EXPECT_EQ(entries[1].schemaVersion, 8);
  EXPECT_FALSE(entries[1].batch);
}

TEST_F(ProjectJournalTest, ReadersSkipWhatTheyCannotRead) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  EXPECT_TRUE(journal.entries_after(0).empty());  // no file yet

  // The lines that state a revision all say 4, so one wrongly accepted would add a 4 to the
  // expected 2, 3, 5.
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
  std::string text = line(2) + "\n";
  for (const std::string& l : unreadable) text += l + "\n";
  // Null counts as absent and an unknown key is ignored, so entry 3 reads. Entry 5 ends at the end
  // of the file and must still count as a whole line.
  text += line(3, R"(,"reason":null,"seed":null,"extra":true)") + "\n" + line(5);  // no final line feed
  put_text(journal.file_path(), text);

  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{2, 3, 5}));
  // The bound is exclusive: entry 3 itself is left out.
  EXPECT_EQ(revisions(journal.entries_after(3)), (std::vector<std::int64_t>{5}));
  EXPECT_TRUE(journal.entries_after(5).empty());
  const JournalEntry third = journal.entries_after(2).front();
  EXPECT_FALSE(third.reason);
  EXPECT_FALSE(third.seed);
  EXPECT_FALSE(third.schemaVersion);
}

TEST_F(ProjectJournalTest, ATornLastLineStaysAloneAndIsDroppedByTheCutBack) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const std::string torn = R"({"batch":{"commands":[{"kind":"spl)";
  // The file ends in the middle of a line, as after a crash during an append. Without a line feed
  // put first, entry 6 would be glued to the torn text and lost with it.
  put_text(journal.file_path(), line(5) + "\n" + torn);

  journal.append(empty_batch(), 6, 1);
  const std::string text = journal_read_text(journal.file_path());
  EXPECT_TRUE(text.starts_with(line(5) + "\n" + torn + "\n{\"batch\"")) << text;
  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{5, 6}));

  // Entry 5 goes because 5 is not greater than 5, the torn line because no revision can be read
  // from it.
  journal.truncate_through(5);
  // Searches from the end because the torn line starts with the same text as the new entry.
  EXPECT_EQ(journal_read_text(journal.file_path()), text.substr(text.rfind("{\"batch\"")));
}

TEST_F(ProjectJournalTest, CuttingBackKeepsNewerLinesByteForByte) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  // Only "revision" decides: a newer line that would not read as an entry stays as it is.
  const std::string kept_7 = R"({ "revision" : 7, "extra" : [1, 2],"date":"x" })";
  // Has no date, so readers would skip it, yet the cut back must keep it.
  const std::string kept_9 = R"({"revision":9})";
  put_text(journal.file_path(), line(5) + "\n" + line(6) + "\n\nnot json\n" + kept_7 + "\n" + line(3) + "\n" +
                                    kept_9);  // no final line feed

  // Each line is judged alone: 5, 6 and 3 go although 3 stands after 7, and the blank line and the
  // garbage go too. The last kept line gains the line feed it lacked.
  journal.truncate_through(6);
  EXPECT_EQ(journal_read_text(journal.file_path()), kept_7 + "\n" + kept_9 + "\n");

  // Nothing is newer than 9, which leaves an empty file rather than none.
  journal.truncate_through(9);
  EXPECT_EQ(journal_read_text(journal.file_path()), "");

  // A missing file stays missing.
  fs::remove(journal.file_path());
  // Unlike `truncate`, the cut back does not create the file.
  journal.truncate_through(0);
  EXPECT_FALSE(fs::exists(journal.file_path()));
}

TEST_F(ProjectJournalTest, ACutBackThatCannotBeWrittenLeavesTheFileWhole) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  const std::string text = line(5) + "\n" + line(6) + "\n" + line(7) + "\n";
  put_text(journal.file_path(), text);
  // The rewrite goes through a temporary file beside the journal; a folder in its place makes it fail.
  fs::create_directories(atomic_temporary_path(journal.file_path(), "journal.jsonl"));

  journal.truncate_through(6);
  EXPECT_EQ(journal_read_text(journal.file_path()), text);
}

TEST_F(ProjectJournalTest, EmptyingCreatesOrEmptiesTheFile) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  journal.truncate();
  EXPECT_EQ(journal_read_text(journal.file_path()), "");
  journal.append(empty_batch(), 1, 1);
  journal.truncate();
  EXPECT_EQ(journal_read_text(journal.file_path()), "");
}

TEST_F(ProjectJournalTest, AFailedAppendIsFlaggedAndLoggedOncePerRunOfFailures) {
  // The folder "gone" does not exist and `create` does not make it, so appends fail until the test
  // creates it.
  const ProjectJournal journal = journal_at(dir_ / "gone" / "Talk.journal.jsonl");
  const ProjectJournal copy = journal;
  EXPECT_FALSE(journal.last_write_failed());

  journal.append(empty_batch(), 1, 1);
  // Fails through the other copy, but belongs to the same run of failures, hence one log line for
  // both.
  copy.append(empty_batch(), 2, 1);
  EXPECT_TRUE(journal.last_write_failed());
  EXPECT_TRUE(copy.last_write_failed());  // copies share the file and its state
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("Talk.journal.jsonl"), std::string::npos) << logged_[0];

  fs::create_directories(dir_ / "gone");
  // A success clears the flag for both copies and ends the run. Entries 1 and 2 are not written
  // later, so only 3 is found.
  journal.append(empty_batch(), 3, 1);
  EXPECT_FALSE(copy.last_write_failed());
  EXPECT_EQ(revisions(journal.entries_after(0)), (std::vector<std::int64_t>{3}));

  fs::remove_all(dir_ / "gone");
  // The first failure after a success starts a new run and is logged again.
  journal.append(empty_batch(), 4, 1);
  EXPECT_TRUE(journal.last_write_failed());
  EXPECT_EQ(logged_.size(), 2u);
}

TEST_F(ProjectJournalTest, SomethingOtherThanAFileAtTheJournalsNameIsNotWrittenTo) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  // Opening a named pipe normally blocks until its other end is opened, which nobody does here, so
  // a plain open for writing or reading would hang the test.
  ASSERT_EQ(::mkfifo(journal.file_path().c_str(), 0600), 0);
  journal.append(empty_batch(), 1, 1);  // must not hang
  EXPECT_TRUE(journal.last_write_failed());
  EXPECT_TRUE(journal.entries_after(0).empty());
}

TEST_F(ProjectJournalTest, AppendsAreNotLostToAConcurrentCutBack) {
  const ProjectJournal journal = journal_at(dir_ / "Talk.journal.jsonl");
  constexpr int writers = 3;
  constexpr int per_writer = 40;
  std::atomic<bool> done{false};
  // Every revision written is at least 1, so cutting at 0 drops nothing but keeps rewriting the
  // file. An append falling between the reading and the replacement would vanish if the two did
  // not take turns.
  std::thread cutter([&] {
    while (!done.load()) journal.truncate_through(0);
  });
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    // `w` is captured by value since the loop goes on changing it; each thread writes through its
    // own copy, which shares the lock.
    threads.emplace_back([&, w, copy = journal] {
      // Gives each entry its own revision: writer 0 uses 1 to 40, writer 1 uses 41 to 80 and
      // writer 2 uses 81 to 120.
      for (int i = 0; i < per_writer; ++i) copy.append(empty_batch(), 1 + w * per_writer + i, 1);
    });
  }
  for (std::thread& t : threads) t.join();
  // Set only after the writers have been joined, so the cutting goes on as long as there are
  // appends.
  done.store(true);
  cutter.join();
  EXPECT_EQ(journal.entries_after(0).size(), static_cast<std::size_t>(writers * per_writer));
}

// Someone else's journal may be huge. One over the cap is refused by its size, before a byte is read, with a
// line naming the cap; a line over the line cap is passed over, and the entries around it still read.
TEST_F(ProjectJournalTest, HugeJournalsAndLinesAreNeverReadWhole) {
  const fs::path path = dir_ / "Talk.journal.jsonl";
  // The file starts with a readable entry, so an empty answer can only come from refusing the
  // file.
  put_text(path, line(1) + "\n");
  fs::resize_file(path, std::uintmax_t{1} << 30);  // sparse: costs no disk
  // Runs in a child process, so the memory limit does not reach the other tests. The child's log
  // lines are lost with it, which is why the same read is made again below.
  EXPECT_EXIT(
      {
        cap_address_space(std::size_t{64} << 20);
        std::_Exit(journal_at(path).entries_after(0).empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(journal_at(path).entries_after(0).empty());
  EXPECT_EQ(logged_, std::vector<std::string>{fmt::format(
                         "journal {} is larger than 512 MiB; its entries are not replayed", path.native())});

  put_text(path, line(1) + "\n");
  // Growing the file fills it with zero bytes, so the second line is one byte longer than the cap.
  // The whole file stays far below the file cap, so only the line rule applies.
  fs::resize_file(path, line(1).size() + 1 + ProjectJournal::max_line_bytes + 1);
  { std::ofstream(path, std::ios::binary | std::ios::app) << "\n" << line(2) << "\n"; }
  EXPECT_EQ(revisions(journal_at(path).entries_after(0)), (std::vector<std::int64_t>{1, 2}));
}

TEST(ProjectJournalPaths, FolderAndNameOfAnExplicitPath) {
  struct Case {
    std::string path;
    std::string file_path;
    std::string name;
  };
  // A last component of ".." names no file, so the default name is used inside /nowhere/p, while a
  // final "." is dropped and "p" becomes the name. A name that is not UTF-8 is replaced, but its
  // folder is kept.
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
    // Compares the raw text, since comparing paths goes by components and would pass over a
    // doubled slash.
    EXPECT_EQ(journal.file_path().native(), c.file_path) << c.path;
  }
}

TEST_F(ProjectJournalTest, AProjectsJournalFollowsItsFolder) {
  fs::create_directories(dir_ / "a");
  const ProjectJournal journal = ProjectJournal::for_project(dir_ / "a" / "Talk.vantle");
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / ".vantle"));
  EXPECT_EQ(journal.file_path(), dir_ / "a" / ".vantle" / "Talk.journal.jsonl");

  // The path the journal was opened with no longer exists, so the append can succeed only through
  // the folder anchor.
  fs::rename(dir_ / "a", dir_ / "b");
  journal.append(empty_batch(), 1, 1);
  // Opened afresh by the new path, so the entry is known to be in the moved folder.
  EXPECT_EQ(revisions(ProjectJournal::for_project(dir_ / "b" / "Talk.vantle").entries_after(0)),
            (std::vector<std::int64_t>{1}));
}

TEST_F(ProjectJournalTest, ForgettingHistoryEmptiesTheJournalAndDeletesTheSidecars) {
  const fs::path project = dir_ / "Talk.vantle";
  ProjectFile::forget_history(project);  // nothing there yet: the state folder and an empty journal appear
  EXPECT_EQ(journal_read_text(ProjectFile::journal_url(project)), "");

  ProjectJournal::for_project(project).append(empty_batch(), 4, 1);
  const std::vector<fs::path> sidecars = {ProjectFile::undo_history_url(project), ProjectFile::review_url(project),
                                          ProjectFile::history_url(project)};
  for (const fs::path& p : sidecars) put_text(p, "{}");
  // Another project's journal in the same state folder: forgetting must go by the project's own
  // file names, not clear the folder.
  const fs::path other = ProjectFile::support_folder(project) / "Other.journal.jsonl";
  put_text(other, line(1));

  ProjectFile::forget_history(project);
  EXPECT_EQ(journal_read_text(ProjectFile::journal_url(project)), "");
  for (const fs::path& p : sidecars) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(journal_read_text(other), line(1));
}

// ---------------------------------------------------------------------------------------------------
// Replay, with a small set of stand-in operations:
//   addTrack     adds a video track holding one text clip styled in the old built-in look; the track's
//                and the clip's identifiers are drawn from the context;
//   removeClips  renames the project, then refuses when a clip is unknown (a half-made change);
//   updateProject  only warns.

Result<void, EditError> stand_in(const EditCommand& command, Project& project, EditContext& context) {
  if (const auto* add = std::get_if<AddTrackArgs>(&command.value)) {
    Track track;
    // The track's identifier is drawn before the clip's, and an equal seed gives equal identifiers
    // only while this order stays. With a given identifier only the clip draws one.
    track.id = add->id ? *add->id : context.make_id("trk");
    track.name = add->name.value_or("Track");
    TextContent text;
    text.text = "Hello";
    text.style = LegacyTextStyles::defaults();
    Clip clip = Clip::create(ClipContent::text(text), Time{0}, Time{Time::per_second});
    clip.id = context.make_id("clip");
    track.clips.push_back(std::move(clip));
    context.created_ids.push_back(track.id);
    project.videoTracks.push_back(std::move(track));
    return {};
  }
  if (const auto* remove = std::get_if<RemoveClipsArgs>(&command.value)) {
    // Changed before any clip is looked up, so a replay that worked on the real project would keep
    // this name after the refusal.
    project.name = "half-changed";
    for (const std::string& id : remove->clipIDs) {
      bool found = false;
      for (Track& track : project.videoTracks)
        found = found || std::erase_if(track.clips, [&](const Clip& c) { return c.id == id; }) > 0;
      // Clips removed for earlier identifiers stay removed here; undoing them is left to the
      // caller, which runs the batch on a copy.
      if (!found) return unexpected(EditError::not_found("no clip " + id));
    }
    return {};
  }
  if (std::holds_alternative<UpdateProjectArgs>(command.value)) {
    // A warning with a successful result, to show that replay goes by the result and not by the
    // notes.
    context.warn("Nothing to update.");
    return {};
  }
  return unexpected(EditError::not_implemented(std::string(command.name())));
}

EditCommand add_track(std::string name) { return EditCommand{AddTrackArgs{.name = std::move(name)}}; }
EditCommand remove_clip(std::string id) { return EditCommand{RemoveClipsArgs{.clipIDs = {std::move(id)}}}; }
EditCommand warn_only() { return EditCommand{UpdateProjectArgs{}}; }

// The defaults suit tests that tell tracks by name; the schema can be none, as in an entry that
// lacks the field.
JournalEntry batch_entry(std::int64_t revision, std::vector<EditCommand> commands,
                         std::optional<std::int64_t> schema = 8, std::uint64_t seed = 1) {
  JournalEntry e;
  e.batch = EditBatch::create("Edit", std::move(commands));
  e.date = Date{800'000'000};
  e.revision = revision;
  e.schemaVersion = schema;
  e.seed = seed;
  return e;
}

// The entry's own schema version is fixed at 8 whatever the project says, so tests can set the two
// apart.
JournalEntry snapshot_entry(std::int64_t revision, Project project) {
  JournalEntry e;
  e.date = Date{800'000'000};
  e.reason = "undo Edit";
  e.revision = revision;
  e.schemaVersion = 8;
  e.snapshot = std::move(project);
  return e;
}

std::vector<std::string> track_names(const Project& p) {
  std::vector<std::string> out;
  for (const Track& t : p.videoTracks) out.push_back(t.name);
  return out;
}

// Keeps track names instead of the projects, which the observer receives only by reference.
struct Observed {
  std::int64_t revision;
  std::vector<std::string> before;
  std::vector<std::string> after;
  friend bool operator==(const Observed&, const Observed&) = default;
};

// Each call of `journal` opens the same file anew, so what `recover` sees has come through the
// file and not from a shared object. `observed_` grows over all replays of a test.
class JournalReplay : public ProjectJournalTest {
 protected:
  ProjectJournal journal() { return journal_at(dir_ / "Talk.journal.jsonl"); }

  std::optional<JournalRecovery> recover(std::int64_t revision) {
    const JournalObserver observe = [this](const JournalEntry& e, const Project& before, const Project& after) {
      observed_.push_back({e.revision, track_names(before), track_names(after)});
    };
    return journal().recover(base_, revision, stand_in, observe);
  }

  Project base_ = Project::create("Talk");
  std::vector<Observed> observed_;
};

TEST_F(JournalReplay, NothingNewerAnswersNone) {
  EXPECT_FALSE(recover(0));  // no file
  journal().write(batch_entry(5, {add_track("A")}));
  // The entry at 5 is already in the saved project, and an equal revision is not newer.
  EXPECT_FALSE(recover(5));
  EXPECT_TRUE(observed_.empty());
}

TEST_F(JournalReplay, NewerBatchesApplyInOrderAndAFailingOneIsSkippedWhole) {
  const ProjectJournal j = journal();
  // Must not be applied again; if it were, "saved" would head the list of tracks.
  j.write(batch_entry(5, {add_track("saved")}));
  j.write(batch_entry(6, {add_track("A")}));
  // Its first command succeeds, so the missing "X" below shows that a batch counts as a whole or
  // not at all.
  j.write(batch_entry(7, {add_track("X"), remove_clip("clip_missing")}));
  j.write(batch_entry(8, {warn_only(), add_track("B")}));  // a note is no failure
  JournalEntry mark;
  mark.revision = 9;
  j.write(mark);  // marks a revision only
  j.write(batch_entry(10, {remove_clip("clip_missing")}));

  const std::optional<JournalRecovery> r = recover(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(track_names(r->project), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r->project.name, "Talk");  // nothing of the failed batches' changes
  // The failed batch at 10 does not move the revision, but the bare mark at 9 does.
  EXPECT_EQ(r->revision, 9);
  EXPECT_FALSE(r->stopped);
  // Entry 8 starts from the state left by 6, as if 7 had not been there. The mark changes no
  // project and is not reported.
  EXPECT_EQ(observed_, (std::vector<Observed>{{6, {}, {"A"}}, {8, {"A"}, {"A", "B"}}}));
}

TEST_F(JournalReplay, TheRecordedSeedMakesTheSameIdentifiers) {
  const std::vector<EditCommand> commands = {add_track("A"), add_track("B")};
  const Project first_run = apply_on_copy(base_, commands, EditContext::seeded(42), stand_in).value().project;
  // Shows that another seed gives another project; without this the equality at the end would
  // prove nothing about the seed.
  ASSERT_NE(first_run, apply_on_copy(base_, commands, EditContext::seeded(43), stand_in).value().project);

  journal().append(EditBatch::create("Add", commands), 6, 42);
  const std::optional<JournalRecovery> r = recover(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->project, first_run);
}

TEST_F(JournalReplay, OldDefaultTextStylesAreClearedForBatchesOfSchemaOneOrNone) {
  struct Case {
    std::optional<std::int64_t> schema;
    bool cleared;
  };
  for (const Case c : {Case{std::nullopt, true}, Case{1, true}, Case{2, false}, Case{8, false}}) {
    const ProjectJournal j = journal();
    // Each round writes revision 6 again. Without emptying the file the first round's track would
    // still be track 0 and be checked every time.
    j.truncate();
    j.write(batch_entry(6, {add_track("Text")}, c.schema));
    const std::optional<JournalRecovery> r = recover(5);
    ASSERT_TRUE(r);
    const auto& text = std::get<TextContent>(r->project.videoTracks.at(0).clips.at(0).content.value);
    EXPECT_EQ(text.style.is_empty(), c.cleared) << c.schema.value_or(-1);
  }
}

TEST_F(JournalReplay, ASnapshotReplacesTheProjectAndLaterBatchesApplyToIt) {
  Project undone = Project::create("Undone");
  undone.schemaVersion = 1;  // upgraded on the way in
  undone.videoTracks.push_back(Track{});
  undone.videoTracks.back().name = "S";
  JournalEntry both = snapshot_entry(7, undone);
  // A line may hold both; the snapshot already stands for the whole project, so "ignored" must
  // appear neither in the result nor in what was observed.
  both.batch = EditBatch::create("ignored", {add_track("ignored")});  // the snapshot wins

  const ProjectJournal j = journal();
  j.write(batch_entry(6, {add_track("A")}));
  j.write(both);
  j.write(batch_entry(8, {add_track("B")}));

  const std::optional<JournalRecovery> r = recover(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->project.name, "Undone");
  EXPECT_EQ(r->project.schemaVersion, 8);
  EXPECT_EQ(track_names(r->project), (std::vector<std::string>{"S", "B"}));
  EXPECT_EQ(r->revision, 8);
  // The snapshot discards "A", so the batch at 8 starts from "S" alone.
  EXPECT_EQ(observed_, (std::vector<Observed>{{6, {}, {"A"}}, {7, {"A"}, {"S"}}, {8, {"S"}, {"S", "B"}}}));
}

TEST_F(JournalReplay, ASnapshotOfANewerSchemaStopsTheReplayBeforeIt) {
  Project newer = Project::create("Newer");
  // One above the version written here. The entry around it still says 8, so the 9 reported in the
  // stop is taken from the project itself.
  newer.schemaVersion = 9;
  const ProjectJournal j = journal();
  j.write(batch_entry(6, {add_track("A")}));
  j.write(snapshot_entry(7, newer));
  // Was made on the project of revision 7, so it must not be applied once that snapshot has been
  // refused.
  j.write(batch_entry(8, {add_track("B")}));
  const std::string bytes = journal_read_text(j.file_path());

  const std::optional<JournalRecovery> r = recover(5);
  ASSERT_TRUE(r);
  EXPECT_EQ(track_names(r->project), (std::vector<std::string>{"A"}));
  EXPECT_EQ(r->revision, 6);
  EXPECT_EQ(r->stopped, (JournalStop{7, 9}));
  EXPECT_EQ(journal_read_text(j.file_path()), bytes);
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("revision 7"), std::string::npos) << logged_[0];

  // Stopped at the very first entry: the project as it was, with the stop reported.
  const std::optional<JournalRecovery> at_first = recover(6);
  ASSERT_TRUE(at_first);
  EXPECT_EQ(at_first->project, base_);
  EXPECT_EQ(at_first->revision, 6);
  EXPECT_EQ(at_first->stopped, (JournalStop{7, 9}));
}

TEST_F(JournalReplay, ReplaysThroughTheEditOperations) {
  const std::vector<EditCommand> first = {EditCommand{AddTrackArgs{.kind = TrackKind::video, .name = "Voice over"}},
                                          EditCommand{AddTrackArgs{.kind = TrackKind::audio, .id = "trk_mine"}}};
  // Takes an identifier the first batch already used, which makes the real operation refuse it.
  const std::vector<EditCommand> clash = {EditCommand{AddTrackArgs{.kind = TrackKind::video, .id = "trk_mine"}}};
  const std::vector<EditCommand> later = {EditCommand{AddTrackArgs{.kind = TrackKind::video, .name = "Later"}}};
  const Project after_first = apply_on_copy(base_, first, EditContext::seeded(7)).value().project;
  ASSERT_FALSE(apply_on_copy(after_first, clash, EditContext::seeded(8)));
  // Built on the state after the first batch, leaving out the clash, with the same seeds the
  // entries record: 7 and 9.
  const Project expected = apply_on_copy(after_first, later, EditContext::seeded(9)).value().project;

  const ProjectJournal j = journal();
  j.append(EditBatch::create("Add", first), 6, 7);
  j.append(EditBatch::create("Clash", clash), 7, 8);
  j.append(EditBatch::create("Later", later), 8, 9);
  // Uses the overload without a dispatcher, so the default edit operations run.
  const std::optional<JournalRecovery> r = j.recover(base_, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->project, expected);
  EXPECT_EQ(r->revision, 8);
}

}  // namespace
}  // namespace corvelin
