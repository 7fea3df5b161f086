#include "media/io/ffmpeg/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace corvelin::av {
namespace {

// Polls until the child has ended; its status as waitpid gives it.
int polled_status(ChildProcess& child) {
  for (int i = 0; i < 500; ++i) {
    auto status = child.try_wait_status();
    EXPECT_TRUE(status.has_value());
    if (!status) return -1;
    if (*status) return **status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the child did not end";
  return -1;
}

TEST(ChildProcessWait, TriesWithoutBlockingAndReapsOnce) {
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "read line; exit 3"});
  ASSERT_TRUE(child.has_value()) << child.error();
  auto running = child->try_wait_status();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value());  // still reading its input

  child->input().close();
  const int status = polled_status(*child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ExitStatus::from_wait_status(status), (ExitStatus{3, 0}));
  EXPECT_FALSE(child->try_wait_status().has_value());  // reaped: nothing left to ask about
}

TEST(ChildProcessWait, AKillLeavesTheChildToBeWaitedFor) {
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "exec sleep 60"}, ChildStreams{.input = false, .error = false});
  ASSERT_TRUE(child.has_value()) << child.error();
  EXPECT_LT(child->input().get(), 0);
  EXPECT_LT(child->error().get(), 0);  // inherited, not piped
  child->kill();
  auto status = child->wait_status();
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), 9);
}

}  // namespace
}  // namespace corvelin::av
