/*
 * Checks how a plan hands out names against a small real folder, and the path helpers and
 * ProjectArchiver's naming rules on plain text. The claim tests depend on what SetUp puts in the
 * target: a 3-byte file "b.mov" and a folder named "c.mov", both under "media".
 */
#include "api/archive/archive_plan.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "api/archive/project_archiver.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class ArchivePlanTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-plan-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // "c.mov" is a folder with a media file's name, to show that only a regular file's name can be
    // taken over.
    fs::create_directories(dir_ / "media" / "c.mov");
    std::ofstream(dir_ / "media" / "b.mov") << "abc";
    plan_.target_folder = dir_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  Plan plan_;
};

TEST_F(ArchivePlanTest, ClaimsNamesCaseBlindAndByWhatTheTargetHolds) {
  // wanted, source, size, claimed: in order, against one plan.
  const std::vector<std::tuple<std::string, std::string, std::int64_t, std::string>> cases = {
      {"media/a.mov", "/x/a.mov", 5, "media/a.mov"},
      {"media/a.mov", "/y/a.mov", 5, "media/a 2.mov"},
      {"media/a.mov", "/x/a.mov", 5, "media/a.mov"},    // the same source asking again
      {"Media/A.mov", "/z/A.mov", 5, "Media/A 3.mov"},  // folded like the two before it
      {"media/b.mov", "/x/b.mov", 3, "media/b.mov"},    // a regular file of the same size is there
      {"media/b.mov", "/y/b.mov", 3, "media/b 2.mov"},
      {"MEDIA/B.MOV", "/z/B.MOV", 4, "MEDIA/B 3.MOV"},
      {"media/c.mov", "/x/c.mov", 3, "media/c 2.mov"},  // a folder is there
      {"notes", "/x/notes", 1, "notes"},
      {"notes", "/y/notes", 1, "notes 2"},
  };
  // The order matters, as plan_ keeps each claim for the later ones: "Media/A.mov" finds its
  // folded name held by /x and the " 2" name held by /y, and so gets " 3".
  for (const auto& [wanted, source, size, claimed] : cases)
    EXPECT_EQ(plan_.claim(wanted, source, size), claimed) << wanted << " from " << source;
}

TEST_F(ArchivePlanTest, ClaimNumbersPastAFileOfAnotherSize) {
  // The file there has 3 bytes and not 4, so its name is passed over although no source has
  // claimed it in this fresh plan.
  EXPECT_EQ(plan_.claim("media/b.mov", "/x/b.mov", 4), "media/b 2.mov");
}

TEST(ArchivePathsTest, InsideAndPlainRelative) {
  using archive_plan::is_inside;
  using archive_plan::is_plain_relative;
  EXPECT_TRUE(is_inside("/p/a.mov", "/p"));
  EXPECT_TRUE(is_inside("/p/a.mov", "/p/"));
  EXPECT_FALSE(is_inside("/p", "/p"));
  EXPECT_FALSE(is_inside("/pq/a.mov", "/p"));
  // The root already ends in a slash, so no second one is looked for after it.
  EXPECT_TRUE(is_inside("/a", "/"));

  for (const char* yes : {"a.mov", "media/a.mov", "a b/c.d"}) EXPECT_TRUE(is_plain_relative(yes)) << yes;
  for (const char* no : {"", "/a", "~/a", "a//b", "a/./b", "../a", "a/..", "a/"})
    EXPECT_FALSE(is_plain_relative(no)) << no;

  EXPECT_EQ(archive_plan::parent_text("media/a.mov"), "media");
  EXPECT_EQ(archive_plan::parent_text("/a.mov"), "/");
  EXPECT_EQ(archive_plan::parent_text("a.mov"), "");
  EXPECT_EQ(archive_plan::appending("", "a"), "a");
  EXPECT_EQ(archive_plan::appending("media/", "a"), "media/a");
  EXPECT_EQ(archive_plan::appending("media", "a"), "media/a");
}

TEST(ArchivePlacesTest, TakeBasesAndMediaPlaces) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> bases = {
      {"Take 3-camera.mov", "Take 3"},     {"Take 3-CAMERA.mov", "Take 3"}, {"Take 3-Screen.mp4", "Take 3"},
      {"İstanbul-camera.mov", "İstanbul"}, {"-camera.mov", std::nullopt},   {"Take 3.mov", std::nullopt},
      {"camera.mov", std::nullopt},
  };
  // The suffix is matched in any letter case, but the base keeps its own spelling and can't be
  // empty. "İ" takes two bytes in UTF-8 and three when fully lower-cased, so a cut measured on the
  // lower-cased name would land wrong.
  for (const auto& [name, base] : bases) EXPECT_EQ(ProjectArchiver::take_base(name), base) << name;

  // The file keeps the name of its folder, without a leading dot; "exports" and the root add none.
  EXPECT_EQ(ProjectArchiver::media_destination("/Users/a/Movies/Clips/intro.mov"), "media/Clips/intro.mov");
  EXPECT_EQ(ProjectArchiver::media_destination("/Users/a/exports/intro.mov"), "media/intro.mov");
  EXPECT_EQ(ProjectArchiver::media_destination("/Users/a/.hidden/intro.mov"), "media/hidden/intro.mov");
  EXPECT_EQ(ProjectArchiver::media_destination("/intro.mov"), "media/intro.mov");
}

}  // namespace
}  // namespace corvelin
