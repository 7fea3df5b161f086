/*
 * Checks which lines a recorder leaves in a real log file under a temporary directory, with a real
 * ProjectCoordinator making the changes. Most tests seed the log with old edits, open a recorder
 * on a coordinator at a chosen revision, make a change and compare the lines as short strings. The
 * file is read back through a new EditHistoryLog on the same path, so those checks see what
 * reached the disk and not what the recorder holds in memory. Clocks are passed in, which makes
 * dates exact.
 */
#include "core/history/history_recorder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// The one edit these tests make: adding the marker the command carries.
Result<void, EditError> add_markers(const EditCommand& command, Project& project, EditContext&) {
  // Any other command is accepted and changes nothing.
  if (const auto* add = std::get_if<AddMarkerArgs>(&command.value)) project.markers.push_back(add->marker);
  return {};
}

EditBatch marking(std::string id, std::string label = "Mark") {
  AddMarkerArgs args;
  args.marker = marker(std::move(id), 1);
  return EditBatch::create(std::move(label), {EditCommand{args}});
}

Project opened_project() { return timeline({video("trk_v1", "Main", RippleMode::cut)}); }

Date fixed_time() { return Date{1'000}; }

// "kind revision label author summary" for each record.
std::vector<std::string> described(const std::vector<HistoryRecord>& records) {
  std::vector<std::string> out;
  for (const HistoryRecord& r : records) {
    // A record without a summary shows "-", as the seeded edits and the "opened" record do.
    out.push_back(
        fmt::format("{} {} {} {} {}", word_of(r.kind), r.revision, r.label, r.author, r.summary.value_or("-")));
  }
  return out;
}

class HistoryRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep parallel runs apart; the removal below clears what an
    // earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / fmt::format("corvelin-history-recorder-{}-{}", ::getpid(), info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The fixture never creates this directory itself, so a test can tell that nothing was written
  // by checking that `dir_` does not exist.
  fs::path path() const { return dir_ / "state" / "p.history.jsonl"; }
  EditHistoryLog log() const { return EditHistoryLog::create(path()); }
  // A log whose lines are edits with these revisions.
  void log_ending(std::vector<std::int64_t> revisions) const {
    for (std::int64_t r : revisions) log().append(HistoryRecord::create(r, HistoryRecordKind::edit, "Old", "user"));
  }
  std::vector<std::string> logged() const { return described(log().records()); }

  ProjectCoordinator coordinator_at(std::int64_t revision) const {
    // The first edit applied to this coordinator commits as `revision` + 1.
    return ProjectCoordinator(opened_project(), revision, std::nullopt, &add_markers);
  }

  fs::path dir_;
};

// The coordinator stands at 7 in each case, so the edit commits as 8. A log ending at 7 continues
// that revision; one ending at 5 or 9, or with no lines, does not and gets "opened 7" before "edit
// 8". Without an edit even the log ending at 5 stays as it was, because its "opened" record is
// still pending.
TEST_F(HistoryRecorderTest, AnOpenedLineOnlyWhereTheLogDoesNotContinue) {
  const struct {
    std::string name;
    std::vector<std::int64_t> log;
    bool edit;
    std::vector<std::string> written;  // after the lines already there
  } cases[] = {
      {"continues, no edit", {6, 7}, false, {}},
      {"continues, one edit", {6, 7}, true, {"edit 8 Mark user markers"}},
      {"behind, no edit", {5}, false, {}},
      {"behind, one edit", {5}, true, {"opened 7 Opened system -", "edit 8 Mark user markers"}},
      {"ahead, one edit", {9}, true, {"opened 7 Opened system -", "edit 8 Mark user markers"}},
      {"no log yet, one edit", {}, true, {"opened 7 Opened system -", "edit 8 Mark user markers"}},
  };
  for (const auto& c : cases) {
    // The cases share one directory, so each must start without the log of the one before.
    fs::remove_all(dir_);
    log_ending(c.log);
    // Read before the recorder opens, so a line written or lost by opening alone would show up in
    // the comparison.
    const std::vector<std::string> before = logged();
    ProjectCoordinator coordinator = coordinator_at(7);
    HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), {}, &fixed_time);
    if (c.edit) {
      auto r = coordinator.apply(marking("mk_1"));
      ASSERT_TRUE(r.has_value()) << r.error().to_string();
    }
    // Closing comes before the final read, so a pending record written by `close` would fail the
    // cases without an edit.
    recorder.close(coordinator);
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    EXPECT_EQ(logged(), expected) << c.name;
  }
}

