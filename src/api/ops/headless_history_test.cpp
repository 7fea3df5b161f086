/*
 * Tests the edit record against real files in a temporary folder made for each test. The cases
 * follow steps through recording, undo and redo, check the limits on steps and keys, and feed the
 * loader broken, old, oversized and linked files. Most go through the public calls and then
 * reload, so they check what reached the disk; the last also checks the exact text and the
 * folder's contents.
 */
#include "api/ops/headless_history.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/codecs/service_json.h"
#include "core/files/read_whole_file.h"
#include "core/files/testing/process_limits.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Process id and test name make up the folder name, so tests running in parallel processes don't
// share files. SetUp removes leftovers but makes no folder; tests that write files directly create
// it themselves.
class HeadlessHistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-record-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every project made here has the same single clip, so the name is what tells the stored
  // projects apart.
  static Project named(std::string name) {
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4)})});
    p.name = std::move(name);
    return p;
  }
  static ApplyResult result(std::int64_t revision, std::string label) {
    ApplyResult r;
    r.revision = revision;
    r.label = std::move(label);
    return r;
  }
  static std::vector<std::string> labels(const std::vector<HeadlessHistoryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.label);
    return out;
  }

  fs::path dir_;
  // The record lives in a state folder that does not exist yet: saving makes it.
  HeadlessHistory record_{fs::path()};
};

TEST_F(HeadlessHistoryTest, KeepsTheNewestTwentyStepsAndLapsesAfterAnOutsideEdit) {
  record_ = HeadlessHistory(dir_ / "state" / "x.undo.json");
  const Project after = named("after");
  // Step i runs from revision i to i + 1, so each call finds the record it left behind. The last
  // one ends at 22, and the 21st step pushes out "step 1".
  for (int i = 1; i <= 21; ++i)
    record_.record_edit("step " + std::to_string(i), "agent:bot", named("before " + std::to_string(i)), &after, i,
                        i + 1);
  const auto entries = record_.undo_entries(22);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front().label, "step 21");
  EXPECT_EQ(entries.back().label, "step 2");
  EXPECT_EQ(entries.front().project.name, "before 21");

  // The record already exists, so remembering a key leaves its revision and steps as they were.
  record_.remember("k", result(22, "step 21"));
  // The project moved on without the record: its steps lapse, its keys stay, nothing is written.
  EXPECT_TRUE(record_.undo_entries(23).empty());
  // At revision 23 the undo list is empty, so the call returns without saving and the file still
  // says 22.
  record_.did_undo(23, named("now"), 24);
  EXPECT_EQ(record_.load()->revision, 22);
  ASSERT_TRUE(record_.result("k").has_value());
  EXPECT_EQ(record_.result("k")->label, "step 21");
}

TEST_F(HeadlessHistoryTest, UndoAndRedoMoveEntriesBetweenTheLists) {
  record_ = HeadlessHistory(dir_ / "state" / "x.undo.json");
  const Project before = named("before");
  Project after = named("after");
  // The two projects must differ on the timeline, not just by name, so that there is an edit place
  // to record.
  after.videoTracks[0].clips[0].start = sec(1);
  record_.record_edit("Move", "agent:bot", before, &after, 5, 6);
  const HeadlessHistoryEntry recorded = record_.current(6).undo.back();
  ASSERT_TRUE(recorded.place.has_value());

  // The project passed in is the one being left, so "after" becomes what the redo step returns to,
  // while label, author and place come from the recorded step.
  record_.did_undo(6, after, 7);
  HeadlessHistory::State state = record_.current(7);
  EXPECT_TRUE(state.undo.empty());
  ASSERT_EQ(state.redo.size(), 1u);
  EXPECT_EQ(state.redo[0].project.name, "after");
  EXPECT_EQ(state.redo[0].label, "Move");
  EXPECT_EQ(state.redo[0].author, "agent:bot");
  EXPECT_EQ(state.redo[0].place, recorded.place);

  // The same move the other way: the project left behind is now "before", which puts the original
  // step back on the undo list.
  record_.did_redo(7, before, 8);
  state = record_.current(8);
  EXPECT_TRUE(state.redo.empty());
  ASSERT_EQ(state.undo.size(), 1u);
  EXPECT_EQ(state.undo[0].project.name, "before");

  // Undoing again fills the redo list first; otherwise the empty list expected after "Other" would
  // prove nothing.
  record_.did_undo(8, after, 9);
  record_.record_edit("Other", "user", after, nullptr, 9, 10);
  state = record_.current(10);
  EXPECT_TRUE(state.redo.empty());
  EXPECT_EQ(labels(state.undo), (std::vector<std::string>{"Other"}));
  EXPECT_FALSE(state.undo[0].place.has_value());
}

TEST_F(HeadlessHistoryTest, AStepAndItsKeyAreRecordedTogether) {
  record_ = HeadlessHistory(dir_ / "state" / "x.undo.json");
  // This makes a record at revision 4, while the edit below starts from 5. The stored steps
  // therefore lapse, but the key is carried over and its old result must be replaced, not doubled.
  record_.remember("k", result(4, "old"));
  const HeadlessHistory::Idempotent remembered{"k", result(6, "Move")};
  record_.record_edit("Move", "agent:bot", named("before"), nullptr, 5, 6, &remembered);
  const HeadlessHistory::State state = *record_.load();
  EXPECT_EQ(state.revision, 6);
  EXPECT_EQ(labels(state.undo), (std::vector<std::string>{"Move"}));
  ASSERT_EQ(state.idempotent.size(), 1u);
  EXPECT_EQ(state.idempotent[0], remembered);
}

