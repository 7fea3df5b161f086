/*
 * Runs the storage against real files in a temporary folder: which files become scripts, in what
 * order, and what happens when the path is missing or is no folder. The fixture gives each test
 * its own folder and removes it afterwards. The default path is tested apart, by changing the
 * process environment.
 */
#include "format/script/camera_hub_script_storage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next call reads them.
void put(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Values are pasted in without JSON escaping, so they must hold no quotes or backslashes; `extra`
// goes right before the closing brace and has to bring its own leading comma.
std::string text(std::string_view guid, std::string_view name, int index, std::string_view extra = "") {
  return "{\"GUID\": \"" + std::string(guid) + "\", \"friendlyName\": \"" + std::string(name) +
         "\", \"chapters\": [\"Hello [cue: pause]\"], \"index\": " + std::to_string(index) + std::string(extra) + "}";
}

class CameraHubScriptStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    dir_ = fs::temp_directory_path() / ("corvelin-texts-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CameraHubScriptStorageTest, ReadsTheTextsThatReadAndSkipsTheRest) {
  const fs::path f = dir_ / "Texts";
  fs::create_directory(f);
  // Index 2 sits in the first file and index 1 in the second, so the expected result shows sorting
  // by index rather than by file name.
  put(f / "1.json", text("0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d", "Second", 2, R"(, "storageRevision": 1, "x": [])"));
  put(f / "2.json", text("11111111-2222-4333-8444-555555555555", "First", 1));
  put(f / "3.json", R"({"GUID": "11111111-2222-4333-8444-555555555555", "friendlyName": "n", "chapters": []})");
  put(f / "4.json", text("111111112222433384445555555555555", "no hyphens", 0));
  put(f / "5.json", "{");
  // The content would read; only the upper-case extension keeps this file out.
  put(f / "6.JSON", text("11111111-2222-4333-8444-555555555555", "wrong case", 0));
  // A folder with a matching name must not yield a script or stop the load.
  fs::create_directory(f / "7.json");

  const CameraHubScriptStorage storage{f};
  EXPECT_TRUE(storage.is_available());
  const std::vector<Script> scripts = storage.load_all();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].friendly_name, "First");
  EXPECT_EQ(scripts[1], (Script{.id = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D"),
                                .friendly_name = "Second",
                                .chapters = {"Hello [cue: pause]"},
                                .index = 2,
                                .source = ScriptSource::cameraHub}));
  EXPECT_EQ(scripts[1].id.text(), "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");  // read in upper case
  EXPECT_FALSE(CameraHubScriptStorage::read(f / "3.json"));
  EXPECT_FALSE(CameraHubScriptStorage::read(f / "missing.json"));
  // Only read: nothing in the folder changed.
  EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator()), 7);
}

TEST_F(CameraHubScriptStorageTest, MissingFolderIsEmptyAndUnavailable) {
  const CameraHubScriptStorage missing{dir_ / "missing"};
  EXPECT_FALSE(missing.is_available());
  EXPECT_TRUE(missing.load_all().empty());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  put(dir_ / "file", "");
  const CameraHubScriptStorage file{dir_ / "file"};
  EXPECT_TRUE(file.is_available());  // something is there, though not a folder
  EXPECT_TRUE(file.load_all().empty());
}

TEST(CameraHubScriptStorage, DefaultPathIsInTheDataFolder) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before unsetenv, which may invalidate the pointer from getenv; afterwards `saved` only
  // tells whether the variable was set.
  const std::string saved_value = saved ? saved : "";
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(CameraHubScriptStorage::default_path("/home/ann"),
            fs::path("/home/ann/.local/share/Elgato/Revazi Zav/Texts"));
  if (saved) ::setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace corvelin::format
