#include "core/files/file_memo.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "core/files/write_whole_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class FileMemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-file-memo-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "uses.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file's bytes, counting how often it was really read.
  std::string read(FileMemo<std::string>& memo) {
    return memo.get(file_, [this](const fs::path& path) {
      ++reads_;
      return read_whole_file(path).value_or("(none)");
    });
  }

  fs::path dir_;
  fs::path file_;
  int reads_ = 0;
};

TEST_F(FileMemoTest, AFileIsReadAgainOnlyOnceItIsReplaced) {
  FileMemo<std::string> memo(8, std::chrono::nanoseconds(0));
  ASSERT_TRUE(write_whole_file(file_, "one"));
  EXPECT_EQ(read(memo), "one");
  EXPECT_EQ(read(memo), "one");
  EXPECT_EQ(reads_, 1);

  // Replaced by a rename, as atomic writes do: the same size, perhaps the same times, another inode.
  const fs::path other = dir_ / "other";
  ASSERT_TRUE(write_whole_file(other, "two"));
  fs::rename(other, file_);
  EXPECT_EQ(read(memo), "two");
  EXPECT_EQ(read(memo), "two");
  EXPECT_EQ(reads_, 2);
}

TEST_F(FileMemoTest, AFileJustWrittenIsNotKeptSoAQuickRewriteInPlaceIsSeen) {
  FileMemo<std::string> memo(8);
  ASSERT_TRUE(write_whole_file(file_, "one"));
  EXPECT_EQ(read(memo), "one");
  // The same size, within the file system's clock tick: neither size nor times need differ.
  {
    std::ofstream out(file_, std::ios::binary | std::ios::in | std::ios::out);
    out << "ONE";
  }
  EXPECT_EQ(read(memo), "ONE");
  EXPECT_EQ(reads_, 2);
}

TEST_F(FileMemoTest, AMissingFileIsAskedEachTimeAndNeverKept) {
  FileMemo<std::string> memo(8, std::chrono::nanoseconds(0));
  EXPECT_EQ(read(memo), "(none)");
  EXPECT_EQ(read(memo), "(none)");
  ASSERT_TRUE(write_whole_file(file_, "here"));
  EXPECT_EQ(read(memo), "here");
  fs::remove(file_);
  EXPECT_EQ(read(memo), "(none)");
  EXPECT_EQ(reads_, 4);
}

}  // namespace
}  // namespace corvelin
