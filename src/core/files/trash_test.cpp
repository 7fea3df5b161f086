/*
 * Moves real files with move_to_bin and reads back both halves of the result: the item under
 * files/ and its record under info/. The fixture keeps its work folder and the bin under one
 * scratch root, so those moves stay on one volume. The last test goes through /dev/shm to reach a
 * volume's own bin, and has to clean up there itself because removing the scratch home doesn't
 * cover it.
 */
#include "core/files/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class Trash : public ::testing::Test {
 protected:
  // Has to stay the first member: work_ and bin_ are built from its paths, and being destroyed
  // last it removes both folders.
  ScratchHome scratch_{"trash"};
  fs::path work_ = scratch_.root() / "work";
  fs::path bin_ = scratch_.data() / "Trash";

  void SetUp() override { fs::create_directories(work_); }

  fs::path make(const std::string& name, const std::string& text = "x") {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is handed out.
    std::ofstream(work_ / name) << text;
    return work_ / name;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Trash, TakenNamesGetANumberAfterTheWholeName) {
  // Only files/ is made here; move_to_bin has to add the missing info/ itself.
  fs::create_directories(bin_ / "files");
  std::ofstream(bin_ / "files" / "Logo.png") << "first";
  std::ofstream(bin_ / "files" / "Logo.png 2") << "second";
  const fs::path logo = make("Logo.png", "third");

  auto moved = trash::move_to_bin(logo);
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(*moved, bin_ / "files" / "Logo.png 3");
  EXPECT_EQ(read(*moved), "third");
  EXPECT_FALSE(fs::exists(logo));
  EXPECT_EQ(read(bin_ / "files" / "Logo.png"), "first");

  const std::string info = read(bin_ / "info" / "Logo.png 3.trashinfo");
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // date open. Comparing with the plain path works while the scratch path has no byte that would
  // be written as %XX.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + logo.string() + "\nDeletionDate=", 0), 0u) << info;

  // A name whose info file is left over from elsewhere is taken too.
  std::ofstream(bin_ / "info" / "Logo.png 4.trashinfo") << "[Trash Info]\n";
  // "Logo.png", 2 and 3 are taken in files/. 4 is free there, but the exclusive open of its info
  // file fails with EEXIST, so the loop goes on to 5.
  moved = trash::move_to_bin(make("Logo.png"));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->filename(), "Logo.png 5");
}

TEST_F(Trash, FoldersAndAwkwardNames) {
  fs::create_directories(work_ / "Brand kit" / "logos");
  // The empty last part gives the path a trailing slash, which must not count as an empty name.
  auto moved = trash::move_to_bin(work_ / "Brand kit" / "");
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(*moved, bin_ / "files" / "Brand kit");
  EXPECT_TRUE(fs::is_directory(*moved / "logos"));
  EXPECT_NE(read(bin_ / "info" / "Brand kit.trashinfo").find("Path=" + work_.string() + "/Brand%20kit\n"),
            std::string::npos);

  // A name that is not UTF-8 is stored with the bad byte replaced; the info keeps the real bytes.
  moved = trash::move_to_bin(make("caf\xE9"));
  ASSERT_TRUE(moved) << moved.error().message;
  // EF BF BD is U+FFFD, the replacement character, in UTF-8. The record is escaped from the
  // original path instead, hence %E9 below.
  EXPECT_EQ(moved->filename(), "caf\xEF\xBF\xBD");
  EXPECT_NE(read(bin_ / "info" / "caf\xEF\xBF\xBD.trashinfo").find("/caf%E9\n"), std::string::npos);
}

TEST_F(Trash, Failures) {
  const fs::path kept = make("kept.txt");
  struct Case {
    const char* label;
    fs::path path;
    bool without_home;
    std::string message;
  };
  // The NUL text is given its length of 2, since a plain literal would end at the NUL and add
  // nothing to the path.
  const Case cases[] = {
      {"no home", kept, true, "no home directory"},
      {"root folder", "/", false, "nothing to move to the Trash"},
      {"ends in ..", work_ / "..", false, "nothing to move to the Trash"},
      {"missing item", work_ / "gone.txt", false, std::make_error_code(std::errc::no_such_file_or_directory).message()},
      {"NUL byte", fs::path(kept.string() + std::string("\0x", 2)), false,
       std::make_error_code(std::errc::invalid_argument).message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.without_home) scratch_.set("HOME", std::nullopt);
    const auto moved = trash::move_to_bin(c.path);
    // HOME goes back before the assertions, so a failed one can't leave the variable unset for the
    // rest of the test.
    if (c.without_home) scratch_.set("HOME", scratch_.home().string());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message, c.message);
  }
  // Cut at its NUL, the last case's path would name this very file, so its survival shows that the
  // path was refused whole.
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::is_directory(work_));
  // These cases fail before move_to_bin makes the bin's folders, so info/ may not exist, and
  // is_empty would throw on a missing folder.
  if (fs::exists(bin_ / "info")) {
    EXPECT_TRUE(fs::is_empty(bin_ / "info")) << "no info file is left behind";
  }
}

TEST_F(Trash, ItemsOnAnotherVolumeGoToThatVolumesOwnBin) {
  // The shared-memory file system stands in for a second volume, when it is one and can be written.
  const fs::path volume = "/dev/shm";
  struct stat home {};
  struct stat other {};
  // Differing device numbers are what makes move_to_bin leave the home bin, so without them there
  // is nothing to test.
  if (::stat(work_.c_str(), &home) != 0 || ::stat(volume.c_str(), &other) != 0 || home.st_dev == other.st_dev ||
      ::access(volume.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable volume at " << volume;
  const fs::path bin = volume / (".Trash-" + std::to_string(::getuid()));
  // A bin that was there before may hold the user's own items: it is removed at the end only if
  // this test caused it to be made.
  const bool bin_existed = fs::exists(bin);
  const std::string name = "corvelin-trash-test-" + std::to_string(::getpid());
  std::ofstream(volume / name) << "elsewhere";

  auto moved = trash::move_to_bin(volume / name);
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(*moved, bin / "files" / name);
  EXPECT_EQ(read(*moved), "elsewhere");
  EXPECT_NE(read(bin / "info" / (name + ".trashinfo")).find("Path=" + (volume / name).string() + "\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(bin_ / "files" / name));
  struct stat made {};
  ASSERT_EQ(::stat(bin.c_str(), &made), 0);
  // The mode is set only when the folder is created; one found in place keeps the mode it had.
  if (!bin_existed) {
    EXPECT_EQ(made.st_mode & 0777, 0700u);
  }

  fs::remove(*moved);
  fs::remove(bin / "info" / (name + ".trashinfo"));
  if (!bin_existed) fs::remove_all(bin);
}

}  // namespace
}  // namespace corvelin
