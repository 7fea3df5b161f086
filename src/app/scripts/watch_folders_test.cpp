/*
 * Drives WatchFolders by hand: a test writes files with chosen modification times, calls tick with
 * made-up time points, then checks the returned names, the stored scripts and the record. Drop
 * folder, vault and record live in a temporary tree that SetUp builds and TearDown deletes. Tests
 * built on polling_only rely on the three-second look-through. The first test starts a real
 * watcher, so it waits in real time for the event while the quiet half-second is still measured on
 * the made-up clock.
 */
#include "app/scripts/watch_folders.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "format/script/local_script_storage.h"
#include "format/script/native_script.h"

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;
using format::Script;
using std::chrono::milliseconds;
using std::chrono::seconds;

class WatchFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running at the same time out of each other's
    // files.
    root_ = fs::temp_directory_path() / ("corvelin-watch-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(drop());
    // The support folder is not made here, so a tick that saves its record has to create it.
    fs::create_directories(vault());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path drop() const { return root_ / "Drop"; }
  fs::path vault() const { return root_ / "Scripts"; }
  fs::path support() const { return root_ / "support"; }
  format::LocalScriptStorage storage() const {
    return {vault(), [] { return Date{900'000'000.0}; }};
  }
  std::vector<Script> scripts() const { return storage().load_all().value(); }

  // A file written with a time of its own, so that "changed since" never hangs on the clock's grain.
  void put(const fs::path& path, std::string_view bytes, int at_seconds = 1'700'000'000) {
    // The temporary stream closes at the end of this statement. Were it still open below, its late
    // flush would replace the time set there.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // The file clock may count from another epoch than 1970, hence the conversion.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(seconds(at_seconds))));
  }

  // Folders scanned every 3 s alone, as when no watcher can be made.
  WatchFolders polling_only() {
    WatchFolders watch = WatchFolders::create(support());
    watch.clock = [] { return Date{900'000'000.0}; };
    // Assigned directly, as set_folders would start a watcher and its events could import a file
    // before the look-through does.
    watch.folders = {drop()};
    return watch;
  }

  fs::path root_;
  const WatchClock::time_point t0_ = WatchClock::time_point{} + std::chrono::hours(1);
};

