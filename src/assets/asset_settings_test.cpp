/*
 * Checks loading and saving through real files in scratch folders. One test loads a table of file
 * contents and compares whole AssetSettings values, so a bad field has to reset its good
 * neighbours as well. The other saves into a root that does not exist yet, then over an older
 * file. Written files are compared after parsing, which leaves their layout free.
 */
#include "assets/asset_settings.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// test reads it; binary mode keeps line ends as given.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(AssetSettingsTest, LoadingGivesTheFileOrAllThreeDefaults) {
  // Each value set here differs from its default, so a field that was not read would show.
  AssetSettings chosen;
  chosen.icon_colour = "#112233";
  chosen.preview_cache_limit = 1000;
  chosen.shared_library = "/media/shared";
  AssetSettings negative;
  negative.preview_cache_limit = -5;
  const AssetSettings defaults;

  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no settings.json
    AssetSettings expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, defaults},
      {"empty file", "", defaults},
      {"all three", R"({"iconColour":"#112233","previewCacheLimit":1000,"sharedLibrary":"/media/shared"})", chosen},
      {"empty shared library", R"({"sharedLibrary":""})", defaults},
      {"text limit loses the others",
       R"({"iconColour":"#112233","previewCacheLimit":"1000","sharedLibrary":"/media/shared"})", defaults},
      {"numeric colour loses the others", R"({"iconColour":5,"sharedLibrary":"/media/shared"})", defaults},
      {"huge limit", R"({"iconColour":"#112233","previewCacheLimit":1e30})", defaults},
      {"fractional limit", R"({"previewCacheLimit":1.5})", defaults},
      {"negative limit kept", R"({"previewCacheLimit":-5})", negative},
      {"not an object", R"(["#112233"])", defaults},
      {"not UTF-8", "{\"iconColour\":\"\xFF\"}", defaults},
      {"not JSON", "{iconColour", defaults},
      {"unknown keys ignored",
       R"({"iconColour":"#112233","previewCacheLimit":1000,"sharedLibrary":"/media/shared","extra":[1]})", chosen},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so no settings.json is left over from the case before.
    ScratchFolder root("asset-settings");
    // An empty string still creates a file, which sets "empty file" apart from "missing".
    if (c.file) write_file(root.path() / "settings.json", *c.file);
    EXPECT_EQ(AssetSettings::load(root.path()), c.expected) << c.name;
  }
  ScratchFolder folder_in_place("asset-settings");
  // A folder under the file's name exists but can't be read as a file, and must give the defaults
  // too.
  fs::create_directory(folder_in_place.path() / "settings.json");
  EXPECT_EQ(AssetSettings::load(folder_in_place.path()), defaults);
}

TEST(AssetSettingsTest, SavingCreatesTheRootAndDropsUnknownKeys) {
  ScratchFolder scratch("asset-settings");
  const fs::path root = scratch.path() / "new" / "library";
  // Serves at the end of the test as a plain file where a folder would have to be.
  write_file(scratch.path() / "unused", "");

  AssetSettings settings;
  settings.icon_colour = "#000000";
  ASSERT_TRUE(AssetSettings::save(settings, root));
  EXPECT_EQ(AssetSettings::load(root), settings);
  const std::string written = read_whole_file(root / "settings.json").value();
  // "sharedLibrary" is absent because an unset optional is left out, while the untouched limit is
  // written with its default.
  EXPECT_EQ(parse(written).value(), parse(R"({"iconColour":"#000000","previewCacheLimit":2147483648})").value());
  EXPECT_NE(written.find('\n'), std::string::npos) << "the pretty form";

  // The limit is missing here and gets its default on load, so the saved file has it; "legacy" is
  // dropped because AssetSettings has nowhere to hold it.
  write_file(root / "settings.json", R"({"iconColour":"#123456","legacy":true})");
  AssetSettings loaded = AssetSettings::load(root);
  // Kept as plain text: the "~" must come back unexpanded.
  loaded.shared_library = "~/Shared";
  ASSERT_TRUE(AssetSettings::save(loaded, root));
  EXPECT_EQ(parse(read_whole_file(root / "settings.json").value()).value(),
            parse(R"({"iconColour":"#123456","previewCacheLimit":2147483648,"sharedLibrary":"~/Shared"})").value());

  // A root that can't be made (a file stands in its way) is an error, not a silent success.
  EXPECT_FALSE(AssetSettings::save(settings, scratch.path() / "unused" / "library"));
}

}  // namespace
}  // namespace corvelin
