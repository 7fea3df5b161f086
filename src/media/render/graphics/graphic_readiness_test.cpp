/*
 * Checks the readiness memory against real files but with a clock that moves only when a test
 * moves it, so the 250 ms and one-minute limits are met exactly and without waiting. The memory
 * belongs to the process, so the fixture empties it and sets the clock around each test.
 */
#include "media/render/graphics/graphic_readiness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics::readiness {
namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point fake_now() { return g_now; }

class Readiness : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = std::chrono::steady_clock::time_point{} + 1000h;
    set_clock(&fake_now);
    forget();
  }
  void TearDown() override {
    set_clock(nullptr);
    forget();
  }
};

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// A path that can't be read leaves the zeroed struct as it is and gives 0.
std::int64_t modified_seconds(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

TEST_F(Readiness, ANegativeAnswerIsTrustedFor250Milliseconds) {
  const testing_support::ScratchFolder entry("readiness");
  EXPECT_FALSE(is_ready(entry.path()));
  touch(entry / "entry.json");
  touch(entry / "frames.mov");
  g_now += 249ms;
  EXPECT_FALSE(is_ready(entry.path()));  // not looked at again yet
  // Now exactly 250 ms after the first look, which is no longer less than the limit, so the disk
  // is asked again.
  g_now += 1ms;
  EXPECT_TRUE(is_ready(entry.path()));

  // A positive answer stands without the files until it is set otherwise.
  std::filesystem::remove(entry / "frames.mov");
  g_now += 1h;
  EXPECT_TRUE(is_ready(entry.path()));
  const std::uint64_t before = picture_generation();
  set_ready(entry.path(), false);
  EXPECT_EQ(picture_generation(), before);
  touch(entry / "frames.mov");
  // Both files are back, but the negative answer set a moment ago still stands until 250 ms have
  // passed.
  EXPECT_FALSE(is_ready(entry.path()));
  g_now += 250ms;
  EXPECT_TRUE(is_ready(entry.path()));
  set_ready(entry.path(), true);
  EXPECT_EQ(picture_generation(), before + 1);
}

TEST_F(Readiness, OnlyFilesCount) {
  const testing_support::ScratchFolder entry("readiness-folders");
  // A directory under the right name is not a regular file, so the entry isn't ready although both
  // names exist.
  std::filesystem::create_directories(entry / "entry.json");
  touch(entry / "frames.mov");
  EXPECT_FALSE(is_ready(entry.path()));
  EXPECT_FALSE(is_ready(entry / "missing"));
}

TEST_F(Readiness, MarkUsedWritesTheDateOnceAMinute) {
  const testing_support::ScratchFolder root("readiness-used");
  const std::filesystem::path entry = root / "entry";
  std::filesystem::create_directories(entry);
  // Puts the folder's date a day back by the real file clock, because `mark_used` writes the real
  // date; the fake clock only decides whether it writes. The date is read back in whole seconds
  // for the comparisons.
  const auto set_old = [&] {
    const std::filesystem::file_time_type old = std::filesystem::file_time_type::clock::now() - 24h;
    std::filesystem::last_write_time(entry, old);
    return modified_seconds(entry);
  };
  const std::int64_t old = set_old();
  mark_used(entry);
  // The gap is about 24 hours, so asking for more than one leaves ample room for rounding.
  EXPECT_GT(modified_seconds(entry), old + 3600);  // written

  const std::int64_t again = set_old();
  g_now += 59s;
  mark_used(entry);
  EXPECT_EQ(modified_seconds(entry), again);  // within the minute: left alone
  // 59 s and 1 s make 60 s since the last write, the first moment at which the date is written
  // again.
  g_now += 1s;
  mark_used(entry);
  EXPECT_GT(modified_seconds(entry), old + 3600);
  mark_used(root / "missing");  // failures are ignored
}

}  // namespace
}  // namespace corvelin::graphics::readiness
