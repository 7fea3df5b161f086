#include "media/io/ffmpeg/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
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

// The child gets our pipe as its descriptor 3 and starts a grandchild in its own process group; killing the
// group ends both, which the pipe shows: it ends only when every holder of its writing end has gone.
TEST(ChildProcessGroup, HandsOnADescriptorAndKillsTheWholeGroup) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FileDescriptor read_end(ends[0]);
  FileDescriptor write_end(ends[1]);
  ChildStreams streams;
  streams.input = false;
  streams.quiet = true;
  streams.own_group = true;
  streams.inherited = {{write_end.get(), 3}};
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "echo started >&3; sleep 60 & exec sleep 60"}, streams);
  ASSERT_TRUE(child.has_value()) << child.error();
  write_end = FileDescriptor(-1);
  EXPECT_LT(child->output().get(), 0);  // quiet: nothing piped
  char first[8] = {};
  ASSERT_EQ(::read(read_end.get(), first, 7), 7);
  EXPECT_EQ(std::string(first, 7), "started");
  EXPECT_EQ(::getpgid(child->pid()), child->pid());

  child->kill_group();
  auto status = child->wait_status();
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_TRUE(WIFSIGNALED(*status));
  std::string rest = read_to_end(read_end.get());  // returns only once the grandchild has gone as well
  EXPECT_EQ(rest, "\n");
}

// The child sees only the environment it is given, starts in the folder it is given, and writes its error output
// nowhere when that is discarded.
TEST(ChildProcessSetting, TakesItsEnvironmentAndFolderAndCanDiscardErrors) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  ChildStreams streams{.input = false, .error = false, .discard_error = true};
  streams.environment = std::map<std::string, std::string>{{"ONLY", "this one"}};
  streams.folder = folder;
  auto child = ChildProcess::spawn("/bin/sh", {"-c", "echo oops >&2; pwd; env | grep -v '^PWD=' | sort"}, streams);
  ASSERT_TRUE(child.has_value()) << child.error();
  EXPECT_LT(child->error().get(), 0);
  const std::string output = read_to_end(child->output().get());
  ASSERT_TRUE(child->wait().has_value());
  EXPECT_EQ(output, std::filesystem::canonical(folder).string() + "\nONLY=this one\n");

  streams.folder = folder / "no such folder";
  EXPECT_FALSE(ChildProcess::spawn("/bin/sh", {"-c", "true"}, streams).has_value());
}

}  // namespace
}  // namespace corvelin::av