TEST_F(HistoryRecorderTest, ThePendingOpenedRecordShowsLastUntilWrittenAndKeepsItsDate) {
  log_ending({5});
  ProjectCoordinator coordinator = coordinator_at(7);
  Date now{500};
  // The lambda reads `now` through a reference, so assigning to `now` later moves the recorder's
  // clock.
  HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), {}, [&] { return now; });
  EXPECT_EQ(described(recorder.records()), (std::vector<std::string>{"edit 5 Old user -", "opened 7 Opened system -"}));
  // The pending record is in what the recorder reports but not yet in the file.
  EXPECT_EQ(logged(), (std::vector<std::string>{"edit 5 Old user -"}));

  now = Date{900};
  ASSERT_TRUE(coordinator.apply(marking("mk_1")).has_value());
  const std::vector<HistoryRecord> records = recorder.records();
  EXPECT_EQ(described(records),
            (std::vector<std::string>{"edit 5 Old user -", "opened 7 Opened system -", "edit 8 Mark user markers"}));
  // The "opened" record was dated when the recorder opened, at 500, though it was written only
  // with the edit at 900.
  EXPECT_EQ(records[1].date, Date{500});
  EXPECT_EQ(records[2].date, Date{900});
  // Once written, the record comes from the file alone and is not listed a second time.
  EXPECT_EQ(described(recorder.records()), logged());
  recorder.close(coordinator);
}

TEST_F(HistoryRecorderTest, RecordsEveryKindOfStepUntilClosed) {
  // The log ends at the coordinator's revision, so no "opened" line is expected. Undo, redo and
  // reload each commit a new revision instead of going back to an old one, which gives 4, 5, 6 and
  // 7 after the seeded 3.
  log_ending({3});
  ProjectCoordinator coordinator = coordinator_at(3);
  HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), {}, &fixed_time);
  ASSERT_TRUE(coordinator.apply(marking("mk_1", "First")).has_value());
  ASSERT_TRUE(coordinator.undo().has_value());
  ASSERT_TRUE(coordinator.redo().has_value());
  // The redo put the marker back, so reloading a project without it is again a change of markers.
  coordinator.reload(opened_project());
  recorder.close(coordinator);
  recorder.close(coordinator);  // a second close does nothing
  // The coordinator still accepts edits after the recorder has closed; only the log stops growing.
  ASSERT_TRUE(coordinator.apply(marking("mk_2")).has_value());
  EXPECT_EQ(logged(),
            (std::vector<std::string>{"edit 3 Old user -", "edit 4 First user markers", "undo 5 First user markers",
                                      "redo 6 First user markers", "reload 7 Reload system markers"}));
  // A closed recorder can still read its log: the seeded line and the four steps.
  EXPECT_EQ(recorder.records().size(), 5u);
}

TEST_F(HistoryRecorderTest, WithoutAPathNothingIsRecorded) {
  ProjectCoordinator coordinator = coordinator_at(7);
  HistoryRecorder recorder = HistoryRecorder::create(coordinator, std::nullopt, {}, &fixed_time);
  EXPECT_FALSE(recorder.log().has_value());
  ASSERT_TRUE(coordinator.apply(marking("mk_1")).has_value());
  EXPECT_TRUE(recorder.records().empty());
  recorder.close(coordinator);
  // The edit above went through, yet not even the log's directory was made.
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(HistoryRecorderTest, ARecorderGoneWithoutClosingWritesNothingMore) {
  ProjectCoordinator coordinator = coordinator_at(7);
  log_ending({7});
  {
    HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), {}, &fixed_time);
    ASSERT_TRUE(coordinator.apply(marking("mk_1")).has_value());
  }
  // The recorder was destroyed at the end of the block without unregistering, so the coordinator
  // still calls its observer here. The observer finds the shared state gone and returns, and the
  // edit must succeed all the same.
  ASSERT_TRUE(coordinator.apply(marking("mk_2")).has_value());
  EXPECT_EQ(logged(), (std::vector<std::string>{"edit 7 Old user -", "edit 8 Mark user markers"}));
}

TEST_F(HistoryRecorderTest, OpeningHalvesAnOversizedLog) {
  fs::create_directories(path().parent_path());
  {
    std::ofstream out(path(), std::ios::binary);
    // One filler line as long as the limit, plus its newline, puts the file over the limit even
    // before the real records are added.
    out << std::string(EditHistoryLog::trim_limit, 'x') << "\n";
  }
  log_ending({6, 7});
  ProjectCoordinator coordinator = coordinator_at(7);
  HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), {}, &fixed_time);
  // Measured before any edit, so opening alone must have cut the file. The filler line and the
  // record of revision 6 are gone, and 7 is left.
  EXPECT_LT(fs::file_size(path()), 1'000u);
  EXPECT_EQ(logged(), (std::vector<std::string>{"edit 7 Old user -"}));
  // The halved log still ends at the opened revision: no opened line follows.
  ASSERT_TRUE(coordinator.apply(marking("mk_1")).has_value());
  EXPECT_EQ(logged(), (std::vector<std::string>{"edit 7 Old user -", "edit 8 Mark user markers"}));
  recorder.close(coordinator);
}

