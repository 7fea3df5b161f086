// The kit file helpers: unique names, file kinds, corners, logos main first, preset names and the Trash.
#include "api/kits/kit_edit_files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/asset_library_root.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::kits {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and puts CORVELIN_TRASH back afterwards. The variable belongs to the
// whole process, so a value left behind would send later tests to a folder that has been deleted.
class KitEditFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-kit-files-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (const char* trash = std::getenv("CORVELIN_TRASH")) saved_trash_ = trash;
  }
  void TearDown() override {
    // A variable that wasn't set at the start is removed again, since an unset one and one with a
    // value lead move_to_trash down different paths.
    if (saved_trash_) {
      ::setenv("CORVELIN_TRASH", saved_trash_->c_str(), 1);
    } else {
      ::unsetenv("CORVELIN_TRASH");
    }
    fs::remove_all(dir_);
  }
  static void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  fs::path dir_;
  // Empty when CORVELIN_TRASH wasn't set as the test began.
  std::optional<std::string> saved_trash_;
};

TEST_F(KitEditFilesTest, UniqueNames) {
  struct Case {
    std::string name;
    std::vector<std::string> taken;
    std::string expected;
  };
  // The second and third cases show that case is ignored, also for numbered candidates: "LOGO
  // 2.png" blocks "logo 2.png", so the result is "logo 3.png". The original spelling of name and
  // extension is kept.
  for (const Case& c : std::vector<Case>{
           {"logo.png", {"other.png"}, "logo.png"},
           {"Logo.PNG", {"logo.png"}, "Logo 2.PNG"},
           {"logo.png", {"logo.png", "LOGO 2.png"}, "logo 3.png"},
           {"cover", {"cover"}, "cover 2"},
           {"a.b.png", {"a.b.png"}, "a.b 2.png"},
           {".hidden", {".hidden"}, " 2.hidden"},
       }) {
    EXPECT_EQ(unique_name(c.name, c.taken), c.expected) << c.name;
  }
}

TEST_F(KitEditFilesTest, FileKindsNeedARegularFile) {
  touch(dir_ / "Brand.TTF");
  touch(dir_ / "bed.WAV");
  // A folder with a font's extension, which must not pass as a font file.
  fs::create_directories(dir_ / "font.ttf");
  EXPECT_TRUE(is_font_file(dir_ / "Brand.TTF"));
  EXPECT_FALSE(is_font_file(dir_ / "font.ttf"));
  EXPECT_FALSE(is_font_file(dir_ / "missing.otf"));
  EXPECT_TRUE(is_sound_file(dir_ / "bed.WAV"));
  EXPECT_FALSE(is_sound_file(dir_ / "Brand.TTF"));
  // Only the part after the last dot counts, in lower case.
  EXPECT_EQ(extension("a/b.TaR.GZ"), "gz");
  EXPECT_EQ(extension("a/noext"), "");
  // The extension is right but the content is one letter, so is_font_file accepts the file while
  // font_family_of finds no family in it.
  const auto family = font_family_of(dir_ / "Brand.TTF");
  ASSERT_FALSE(family);
  EXPECT_EQ(family.error().code, "badRequest");
  EXPECT_NE(family.error().message.find("has no font family this can read."), std::string::npos);
}

TEST_F(KitEditFilesTest, CornerCentres) {
  const auto top_left = corner_centre("top-left");
  ASSERT_TRUE(top_left);
  // Mirrored from the default centre: 1 - 0.8631 = 0.1369 and 1 - 0.85 = 0.15.
  EXPECT_DOUBLE_EQ(top_left->x, 0.1369);
  EXPECT_DOUBLE_EQ(top_left->y, 0.15);
  const auto bottom_right = corner_centre("bottom-right");
  ASSERT_TRUE(bottom_right);
  EXPECT_DOUBLE_EQ(bottom_right->x, 0.8631);
  EXPECT_DOUBLE_EQ(bottom_right->y, 0.85);
  EXPECT_DOUBLE_EQ(corner_centre("bottom-left")->x, 0.1369);
  EXPECT_DOUBLE_EQ(corner_centre("top-right")->y, 0.15);
  // Corner names are matched exactly, unlike file names and extensions, where case is ignored.
  EXPECT_FALSE(corner_centre("Top-Left"));
}

TEST_F(KitEditFilesTest, LogosMainFirstAndPresetNames) {
  KitVersion version;
  version.folder = dir_ / "v1";
  // The hidden file must not appear among the logos.
  for (const char* name : {"a.png", "b.svg", "c.png", ".hidden.png"}) touch(version.folder / "logos" / name);
  version.manifest.logo = "c.png";
  std::vector<std::string> names;
  for (const auto& path : logos_main_first(version)) names.push_back(path.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"c.png", "a.png", "b.svg"}));
  // A main logo that isn't on disk is passed over, and the logos stay in path order.
  version.manifest.logo = "gone.png";
  EXPECT_EQ(logos_main_first(version).front().filename(), "a.png");

  EXPECT_EQ(preset_name(*parse(R"({"name":"Web","id":"w"})")), "Web");
  // The name is a number here, so the text id is used instead.
  EXPECT_EQ(preset_name(*parse(R"({"name":3,"id":"w"})")), "w");
  EXPECT_EQ(preset_name(*parse(R"([1])")), "(unnamed)");
  // The look is written even though it is empty, and no other part appears.
  EXPECT_EQ(to_compact(to_json(new_kit_settings())), R"({"look":{}})");
}

TEST_F(KitEditFilesTest, MovesToTheTestTrashUnderAFreeName) {
  const fs::path trash = dir_ / "trash";
  // The name is already taken in the Trash, so the moved folder has to become "harbour 2" and
  // leave this one as it is.
  touch(trash / "harbour" / "kit.json");
  touch(dir_ / "kits" / "harbour" / "kit.json");
  ::setenv("CORVELIN_TRASH", trash.c_str(), 1);
  const auto moved = move_to_trash(dir_ / "kits" / "harbour");
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(*moved, trash / "harbour 2");
  EXPECT_TRUE(fs::exists(trash / "harbour 2" / "kit.json"));
  EXPECT_TRUE(fs::exists(trash / "harbour" / "kit.json"));
  EXPECT_FALSE(fs::exists(dir_ / "kits" / "harbour"));

  // A folder that doesn't exist gives an error, not a result that looks like a move.
  const auto missing = move_to_trash(dir_ / "kits" / "nothing");
  EXPECT_FALSE(missing);

  // Without the redirect a test is refused; never reach the person's Trash when run outside the test runner.
  ASSERT_TRUE(asset_library::is_test_process()) << "run with CORVELIN_TESTING=1, as ctest does";
  ::unsetenv("CORVELIN_TRASH");
  // A real folder is used so that the last check can show the refusal left it in place.
  touch(dir_ / "kits" / "kept" / "kit.json");
  const auto refused = move_to_trash(dir_ / "kits" / "kept");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "unavailable");
  EXPECT_EQ(refused.error().message, "A test moves things to CORVELIN_TRASH, never the person's Trash.");
  EXPECT_TRUE(fs::exists(dir_ / "kits" / "kept" / "kit.json"));
}

}  // namespace
}  // namespace corvelin::kits
