/*
 * Tests the script storage against real files in a temporary folder made for each test. Most tests
 * put files in place by hand or save through the storage, then check both the bytes on disk and
 * what the storage reads back. The clock is a counter, so the expected dates depend on how many
 * writes a test has made before. The last test needs no files and checks the sort order alone.
 */
#include "format/script/local_script_storage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// The ids differ in their first letter, so kA sorts before kB and one letter is enough to tell
// them apart in the sort test.
const Uuid kA = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid kB = *Uuid::parse("BBBBBBBB-0000-4000-8000-000000000002");

void put_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string contents(const fs::path& path) { return read_whole_file(path).value(); }

Script script(const Uuid& id, std::string name, std::int64_t index = 0) {
  return Script{.id = id, .friendly_name = std::move(name), .chapters = {"text"}, .index = index};
}

// Goes through the real encoder with dates, tags and notes left at their defaults, so the text is
// a valid document whatever file name it is put under.
std::string document_text(const Uuid& id, std::string_view name, std::int64_t index) {
  return NativeScript{.id = id, .friendly_name = std::string(name), .index = index}.encode();
}

class LocalScriptStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("corvelin-scripts-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run that ended before TearDown may have left under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The folder is named but not created. Tests that put files in it first must create it; the
    // others rely on the storage to do so.
    storage_.folder = dir_ / "Scripts";
    // Each write is one minute after the one before.
    storage_.clock = [this] { return Date{1'000'000.0 + 60.0 * static_cast<double>(ticks_++)}; };
  }
  void TearDown() override { fs::remove_all(dir_); }

  NativeScript stored(const Uuid& id) const { return NativeScript::decode(contents(storage_.file_url(id))).value(); }

  fs::path dir_;
  int ticks_ = 0;
  LocalScriptStorage storage_;
};

TEST_F(LocalScriptStorageTest, PathsAndDefaultFolder) {
  EXPECT_EQ(storage_.file_url(kA), dir_ / "Scripts" / "AAAAAAAA-0000-4000-8000-000000000001.json");

  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before setenv runs, as the pointer from getenv may not stay valid once the environment
  // changes.
  const std::string saved_value = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(LocalScriptStorage::default_path("/home/ann"), fs::path("/xdg/data/Scrivala/Scripts"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(LocalScriptStorage::default_path("/home/ann"), fs::path("/home/ann/.local/share/Scrivala/Scripts"));
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (saved) ::setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
}

TEST_F(LocalScriptStorageTest, LoadAllCreatesAMissingFolder) {
  // Two levels are missing, so creating the last folder alone would not be enough.
  storage_.folder = dir_ / "deep" / "Scripts";
  EXPECT_EQ(storage_.load_all().value(), std::vector<Script>{});
  EXPECT_TRUE(fs::is_directory(storage_.folder));
}

TEST_F(LocalScriptStorageTest, ListingKeepsTheGoodFilesOfAMixedFolder) {
  const fs::path f = storage_.folder;
  fs::create_directories(f);
  // The file names sort a before z while the indexes sort them the other way, which shows that
  // load_all orders by index and not by file.
  put_file(f / "a.json", document_text(kA, "a", 2));
  put_file(f / "z.json", document_text(kB, "b", 1));
  put_file(f / "b.json", "not json");
  // This and the next three files hold valid documents under names that must not be listed. If one
  // were taken, the count of two scripts below would fail.
  put_file(f / "c.JSON", document_text(kB, "upper-case extension", 0));
  put_file(f / "notes.txt", document_text(kB, "text file", 0));
  put_file(f / ".d.json.tmp-77", document_text(kB, "temporary", 0));
  put_file(f / ".json", document_text(kB, "no extension", 0));
  put_file(f / "e.json", R"({"GUID": "AAAAAAAA-0000-4000-8000-000000000001", "friendlyName": "x", "chapters": [],
                       "index": 0})");  // a Revazi Zav text, not a library document
  put_file(f / "f.json", "");
  put_file(f / "g.json", "\xFF\xFE");
  // A folder with a matching name is listed by json_files, but load_all skips it because it cannot
  // be read as a file.
  fs::create_directory(f / "h.json");

  std::vector<std::string> names;
  for (const fs::path& p : json_files(f)) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.json", "e.json", "f.json", "g.json", "h.json", "z.json"}));
  EXPECT_EQ(json_files(dir_ / "missing"), std::vector<fs::path>{});

  const std::vector<Script> scripts = storage_.load_all().value();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].friendly_name, "b");  // index 1 before index 2
  EXPECT_EQ(scripts[1].friendly_name, "a");
  // document_text sets no creation date, so the default one must survive the trip through text.
  EXPECT_EQ(scripts[1].created, Date{0});
  EXPECT_EQ(scripts[1].source, ScriptSource::local);
}

