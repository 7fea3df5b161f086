#include "core/files/atomic_write.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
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

TEST_F(AtomicWrite, TemporaryNameForOddTargets) {
  const std::string pid = std::to_string(::getpid());
  struct Case {
    std::string target, temporary;
  } cases[] = {
      {"a/b/", "a/.b.tmp-" + pid},  // the folder's own name, beside it
      {"a/b/.", "a/.b.tmp-" + pid},
      {"b", ".b.tmp-" + pid},
      {"/", "/..tmp-" + pid},                              // no last name: the empty text
      {"a/\xFF.json", "a/.\xEF\xBF\xBD.json.tmp-" + pid},  // bad bytes read as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(atomic_temporary_path(c.target).native(), c.temporary) << c.target;
  // A caller-chosen fallback stands in for a missing or undecodable name.
  EXPECT_EQ(atomic_temporary_path("p/..", "project").native(), "p/../.project.tmp-" + pid);
  EXPECT_EQ(atomic_temporary_path("p/\xFF", "project").native(), "p/.project.tmp-" + pid);
  EXPECT_EQ(atomic_temporary_path("p/t.json", "project").native(), "p/.t.json.tmp-" + pid);
}

// A process that has ended, by its id: it is no longer running.
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(AtomicWrite, StreamedWritesKeepTheExtensionAndPublishOnlyWhenCommitted) {
  const std::string pid = std::to_string(::getpid());
  struct Case {
    std::string target, temporary;
  } cases[] = {
      {"out/cut.mp4", "out/.cut.tmp-" + pid + ".mp4"},           // an encoder that picks the format by name still can
      {"out/archive.tar-gz", "out/.archive.tar-gz.tmp-" + pid},  // an extension the sweep would not know stays inside
      {"out/notes", "out/.notes.tmp-" + pid},
      {"out/", ".out.tmp-" + pid},
  };
  for (const Case& c : cases) EXPECT_EQ(streamed_temporary_path(c.target).native(), c.temporary) << c.target;

  const fs::path target = dir_ / "movie.mov";
  std::ofstream(target) << "the previous movie";
  {
    StreamedWrite dropped(target);
    std::ofstream(dropped.temporary()) << "half a movie";
  }
  EXPECT_EQ(read(target), "the previous movie");
  {
    StreamedWrite out(target);
    std::ofstream(out.temporary()) << "the new movie";
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read(target), "the new movie");
  StreamedWrite empty(dir_ / "never.mov");
  EXPECT_EQ(empty.commit().error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// What writes killed in ended processes left is swept whatever its name; what running processes are writing,
// what is not named as a temporary and what is no file stay.
TEST_F(AtomicWrite, TheSweepRemovesOnlyTemporariesOfEndedProcesses) {
  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> gone = {".settings.json.tmp-" + ended, ".cut.tmp-" + ended + ".mp4",
                                         "..cut.tmp-" + ended + ".mp4.tmp-" + ended + ".mdat"};
  const std::vector<std::string> kept = {".cut.tmp-" + running + ".mp4", "cut.tmp-" + ended, ".cut.tmp-x" + ended,
                                         ".cut.tmp-" + ended + ".tar-gz", "movie.mp4"};
  for (const std::string& name : gone) std::ofstream(dir_ / name) << "x";
  for (const std::string& name : kept) std::ofstream(dir_ / name) << "x";
  fs::create_directory(dir_ / (".folder.tmp-" + ended));
  remove_stale_temporaries_in(dir_);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
  std::vector<std::string> expected = kept;
  expected.push_back(".folder.tmp-" + ended);
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(AtomicWrite, StaleTemporaryLinkIsNeverWrittenThrough) {
  const fs::path target = dir_ / "project.json";
  const fs::path outside = dir_ / "outside.txt";
  std::ofstream(outside) << "keep me";
  fs::create_symlink(outside, atomic_temporary_path(target));
  ASSERT_TRUE(write_atomically("new", target));
  EXPECT_EQ(read(outside), "keep me");
  EXPECT_EQ(read(target), "new");
  EXPECT_FALSE(fs::is_symlink(target));

  // A hard link left at the temporary name must not be truncated either.
  fs::create_hard_link(outside, atomic_temporary_path(target));
  ASSERT_TRUE(write_atomically("newer", target));
  EXPECT_EQ(read(outside), "keep me");
  EXPECT_EQ(read(target), "newer");
}

TEST_F(AtomicWrite, PrivateFileDoesNotInheritAStaleTemporarysMode) {
  const fs::path target = dir_ / "tokens.json";
  const fs::path stale = atomic_temporary_path(target);
  std::ofstream(stale) << "stale";
  fs::permissions(stale, fs::perms::all);
  ASSERT_TRUE(write_atomically("secret", target, kPrivateFileMode));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicWrite, ConcurrentWritesOfOneTargetLeaveOneCompleteVersion) {
  const fs::path target = dir_ / "shared.json";
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::string> versions;
  for (int t = 0; t < kThreads; ++t) versions.push_back(std::string(64 * 1024 + t, static_cast<char>('a' + t)));
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Half the writers name the target through a different but equal path.
      const fs::path through = t % 2 ? target : dir_ / "." / "shared.json";
      for (int i = 0; i < kRounds; ++i)
        if (!write_atomically(versions[static_cast<std::size_t>(t)], through)) ++failures[static_cast<std::size_t>(t)];
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  const std::string content = read(target);
  EXPECT_NE(std::find(versions.begin(), versions.end(), content), versions.end());
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
}

}  // namespace
}  // namespace corvelin
