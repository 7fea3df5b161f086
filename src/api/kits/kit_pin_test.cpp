// Pins: a version copied beside the project, a complete pin left alone, a leftover replaced, versions side
// by side, a failed pin leaving nothing; and the kit's fonts copied into the project.
#include "api/kits/kit_pin.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Each test works in a temp folder of its own, named by process id and test name, with a project
// folder beside a library that holds one kit in two versions. Both versions come from the same
// draft, so their files match and the tests tell them apart by version number and path.
class KitPinTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-pins-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an earlier run could carry the same name; its
    // old pins would change the results.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "project");
    library_ = KitLibrary(dir_ / "library" / "kits");
    write_file(dir_ / "src" / "Brand.ttf", "font");
    write_file(dir_ / "src" / "dawn.png", "png");
    KitDraft draft;
    draft.name = "Acme";
    draft.files = {{dir_ / "src" / "Brand.ttf", "fonts/Brand.ttf"}, {dir_ / "src" / "dawn.png", "images/dawn.png"}};
    // Writing without an id makes a new kit, and the second write passes that kit's id to add to
    // it. The tests count on this order, since they expect pins in folders "1" and "2".
    auto first = library_.write(draft, std::nullopt);
    ASSERT_TRUE(first) << first.error().message;
    v1_ = *first;
    auto second = library_.write(draft, first->manifest.id);
    ASSERT_TRUE(second) << second.error().message;
    v2_ = *second;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists everything in the kit's pin folder, so a comparison with the result also catches a
  // staging folder left behind. The names are sorted because directory_iterator promises no order.
  std::vector<std::string> entries_of_kit_pins() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "project" / ".kit" / v1_.manifest.id)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  // Built on a placeholder path because the real one depends on dir_, which SetUp works out before
  // assigning the library.
  KitLibrary library_{fs::path()};
  KitVersion v1_;
  KitVersion v2_;
};

TEST_F(KitPinTest, PinsCompleteCopiesSideBySideAndLeavesACompletePinAlone) {
  const fs::path project = dir_ / "project";
  auto path = kits::pin(v1_, project);
  ASSERT_TRUE(path) << path.error().message;
  // The path comes back relative to the project folder, which is why the reads below join it to
  // `project`.
  EXPECT_EQ(*path, ".kit/" + v1_.manifest.id + "/1");
  EXPECT_EQ(read_text(project / *path / "fonts" / "Brand.ttf"), "font");

  // Edited by hand, a complete pin stays as it is.
  write_file(project / *path / "fonts" / "Brand.ttf", "edited");
  EXPECT_EQ(*kits::pin(v1_, project), *path);
  EXPECT_EQ(read_text(project / *path / "fonts" / "Brand.ttf"), "edited");

  // A leftover without kit.json is replaced by a full copy.
  const fs::path leftover = project / ".kit" / v2_.manifest.id / "2";
  write_file(leftover / "stale.txt", "stale");
  ASSERT_TRUE(kits::pin(v2_, project));
  EXPECT_FALSE(fs::exists(leftover / "stale.txt"));
  EXPECT_TRUE(fs::exists(leftover / "kit.json"));
  EXPECT_EQ(entries_of_kit_pins(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(KitPinTest, AFailedPinLeavesNeitherStagingNorTarget) {
  // The manifest stays valid and only the source folder is missing, so the failure comes from the
  // copying and not from the kit's id or version.
  KitVersion broken = v1_;
  broken.folder = dir_ / "gone";
  const fs::path project = dir_ / "project";
  EXPECT_FALSE(kits::pin(broken, project));
  // is_empty throws on a missing path, so this also needs the kit's own folder to be there after
  // the failure.
  EXPECT_TRUE(fs::is_empty(project / ".kit" / v1_.manifest.id));
}

TEST_F(KitPinTest, PinnedCanvasAndProjectPins) {
  CanvasStyle style;
  // Only a path inside images/ moves under the pin. An absolute path stays, and so does
  // "imagesbg.png", which shares the letters but has no slash after them.
  const std::pair<std::string, std::string> cases[] = {
      {"images/dawn.png", ".kit/k/3/images/dawn.png"},
      {"/Users/me/bg.png", "/Users/me/bg.png"},
      {"imagesbg.png", "imagesbg.png"},
  };
  for (const auto& [stored, expected] : cases) {
    style.backdrop.value = CanvasBackdrop::Image{stored, 0};
    auto moved = kits::pinned_canvas(style, ".kit/k/3");
    EXPECT_EQ(std::get<CanvasBackdrop::Image>(moved->backdrop.value).path, expected);
  }
  EXPECT_FALSE(kits::pinned_canvas(std::nullopt, ".kit/k/3"));

  Project project = Project::create("Launch");
  EXPECT_FALSE(kits::pinned(project, dir_ / "project"));
  // The link alone is not enough for `pinned`: it names version 1's path, and the lookup fails
  // until `pin` has put the files there.
  KitRef link{v1_.manifest.id, "Acme", 1, ".kit/" + v1_.manifest.id + "/1", {}, "", std::nullopt};
  project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  EXPECT_FALSE(kits::pinned(project, dir_ / "project"));  // not pinned yet
  ASSERT_TRUE(kits::pin(v1_, dir_ / "project"));
  auto found = kits::pinned(project, dir_ / "project");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second.manifest, v1_.manifest);
  EXPECT_FALSE(kits::pins_in(dir_ / "project" / "missing.vantle", v1_.manifest.id));
  // pins_in reads the project file from disk and not `project` in memory, so the link has to be
  // saved first.
  ASSERT_TRUE(ProjectFile::save(project, 1, dir_ / "project" / "p.vantle"));
  EXPECT_EQ(kits::pins_in(dir_ / "project" / "p.vantle", v1_.manifest.id), 1);
  EXPECT_FALSE(kits::pins_in(dir_ / "project" / "p.vantle", "other-000000"));
}

TEST_F(KitPinTest, InstallFontsKeepsTheProjectsOwnCopies) {
  const fs::path project = dir_ / "project";
  auto copied = kits::install_fonts(v1_, project);
  ASSERT_TRUE(copied) << copied.error().message;
  EXPECT_EQ(*copied, std::vector<std::string>{"Brand.ttf"});
  // The text differs from the kit's "font", so a second install that copied over it would show.
  write_file(project / "assets" / "font" / "Brand.ttf", "own");
  EXPECT_TRUE(kits::install_fonts(v1_, project)->empty());
  EXPECT_EQ(read_text(project / "assets" / "font" / "Brand.ttf"), "own");

  const fs::path other = dir_ / "other";
  // A version with no fonts to copy gives an empty list and not an error, and no font folder is
  // made for it.
  KitVersion fontless = v1_;
  fontless.folder = dir_ / "nothing";
  EXPECT_TRUE(kits::install_fonts(fontless, other)->empty());
  EXPECT_FALSE(fs::exists(other / "assets" / "font"));
}

}  // namespace
}  // namespace corvelin