TEST_F(LocalScriptStorageTest, LoadAllFailsOnlyWhenTheFolderCannotBeListed) {
  put_file(dir_ / "plain", "");
  storage_.folder = dir_ / "plain";
  // Something exists at the path, so ensure_directory leaves it alone and the error comes from
  // opening it as a folder.
  EXPECT_EQ(storage_.load_all().error(), std::make_error_code(std::errc::not_a_directory));
  // Here the parent is a plain file, so creating the folder fails too. That error is ignored, and
  // the listing and the write each report their own.
  storage_.folder = dir_ / "plain" / "Scripts";
  EXPECT_FALSE(storage_.load_all().has_value());
  EXPECT_FALSE(storage_.save(script(kA, "a")).has_value());
}

TEST_F(LocalScriptStorageTest, AFileIsListedUnderTheIdInsideIt) {
  fs::create_directories(storage_.folder);
  // The file is named for kB but holds kA, so finding by path and finding by content give
  // different answers.
  put_file(storage_.file_url(kB), document_text(kA, "inner", 0));
  const std::vector<Script> listed = storage_.load_all().value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, kA);
  // load goes by file name and does not compare the id inside, while load(kA) looks for a file
  // that is not there yet.
  EXPECT_EQ(storage_.load(kB)->id, kA);
  EXPECT_FALSE(storage_.load(kA));

  // Saving goes by the script's id, so this creates kA's file beside the misnamed one.
  ASSERT_TRUE(storage_.save(listed[0]));
  EXPECT_EQ(stored(kA).friendly_name, "inner");
  EXPECT_EQ(contents(storage_.file_url(kB)), document_text(kA, "inner", 0));  // left alone
}

TEST_F(LocalScriptStorageTest, FirstAndLaterSaves) {
  Script s = script(kA, "Intro", 3);
  const std::string text = storage_.save(s).value();
  EXPECT_EQ(contents(storage_.file_url(kA)), text);
  const NativeScript first = stored(kA);
  EXPECT_EQ(first.created_at, Date{1'000'000});
  // Both dates come from one clock reading, so they are equal on a first save.
  EXPECT_EQ(first.modified_at, first.created_at);
  EXPECT_TRUE(first.tags.empty() && first.notes.empty());
  EXPECT_FALSE(first.folder || first.source_file || first.camera_hub_guid);

  // Another program files the script and tags it; the next save keeps that.
  NativeScript edited = first;
  edited.tags = {"talk"};
  edited.notes = "slow down";
  edited.folder = "Talks";
  edited.source_file = "/home/ann/intro.md";
  put_file(storage_.file_url(kA), edited.encode());

  s.friendly_name = "Intro 2";
  s.chapters = {"one", "two"};
  ASSERT_TRUE(storage_.save(s));
  const NativeScript later = stored(kA);
  EXPECT_EQ(later.created_at, first.created_at);
  // The second write takes the second tick, 60 seconds on. Putting the edited file in place by
  // hand did not use the clock.
  EXPECT_EQ(later.modified_at, Date{1'000'060});
  EXPECT_NE(later.storage_revision, first.storage_revision);
  EXPECT_EQ(later.tags, edited.tags);
  EXPECT_EQ(later.notes, edited.notes);
  EXPECT_EQ(later.folder, edited.folder);
  EXPECT_EQ(later.source_file, edited.source_file);
  EXPECT_EQ(later.chapters, s.chapters);

  const Script loaded = storage_.load(kA).value();
  EXPECT_EQ(loaded.friendly_name, "Intro 2");
  // The script that was saved never had a folder set, so this value can only come from the stored
  // document.
  EXPECT_EQ(loaded.folder, "Talks");
  EXPECT_EQ(loaded.modified, Date{1'000'060});
  EXPECT_EQ(storage_.load_native(kA), later);
}

TEST_F(LocalScriptStorageTest, LinkedSaves) {
  const Script s = script(kA, "Copy");
  ASSERT_TRUE(storage_.save_linked(s, "guid-1"));
  EXPECT_EQ(stored(kA).camera_hub_guid, "guid-1");
  ASSERT_TRUE(storage_.save_linked(s, "guid-2"));
  EXPECT_EQ(stored(kA).camera_hub_guid, "guid-2");
  // A plain save passes no link, so the one from the last linked save stays.
  ASSERT_TRUE(storage_.save(s));
  EXPECT_EQ(stored(kA).camera_hub_guid, "guid-2");
  const Script loaded = storage_.load(kA).value();
  EXPECT_EQ(loaded.camera_hub_guid, "guid-2");
  EXPECT_EQ(loaded.source, ScriptSource::local);
}

