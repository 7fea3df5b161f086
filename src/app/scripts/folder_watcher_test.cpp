/*
 * Runs a real watcher over a fresh folder tree in the temporary directory and checks which paths
 * come back. The watcher's thread appends paths to a shared list under its lock while the test
 * thread writes files and polls that list. Since events arrive later than the writes that cause
 * them, expectations wait with a time limit instead of looking once.
 */
#include "app/scripts/folder_watcher.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;

// The paths a watcher reported, and a bounded wait for one.
struct Seen {
  std::mutex lock;
  std::vector<fs::path> paths;

  bool has(const fs::path& path) {
    std::lock_guard hold(lock);
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }
};

class FolderWatcherTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-tree-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, so the tree starts with
    // just the two nested folders.
    fs::remove_all(root_);
    fs::create_directories(root_ / "old" / "inner");
    auto made = FolderWatcher::create([this](const fs::path& changed) {
      std::lock_guard hold(seen_.lock);
      seen_.paths.push_back(changed);
    });
    ASSERT_TRUE(made) << made.error();
    watcher_ = std::move(*made);
  }
  void TearDown() override {
    // Dropping the watcher joins its thread, so the handler can't run during the removal below or
    // touch the list afterwards.
    watcher_.reset();
    fs::remove_all(root_);
  }
  // Writes the file again and again (a folder made a moment ago may not be watched yet) until the watcher
  // reports it; false after five seconds.
  bool reported(const fs::path& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      std::ofstream(file) << "x";
      // Twenty looks 5 ms apart give each write about 100 ms to be reported before the file is
      // written again.
      for (int i = 0; i < 20; ++i) {
        if (seen_.has(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return false;
  }

  fs::path root_;
  Seen seen_;
  std::unique_ptr<FolderWatcher> watcher_;
};

TEST_F(FolderWatcherTree, ATreeIsWatchedToItsDepthsAndAsItGrows) {
  ASSERT_TRUE(watcher_->watch_tree(root_));
  EXPECT_TRUE(reported(root_ / "top.txt"));
  EXPECT_TRUE(reported(root_ / "old" / "inner" / "deep.txt")) << "a folder there before the watch";
  // The deeper folders may exist before the first one has its watch; they are then found by the
  // walk below it, not by events of their own.
  fs::create_directories(root_ / "new" / "deeper" / "deepest");
  EXPECT_TRUE(reported(root_ / "new" / "deeper" / "deepest" / "late.txt")) << "folders made while watched";
  // Built beside the root, so the rename brings in a folder that is already filled; its inner
  // folder raises no event of its own.
  fs::create_directories(root_.parent_path() / (root_.filename().string() + "-elsewhere") / "moved");
  fs::rename(root_.parent_path() / (root_.filename().string() + "-elsewhere"), root_ / "moved-in");
  EXPECT_TRUE(reported(root_ / "moved-in" / "moved" / "here.txt")) << "a tree moved in";
}

TEST_F(FolderWatcherTree, APlainWatchStaysOnItsFolder) {
  ASSERT_TRUE(watcher_->watch(root_));
  EXPECT_TRUE(reported(root_ / "top.txt"));
  std::ofstream(root_ / "old" / "inner" / "deep.txt") << "x";
  std::ofstream(root_ / "ping.txt") << "x";
  // The ping is written after the deep file and serves as a marker: events are delivered in order,
  // so once it is seen, an event for the deep file would be in the list too.
  ASSERT_TRUE(reported(root_ / "ping.txt"));
  EXPECT_FALSE(seen_.has(root_ / "old" / "inner" / "deep.txt"));
}

TEST_F(FolderWatcherTree, AFolderThatIsNoneIsRefused) {
  std::ofstream(root_ / "file") << "x";
  // One path doesn't exist and the other is a regular file, which the watch mask's IN_ONLYDIR
  // turns away.
  for (const fs::path& refused : {root_ / "missing", root_ / "file"}) {
    const auto watching = watcher_->watch_tree(refused);
    EXPECT_FALSE(watching) << refused;
  }
}

}  // namespace
}  // namespace corvelin::app::scripts
