#include "core/files/atomic_write.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-atomic-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(AtomicWrite, ReplacesWholeAndLeavesNoTemporary) {
  const fs::path target = dir_ / "project.json";
  ASSERT_TRUE(write_atomically("first version, long", target));
  // A stale temporary of the same name from an earlier failure is simply reused.
  std::ofstream(atomic_temporary_path(target)) << "stale";
  ASSERT_TRUE(write_atomically("second", target));
  EXPECT_EQ(read(target), "second");
  ASSERT_TRUE(write_atomically("", target));
  EXPECT_EQ(read(target), "");
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, TemporaryIsHiddenBesideTheTarget) {
  const fs::path tmp = atomic_temporary_path(dir_ / "project.json");
  EXPECT_EQ(tmp.parent_path(), dir_);
  EXPECT_EQ(tmp.filename().string(), ".project.json.tmp-" + std::to_string(::getpid()));
}

TEST_F(AtomicWrite, MissingFolderFailsAndCreatesNothing) {
  auto r = write_atomically("x", dir_ / "missing" / "a.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(AtomicWrite, FailedRenameKeepsTheTargetAndRemovesTheTemporary) {
  const fs::path target = dir_ / "taken";
  fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file
  auto r = write_atomically("x", target);
  ASSERT_FALSE(r);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
}

TEST_F(AtomicWrite, PrivateFilesAreOwnerOnly) {
  const fs::path target = dir_ / "tokens.json";
  ASSERT_TRUE(write_atomically("secret", target, kPrivateFileMode));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace corvelin