// The journal's replay of two marker edits onto a project file saved at revision 7.
std::vector<ReplayedStep> replayed_eight_and_nine() {
  std::vector<ReplayedStep> steps;
  // Each step starts from the project the previous step ended with, so `before` and `after` differ
  // by one marker.
  Project project = opened_project();
  for (std::int64_t revision : {8, 9}) {
    JournalEntry entry;
    entry.batch = marking(fmt::format("mk_{}", revision), fmt::format("Replayed {}", revision));
    // Not the "user" of the other edits, so the expected lines show that the author comes from the
    // journal's batch.
    entry.batch->author = "agent";
    entry.revision = revision;
    // Gives 800 and 900, neither of which is the 1000 of `fixed_time`, so a date taken from the
    // clock would be noticed.
    entry.date = Date{static_cast<double>(revision * 100)};
    Project after = project;
    after.markers.push_back(marker(fmt::format("mk_{}", revision), 1));
    steps.push_back(ReplayedStep{entry, project, after});
    project = after;
  }
  return steps;
}

// The revision opened at is the first replayed one less one: 8 - 1 = 7. A log ending at 7 gets
// just the two steps. One ending at 9 does not continue 7, so it gets an "opened" line and then
// both steps again.
TEST_F(HistoryRecorderTest, ReplayedStepsAreWrittenAtOpening) {
  const struct {
    std::string name;
    std::int64_t log_end;
    std::vector<std::string> written;
  } cases[] = {
      {"log ends where the file was saved", 7, {"edit 8 Replayed 8 agent markers", "edit 9 Replayed 9 agent markers"}},
      {"log already holds the steps",
       9,
       {"opened 7 Opened system -", "edit 8 Replayed 8 agent markers", "edit 9 Replayed 9 agent markers"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    log_ending({c.log_end});
    // The coordinator already holds the replayed result at revision 9, as `create` expects of its
    // caller.
    ProjectCoordinator coordinator(replayed_eight_and_nine().back().after, 9, std::nullopt, &add_markers);
    HistoryRecorder recorder = HistoryRecorder::create(coordinator, path(), replayed_eight_and_nine(), &fixed_time);
    // No edit follows in this test: the replayed steps push out the "opened" record while the
    // recorder is being created.
    std::vector<std::string> expected = {fmt::format("edit {} Old user -", c.log_end)};
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    EXPECT_EQ(logged(), expected) << c.name;
    const std::vector<HistoryRecord> records = log().records();
    EXPECT_EQ(records.back().date, Date{900}) << c.name;  // the journal entry's date
    recorder.close(coordinator);
  }
}

TEST(ReplayedStepName, ComesFromTheBatchOrTheSnapshotsReason) {
  auto entry = [](std::optional<std::string> reason, bool batch, bool snapshot) {
    JournalEntry e;
    e.reason = std::move(reason);
    if (batch) {
      // A batch without commands is enough, since the name is taken from its label and author.
      e.batch = EditBatch::create("Cut", {});
      e.batch->author = "agent";
    }
    // Only the presence of a snapshot matters here, so an empty project will do.
    if (snapshot) e.snapshot = Project{};
    return e;
  };
  const struct {
    JournalEntry entry;
    ReplayedStepName name;
  } cases[] = {
      {entry(std::nullopt, true, false), {HistoryRecordKind::edit, "Cut", "agent"}},
      {entry("undo Trim clip", false, true), {HistoryRecordKind::undo, "Trim clip", "system"}},
      {entry("redo Trim clip", false, true), {HistoryRecordKind::redo, "Trim clip", "system"}},
      {entry("undo ", false, true), {HistoryRecordKind::undo, "", "system"}},
      {entry("undo", false, true), {HistoryRecordKind::reload, "Reload", "system"}},
      {entry("Undo x", false, true), {HistoryRecordKind::reload, "Reload", "system"}},
      {entry("reload", false, true), {HistoryRecordKind::reload, "Reload", "system"}},
      {entry(std::nullopt, false, true), {HistoryRecordKind::reload, "Reload", "system"}},
      // A snapshot stands for the whole project, as the journal replays it.
      {entry("undo Cut", true, true), {HistoryRecordKind::undo, "Cut", "system"}},
  };
  for (const auto& c : cases) {
    // The reason labels a failure, as the cases have no names of their own.
    EXPECT_EQ(replayed_step_name(c.entry), c.name) << c.entry.reason.value_or("(none)");
  }
}

}  // namespace
}  // namespace corvelin