TEST_F(LocalScriptStorageTest, AFileThatNoLongerDecodesIsKeptAsideBeforeSaving) {
  fs::create_directories(storage_.folder);
  const fs::path path = storage_.file_url(kA);
  // The object is never closed, so it does not parse although the id in it is readable.
  const std::string hand_edit = R"({"id": "AAAAAAAA-0000-4000-8000-000000000001", "tags": ["keep me"],)";
  put_file(path, hand_edit);

  testing::internal::CaptureStderr();
  ASSERT_TRUE(storage_.save(script(kA, "a")));
  const std::string log = testing::internal::GetCapturedStderr();
  fs::path aside = path;
  aside += ".unreadable";
  EXPECT_EQ(contents(aside), hand_edit);
  // One line for the one file moved, and it must name the place where the contents can be found.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(aside.string()), std::string::npos) << log;
  // Nothing is carried over from a file that does not decode, so the script is dated as new, at
  // the first tick.
  EXPECT_EQ(stored(kA).created_at, Date{1'000'000});

  // A second damaged file does not replace the first one kept.
  put_file(path, "second");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(storage_.save(script(kA, "a")));
  testing::internal::GetCapturedStderr();
  fs::path aside2 = path;
  aside2 += ".unreadable-2";
  EXPECT_EQ(contents(aside), hand_edit);
  EXPECT_EQ(contents(aside2), "second");

  // A folder in the file's place goes aside the same way; the kept files are never listed.
  fs::remove(path);
  // Reading a folder as a file fails while lstat finds it, which is the same pair of results as
  // for a damaged file.
  fs::create_directory(path);
  put_file(path / "inside", "x");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(storage_.save(script(kA, "a")));
  testing::internal::GetCapturedStderr();
  fs::path aside3 = path;
  aside3 += ".unreadable-3";
  EXPECT_EQ(contents(aside3 / "inside"), "x");
  // Only the newly saved file still ends in ".json"; the three kept entries end in ".unreadable"
  // or a numbered form of it.
  EXPECT_EQ(storage_.load_all().value().size(), 1u);
}

TEST_F(LocalScriptStorageTest, NothingIsWrittenWhenTheDamagedFileCannotBeKept) {
  fs::create_directories(storage_.folder);
  const fs::path path = storage_.file_url(kA);
  put_file(path, "damaged");
  // Takes ".unreadable" and then "-2" to "-1000", a thousand names in all, after which set_aside
  // gives up with file_exists.
  for (int n = 1; n <= 1000; ++n) {
    fs::path aside = path;
    aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
    put_file(aside, "taken");
  }
  EXPECT_EQ(storage_.save(script(kA, "a")).error(), std::make_error_code(std::errc::file_exists));
  // The failed move returns from write before any new text goes out, so the damaged bytes are
  // still in place.
  EXPECT_EQ(contents(path), "damaged");
}

TEST(SortScripts, IndexThenNameThenIdByBytesAndStable) {
  const Uuid c = *Uuid::parse("CCCCCCCC-0000-4000-8000-000000000003");
  std::vector<Script> scripts = {script(kA, "b", 2),       script(kA, "B", 1), script(kA, "a", 1),
                                 script(c, "\xC3\xA9", 0), script(kB, "z", 0), script(kA, "z", 0),
                                 script(kA, "ab", 0),      script(kA, "a", 0), script(kB, "x", -1)};
  // Element 6 is "ab" with index 0. Its twin has the same index, name and id and differs only in
  // its chapter text, so only a stable sort is sure to leave the twin second.
  scripts[6].chapters = {"first of equals"};
  Script twin = scripts[6];
  twin.chapters = {"second of equals"};
  scripts.push_back(twin);
  sort_scripts(scripts);
  std::vector<std::string> order;
  for (const Script& s : scripts)
    order.push_back(s.friendly_name + "/" + s.id.text().substr(0, 1) + "/" + s.chapters[0]);
  // Names compare as unsigned bytes: "B" (0x42) comes before "a" (0x61), and the name starting
  // with 0xC3 comes after "z" (0x7A). The two "z" scripts fall back to the id, A before B.
  EXPECT_EQ(order,
            (std::vector<std::string>{"x/B/text", "a/A/text", "ab/A/first of equals", "ab/A/second of equals",
                                      "z/A/text", "z/B/text", "\xC3\xA9/C/text", "B/A/text", "a/A/text", "b/A/text"}));
}

}  // namespace
}  // namespace corvelin::format
