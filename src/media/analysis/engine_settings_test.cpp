/*
 * Checks where the settings file is looked for, what loading makes of good and broken contents,
 * and what saving leaves on disk. Each test works in a scratch home of its own, through which the
 * environment variable is set as well.
 */
#include "media/analysis/engine_settings.h"

#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path) << bytes; }

TEST(EngineSettingsUrl, TheVariableWinsWhenSetAndNotEmpty) {
  ScratchHome home("engine-settings-url");
  home.set("SV_ENGINE_SETTINGS", "/srv/engine.json");
  EXPECT_EQ(EngineSettings::url(), fs::path("/srv/engine.json"));
  home.set("SV_ENGINE_SETTINGS", "~/engine.json");
  EXPECT_EQ(EngineSettings::url(), home.home() / "engine.json");
  // An empty variable counts as unset. The choice then falls to the test-process file, since this
  // runs in a test process.
  home.set("SV_ENGINE_SETTINGS", "");
  EXPECT_EQ(EngineSettings::url(),
            fs::temp_directory_path() / ("nimbrello-test-engine-settings-" + std::to_string(::getpid()) + ".json"));
}

TEST(EngineSettingsFile, LoadsTheDelayOrTheDefaultWhateverTheFileHolds) {
  ScratchHome home("engine-settings-load");
  const fs::path file = home.root() / "settings.json";
  // Only the first case holds a usable number, next to a key that is ignored. The rest fail one at
  // a time: wrong type, null, an array at the top, a missing brace, no JSON, and bytes that are
  // not UTF-8.
  const struct {
    std::string_view bytes;
    double delay;
  } cases[] = {
      {R"({"cameraPictureDelay":0.12,"other":true})", 0.12},
      {R"({"cameraPictureDelay":"0.12"})", 0},
      {R"({"cameraPictureDelay":null})", 0},
      {R"([0.12])", 0},
      {R"({"cameraPictureDelay":0.1)", 0},
      {"not json", 0},
      {"\xff\xfe", 0},
  };
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    EXPECT_EQ(EngineSettings::load(file).camera_picture_delay, c.delay) << c.bytes;
  }
  EXPECT_EQ(EngineSettings::load(home.root() / "missing.json"), EngineSettings{});
  EXPECT_EQ(EngineSettings::load(home.root()), EngineSettings{});  // a folder
}

TEST(EngineSettingsFile, SavingCreatesTheFolderAndWritesTheOneKey) {
  ScratchHome home("engine-settings-save");
  const fs::path file = home.root() / "new/folder/settings.json";
  write_file(home.root() / "old.json", R"({"cameraPictureDelay":0.12,"other":true})");
  const EngineSettings loaded = EngineSettings::load(home.root() / "old.json");
  ASSERT_TRUE(loaded.save(file));
  // Comparing the exact text pins the indented form and shows that "other" from the loaded file is
  // not carried over.
  EXPECT_EQ(read_whole_file(file).value(), "{\n  \"cameraPictureDelay\" : 0.12\n}");
  EXPECT_EQ(EngineSettings::load(file), loaded);

  // A plain file stands where the folder should be, so creating the folder fails and save has to
  // report it.
  write_file(home.root() / "blocker", "");
  EXPECT_FALSE(EngineSettings{}.save(home.root() / "blocker/settings.json"));
}

}  // namespace
}  // namespace corvelin
