/*
 * Runs the sync thread with a flush the test can hold open, so signals land at a known point of a
 * flush and not by chance. The thread and the test meet at one mutex and condition variable: the
 * flush counts itself and then waits, while the test waits for that count and later lets go. The
 * recorded fields are read without the lock only once the thread has been joined. A last test uses
 * the real flush on a temporary file, then a descriptor that can't be duplicated.
 */
#include "media/io/mux/disk_sync.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvelin::av::mux {
namespace {

// A flush that records each call and, while held, blocks like a slow drive.
struct SlowDrive {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  int flushes = 0;
  std::vector<int> descriptors;
  std::string thread_name;

  DiskSync::Flush flush() {
    return [this](int fd) {
      std::array<char, 16> name{};
      pthread_getname_np(pthread_self(), name.data(), name.size());
      std::unique_lock lock(mutex);
      ++flushes;
      descriptors.push_back(fd);
      thread_name = name.data();
      // Announced before the wait, so wait_for_flushes returns while this flush is still held. The
      // wait gives up the mutex, which lets hold get in and release it.
      changed.notify_all();
      changed.wait(lock, [&] { return !held; });
    };
  }
  void hold(bool h) {
    std::lock_guard lock(mutex);
    held = h;
    changed.notify_all();
  }
  void wait_for_flushes(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return flushes >= n; });
  }
};

struct TempFile {
  int fd = -1;
  TempFile() {
    char name[] = "/tmp/disk_sync_testXXXXXX";
    // mkstemp fills in the X's in place, hence the writable array; the unlinked file lasts until
    // its descriptor is closed.
    fd = ::mkstemp(name);
    ::unlink(name);
  }
  ~TempFile() { ::close(fd); }
};

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(DiskSync, SignalsDuringASlowFlushCostOneMoreFlush) {
  TempFile file;
  SlowDrive drive;
  drive.hold(true);
  auto sync = DiskSync::start(file.fd, drive.flush());
  ASSERT_TRUE(sync.has_value());
  sync->signal();
  drive.wait_for_flushes(1);
  for (int i = 0; i < 10; ++i) sync->signal();
  drive.hold(false);
  sync->stop();  // the waiting signals are flushed before the thread ends

  // One flush was under way and the ten signals set the same flag: 1 + 1 = 2.
  EXPECT_EQ(drive.flushes, 2);
  // Linux keeps 15 characters of a thread name plus the terminator.
  EXPECT_EQ(drive.thread_name, "corvelin-fragme");
  // The thread flushed its own duplicate, closed it at the end, and left the writer's descriptor alone.
  ASSERT_EQ(drive.descriptors.size(), 2u);
  EXPECT_NE(drive.descriptors[0], file.fd);
  EXPECT_FALSE(is_open(drive.descriptors[0]));
  EXPECT_TRUE(is_open(file.fd));
}

TEST(DiskSync, StoppingWithNothingPendingEndsAtOnce) {
  TempFile file;
  SlowDrive drive;
  {
    auto sync = DiskSync::start(file.fd, drive.flush());
    ASSERT_TRUE(sync.has_value());
    sync->stop();
    sync->stop();
    sync->signal();  // after the end: nothing to do
  }
  EXPECT_EQ(drive.flushes, 0);

  {
    auto sync = DiskSync::start(file.fd, drive.flush());
    ASSERT_TRUE(sync.has_value());
    sync->signal();
    drive.wait_for_flushes(1);
  }  // dropping stops it too
  EXPECT_EQ(drive.flushes, 1);
  EXPECT_TRUE(is_open(file.fd));
}

TEST(DiskSync, RealSyncAndBadDescriptor) {
  TempFile file;
  ASSERT_EQ(::write(file.fd, "fragment", 8), 8);
  auto sync = DiskSync::start(file.fd);
  ASSERT_TRUE(sync.has_value());
  sync->signal();
  sync->stop();

  // Refused when the descriptor is duplicated, before a thread exists.
  const auto refused = DiskSync::start(-1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), std::errc::bad_file_descriptor);
}

}  // namespace
}  // namespace corvelin::av::mux