TEST_F(WatchFoldersTest, ADroppedFileIsImportedHalfASecondAfterItsFolderGoesQuiet) {
  WatchFolders watch = WatchFolders::create(support());
  watch.set_folders({drop()});
  ASSERT_TRUE(watch.watching());
  EXPECT_TRUE(watch.tick(t0_, vault()).empty());  // the first tick looks through everything

  put(drop() / "Talk.md", "## Intro\nHello\n## Outro\nBye");
  // One second after the first look, the next is not due until t0_ + 3 s. An import at 1.5 s can
  // therefore only come from the event.
  const WatchClock::time_point now = t0_ + seconds(1);
  const auto deadline = std::chrono::steady_clock::now() + seconds(10);
  // Real time limits the wait to ten seconds, but tick gets the same `now` each round, so an event
  // sets the deadline to now + 500 ms however long it took to arrive.
  while (watch.debouncer.due.empty() && std::chrono::steady_clock::now() < deadline) {
    EXPECT_TRUE(watch.tick(now, vault()).empty());
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_EQ(watch.debouncer.due.count(drop()), 1u) << "no event came from the watcher";
  // The watcher's thread hands over the write and the time change one by one; take any that come
  // behind the first at the same moment, or a late one would move the quiet half-second on.
  for (int i = 0; i < 40; ++i) {
    EXPECT_TRUE(watch.tick(now, vault()).empty());
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_TRUE(watch.tick(now + milliseconds(499), vault()).empty());
  EXPECT_EQ(watch.tick(now + milliseconds(500), vault()), std::vector<std::string>{"Talk"});

  const std::vector<Script> stored = scripts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].friendly_name, "Talk");
  EXPECT_EQ(stored[0].chapters, (std::vector<std::string>{"## Intro\nHello", "## Outro\nBye"}));
  EXPECT_EQ(storage().load_native(stored[0].id)->source_file, (drop() / "Talk.md").string());
  const ImportRecord saved = ImportRecord::load(support() / "imported-files.json");
  // Read back from disk: the tick that imported the file also saved the record.
  EXPECT_EQ(saved.files.at((drop() / "Talk.md").string()), 1'700'000'000.0);

  // The same list again keeps the watcher; an empty one stops it and the ticks.
  watch.set_folders({drop()});
  EXPECT_TRUE(watch.watching());
  // Still the first tick's time: neither the ticks up to 1.5 s nor setting the same list again
  // counted as a look-through.
  EXPECT_EQ(watch.last_scan, t0_);
  watch.set_folders({});
  EXPECT_FALSE(watch.watching());
  put(drop() / "Later.md", "later");
  // A minute is well past the three seconds, so only the empty folder list can keep the new file
  // out.
  EXPECT_TRUE(watch.tick(t0_ + seconds(60), vault()).empty());
}

TEST_F(WatchFoldersTest, WithoutEventsTheLookThroughComesEveryThreeSeconds) {
  WatchFolders watch = polling_only();
  // Starts the three-second interval at t0_; without it the next tick would be the first and look
  // at once.
  EXPECT_TRUE(watch.tick(t0_, vault()).empty());
  put(drop() / "Notes.txt", "Some notes");
  EXPECT_TRUE(watch.tick(t0_ + milliseconds(2999), vault()).empty());
  EXPECT_EQ(watch.tick(t0_ + seconds(3), vault()), std::vector<std::string>{"Notes"});
  EXPECT_EQ(watch.last_imported, std::vector<std::string>{"Notes"});
  EXPECT_TRUE(watch.tick(t0_ + seconds(6), vault()).empty());  // nothing changed: nothing read
  // A tick that imports nothing leaves the earlier names standing.
  EXPECT_EQ(watch.last_imported, std::vector<std::string>{"Notes"});
}

TEST_F(WatchFoldersTest, WhichFilesAreScripts) {
  fs::create_directories(drop() / "sub");
  // A directory with a fitting name must not be taken for a script.
  fs::create_directories(drop() / "folder.md");
  for (const char* name : {"a.TXT", "b.Md", "c.MARKDOWN", ".hidden.md", "sub/d.md", "e.rtf", "f", "g.md.bak"}) {
    put(drop() / name, "text");
  }
  // A link to a file counts as a file of its own and gives the script its own name, "h".
  fs::create_symlink(drop() / "a.TXT", drop() / "h.txt");
  WatchFolders watch = polling_only();
  const std::vector<std::string> names = watch.tick(t0_, vault());
  // Compared as sets, because the order of the names is not the point here.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"a", "b", "c", "h"}));

  const struct {
    // Only the name is judged, as none of these files exist. The last ending is not valid UTF-8
    // and must give false rather than an error.
    const char* path;
    bool script;
  } cases[] = {{"x.txt", true},     {"x.TxT", true}, {"x.markdown", true}, {"x.mdown", false},
               {"x.txt.gz", false}, {"txt", false},  {"x.", false},        {"x.\xff", false}};
  for (const auto& c : cases) EXPECT_EQ(is_script_file(c.path), c.script) << c.path;
}

TEST_F(WatchFoldersTest, ASavedAgainOrSameNamedFileLandsInTheSameScript) {
  WatchFolders watch = polling_only();
  put(drop() / "same.md", "from markdown");
  put(drop() / "same.txt", "from text");
  // Both files are imported, so the name comes twice, but the second import rewrites the script
  // the first one made.
  EXPECT_EQ(watch.tick(t0_, vault()), (std::vector<std::string>{"same", "same"}));
  std::vector<Script> stored = scripts();
  ASSERT_EQ(stored.size(), 1u);
  const format::Uuid id = stored[0].id;
  EXPECT_EQ(stored[0].chapters, std::vector<std::string>{"from text"});  // later in path order wins

  // Only this file's time moves. same.txt keeps its recorded time and is not read again, so the
  // Markdown text now stays.
  put(drop() / "same.md", "saved again", 1'700'000'100);
  EXPECT_EQ(watch.tick(t0_ + seconds(3), vault()), std::vector<std::string>{"same"});
  stored = scripts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, id);
  EXPECT_EQ(stored[0].chapters, std::vector<std::string>{"saved again"});

  // A new name is a new path: imported again, into the script of its new name.
  fs::rename(drop() / "same.md", drop() / "other.md");
  // The rename keeps the modification time, so it is the unknown path that makes the file new. The
  // script "same" stays, which gives two.
  EXPECT_EQ(watch.tick(t0_ + seconds(6), vault()), std::vector<std::string>{"other"});
  EXPECT_EQ(scripts().size(), 2u);
}

TEST_F(WatchFoldersTest, AScriptFiledInAFolderIsLeftAlone) {
  const Script filed{.id = format::Uuid::new_v4(), .friendly_name = "Talk", .chapters = {"filed"}, .index = 4};
  ASSERT_TRUE(storage().save(filed));
  format::NativeScript document = *storage().load_native(filed.id);
  document.folder = "Work";
  // Puts the folder into the stored document itself, so the script is filed before the first tick
  // looks for one of that name.
  std::ofstream(storage().file_url(filed.id)) << document.encode();

  put(drop() / "Talk.md", "dropped");
  WatchFolders watch = polling_only();
  EXPECT_EQ(watch.tick(t0_, vault()), std::vector<std::string>{"Talk"});
  const std::vector<Script> stored = scripts();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(storage().load(filed.id)->chapters, std::vector<std::string>{"filed"});
  // Picks the new script by id, so the order load_all returns does not matter.
  const Script& made = stored[0].id == filed.id ? stored[1] : stored[0];
  // One past the highest index in the vault, 4.
  EXPECT_EQ(made.index, 5);
  EXPECT_FALSE(made.folder);
}

TEST_F(WatchFoldersTest, AFailingFileWaitsUntilItChanges) {
  WatchFolders watch = polling_only();
  const fs::path bad = drop() / "bad.txt";
  // A lone 0xE9 opens a multi-byte UTF-8 sequence that never continues, so the text is invalid.
  put(bad, "caf\xe9");
  const std::string sentence = "Couldn't import " + bad.string() + ": the file is not valid UTF-8 text";
  EXPECT_TRUE(watch.tick(t0_, vault()).empty());
  EXPECT_EQ(watch.last_error, sentence);
  // Cleared so that a second attempt at the unchanged file would show as a new error.
  watch.last_error.reset();
  EXPECT_TRUE(watch.tick(t0_ + seconds(3), vault()).empty());
  EXPECT_FALSE(watch.last_error);
  // The time is recorded despite the failure, and that is what holds back the retry.
  EXPECT_EQ(watch.record.files.count(bad.string()), 1u);

  put(bad, "caf\xe9 again", 1'700'000'100);
  EXPECT_TRUE(watch.tick(t0_ + seconds(6), vault()).empty());
  EXPECT_EQ(watch.last_error, sentence);

  // 2,097,153 bytes, one more than the limit.
  put(bad, std::string(2 * 1024 * 1024 + 1, 'x'), 1'700'000'200);
  EXPECT_TRUE(watch.tick(t0_ + seconds(9), vault()).empty());
  EXPECT_EQ(watch.last_error, "Couldn't import " + bad.string() + ": the file is larger than 2 MiB.");
  EXPECT_TRUE(scripts().empty());
}

TEST_F(WatchFoldersTest, ARecordThatIsNotJsonCountsAsEmpty) {
  put(drop() / "one.md", "one");
  fs::create_directories(support());
  // Has to be in place before polling_only, since create reads the record.
  std::ofstream(support() / "imported-files.json") << "{ not json";
  WatchFolders watch = polling_only();
  EXPECT_TRUE(watch.record.files.empty());
  EXPECT_EQ(watch.tick(t0_, vault()), std::vector<std::string>{"one"});
  // Fixes the exact layout: a space on both sides of the colon, whole seconds without a decimal
  // point and a final newline.
  const std::string expected = "{\n  \"" + (drop() / "one.md").string() + "\" : 1700000000\n}\n";
  EXPECT_EQ(read_whole_file(support() / "imported-files.json").value(), expected);
  EXPECT_EQ(ImportRecord::load(support() / "imported-files.json"), watch.record);
}

TEST_F(WatchFoldersTest, TheRecordFile) {
  // Both fractions are exact in binary, so the round trip can be compared with ==.
  const ImportRecord record{{{"/home/me/Drop/a b.md", 1700000000.25}, {"/home/me/Drop/z.txt", 12.5}}};
  EXPECT_EQ(record.encode(), "{\n  \"/home/me/Drop/a b.md\" : 1700000000.25,\n  \"/home/me/Drop/z.txt\" : 12.5\n}\n");
  EXPECT_EQ(ImportRecord::parse(record.encode()), record);

  const struct {
    // In the mixed object only "a" is a number, hence one file.
    const char* bytes;
    std::size_t files;
  } cases[] = {{"", 0}, {"[1, 2]", 0}, {"3", 0}, {"{\"a\": 1, \"b\": \"2\", \"c\": null, \"d\": {}}", 1}, {"\xff", 0}};
  for (const auto& c : cases) EXPECT_EQ(ImportRecord::parse(c.bytes).files.size(), c.files) << c.bytes;

  // Written below folders that do not exist yet.
  ASSERT_TRUE(record.save(root_ / "deep" / "er" / "imported-files.json"));
  EXPECT_EQ(ImportRecord::load(root_ / "deep" / "er" / "imported-files.json"), record);
}

TEST_F(WatchFoldersTest, Describe) {
  fs::create_directories(root_ / "Second");
  WatchFolders watch = WatchFolders::create(support());
  EXPECT_EQ(watch.describe(), "watch folders 0 events false imported 0 last [] error None");
  watch.set_folders({drop(), root_ / "Second"});
  // Five recorded files against two last names shows that "imported" counts the record, not the
  // latest tick.
  watch.record.files = {{"/a", 1}, {"/b", 2}, {"/c", 3}, {"/d", 4}, {"/e", 5}};
  watch.last_imported = {"One", "Two"};
  EXPECT_EQ(watch.describe(), "watch folders 2 events true imported 5 last [One+Two] error None");
  watch.last_error = "Couldn't import \"x\": a\\b\nc";
  // The error is printed quoted, with quotes, backslash and newline escaped, so the description
  // stays on one line.
  EXPECT_EQ(
      watch.describe(),
      "watch folders 2 events true imported 5 last [One+Two] error Some(\"Couldn't import \\\"x\\\": a\\\\b\\nc\")");
}

}  // namespace
}  // namespace corvelin::app::scripts