TEST_F(HeadlessHistoryTest, KeysAreDedupedCappedAndSurviveWithoutARecord) {
  record_ = HeadlessHistory(dir_ / "state" / "x.undo.json");
  record_.remember("first", result(41, "A"));
  // A record made by remembering alone takes the result's revision and empty lists.
  HeadlessHistory::State state = *record_.load();
  EXPECT_EQ(state.revision, 41);
  EXPECT_TRUE(state.undo.empty() && state.redo.empty());

  record_.remember("again", result(42, "B"));
  // Remembering "first" again moves it behind "again" and replaces its result, which the size, the
  // last key and label "C" show together.
  record_.remember("first", result(43, "C"));
  state = *record_.load();
  ASSERT_EQ(state.idempotent.size(), 2u);
  EXPECT_EQ(state.idempotent.back().key, "first");
  EXPECT_EQ(record_.result("first")->label, "C");
  // Keys are compared exactly, case included.
  EXPECT_FALSE(record_.result("First").has_value());

  // Two keys are stored already, so 100 more make 102 and the two oldest, "again" and "first",
  // fall out.
  for (int i = 0; i < 100; ++i) record_.remember("key " + std::to_string(i), result(50 + i, "x"));
  state = *record_.load();
  ASSERT_EQ(state.idempotent.size(), 100u);
  EXPECT_EQ(state.idempotent.front().key, "key 0");
  EXPECT_FALSE(record_.result("first").has_value());
}

TEST_F(HeadlessHistoryTest, BadFilesCountAsNoRecordAndOldProjectsAreMigrated) {
  const fs::path path = dir_ / "x.undo.json";
  fs::create_directories(dir_);
  record_ = HeadlessHistory(path);
  std::ofstream(path) << "{not json";
  EXPECT_FALSE(record_.load().has_value());
  EXPECT_TRUE(record_.current(3).undo.empty());
  EXPECT_FALSE(record_.result("k").has_value());
  // Recording over the broken file also checks that it is replaced by a readable record instead of
  // blocking later edits.
  record_.record_edit("Fresh", "user", named("p"), nullptr, 3, 4);
  EXPECT_EQ(labels(record_.undo_entries(4)), (std::vector<std::string>{"Fresh"}));

  // An entry written by an older schema comes back at the current one.
  Json text = *parse(*read_whole_file(path));
  (*(*text.as_object()->find("undo")->as_array())[0].as_object()->find("project")->as_object()->find("schemaVersion")) =
      Json(std::int64_t{7});
  // Only the version number is set back; the rest of the entry keeps its present form, so this
  // tests that loading runs the migration, not how old layouts are converted.
  std::ofstream(path, std::ios::trunc) << to_compact(text);
  const auto state = record_.load();
  ASSERT_TRUE(state.has_value());
  // Loading migrates to ProjectFile::newest_schema_version, so this also holds that constant equal
  // to the model's current version.
  EXPECT_EQ(state->undo[0].project.schemaVersion, Project::current_schema_version);
}

// A record someone else put there is read only when it is ours to read: a huge one is refused by its size
// before a byte is read, and a link at its name is not followed.
TEST_F(HeadlessHistoryTest, HugeAndLinkedRecordsAreNotRead) {
  const fs::path path = dir_ / "x.undo.json";
  fs::create_directories(dir_);
  record_ = HeadlessHistory(path);
  record_.remember("k", result(1, "A"));
  const std::string valid = *read_whole_file(path);
  // One GiB is four times the 256 MiB limit. The file starts with a valid record, so its size is
  // the reason for the refusal.
  fs::resize_file(path, std::uintmax_t{1} << 30);  // sparse: costs no disk
  // Runs in a child process, so the address space cap doesn't affect the other tests. With only 64
  // MiB available the child couldn't hold the file in memory; it exits with 0 when load returns
  // none, and the message on standard error must name the limit.
  EXPECT_EXIT(
      {
        cap_address_space(std::size_t{64} << 20);
        std::_Exit(record_.load() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "larger than 256 MiB");

  fs::remove(path);
  std::ofstream(dir_ / "theirs.json") << valid;
  // The link points to a complete, valid record, so an empty result can only come from refusing
  // the link.
  fs::create_symlink(dir_ / "theirs.json", path);
  EXPECT_FALSE(record_.load().has_value());
  EXPECT_FALSE(record_.result("k").has_value());
}

TEST_F(HeadlessHistoryTest, WritesCompactSortedJsonThroughAHiddenTemporary) {
  record_ = HeadlessHistory(dir_ / "state" / "x.undo.json");
  record_.remember("k", result(1, "A"));
  const std::string text = *read_whole_file(record_.path());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // next check covers the end of the text, with both step lists empty.
  EXPECT_EQ(text.rfind(R"({"idempotent":[{"key":"k","result":{)", 0), 0u) << text;
  EXPECT_NE(text.find(R"(],"redo":[],"revision":1,"undo":[]})"), std::string::npos) << text;
  // Only the record is left in its folder: the temporary was renamed onto it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "state")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"x.undo.json"}));

  // A write that fails is ignored and leaves no temporary behind.
  const fs::path blocked = dir_ / "blocked" / "y.undo.json";
  // A folder standing at the record's own path makes the write fail, since a file can't be renamed
  // onto a directory.
  fs::create_directories(blocked);
  HeadlessHistory(blocked).remember("k", result(1, "A"));
  names.clear();
  for (const auto& entry : fs::directory_iterator(blocked.parent_path()))
    names.push_back(entry.path().filename().string());
  // The folder must be the only name left: a leftover temporary would show up beside it.
  EXPECT_EQ(names, (std::vector<std::string>{"y.undo.json"}));
  EXPECT_TRUE(fs::is_directory(blocked));
}

}  // namespace
}  // namespace corvelin
