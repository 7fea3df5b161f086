/*
 * Moves and deletes real folders under a temporary root and checks what url answers: the new path
 * after a move, otherwise the text the anchor was made with. Paths that cannot be opened are tried
 * too, and one test checks that moving the anchor object leaves a single owner of the descriptor.
 */
#include "core/files/folder_anchor.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class FolderAnchorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-anchor-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Film");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FolderAnchorTest, FollowsARenamedFolder) {
  const FolderAnchor anchor = FolderAnchor::create(root_ / "Film");
  ASSERT_GE(anchor.descriptor(), 0);
  fs::rename(root_ / "Film", root_ / "Film renamed");
  EXPECT_EQ(anchor.url(), root_ / "Film renamed");
  fs::create_directories(root_ / "elsewhere");
  // A change of parent is followed too, and this second move is measured against the path at
  // opening, not against the last answer.
  fs::rename(root_ / "Film renamed", root_ / "elsewhere" / "Film");
  EXPECT_EQ(anchor.url(), root_ / "elsewhere" / "Film");
}

TEST_F(FolderAnchorTest, AnUnmovedFolderAnswersThePathGivenByteForByte) {
  // A path the system would spell differently: the answer is still the text it was made with.
  const fs::path given = root_.native() + "//./Film/";
  const FolderAnchor anchor = FolderAnchor::create(given);
  ASSERT_GE(anchor.descriptor(), 0);
  EXPECT_EQ(anchor.url().native(), given.native());
}

TEST_F(FolderAnchorTest, AFolderThatCannotBeOpenedAnswersItsPath) {
  const FolderAnchor missing = FolderAnchor::create(root_ / "missing");
  EXPECT_EQ(missing.descriptor(), -1);
  EXPECT_EQ(missing.url(), root_ / "missing");
  // The length 6 keeps the NUL and the x after it; c_str() alone would stop at "/tmp", a different
  // path.
  const FolderAnchor with_nul = FolderAnchor::create(fs::path(std::string("/tmp\0x", 6)));
  EXPECT_EQ(with_nul.descriptor(), -1);
  EXPECT_FALSE(path_of(-1).has_value());
}

TEST_F(FolderAnchorTest, ADeletedFolderHasNoPresentPath) {
  const FolderAnchor anchor = FolderAnchor::create(root_ / "Film");
  ASSERT_GE(anchor.descriptor(), 0);
  fs::remove(root_ / "Film");
  // The folder is gone but the descriptor is still open, so the system's text ends in the deleted
  // mark and url falls back to path_.
  EXPECT_FALSE(path_of(anchor.descriptor()).has_value());
  EXPECT_EQ(anchor.url(), root_ / "Film");
}

TEST_F(FolderAnchorTest, MovingTheAnchorHandsOverTheDescriptor) {
  FolderAnchor first = FolderAnchor::create(root_ / "Film");
  const int descriptor = first.descriptor();
  FolderAnchor second = std::move(first);
  EXPECT_EQ(second.descriptor(), descriptor);
  EXPECT_EQ(first.descriptor(), -1);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace corvelin
