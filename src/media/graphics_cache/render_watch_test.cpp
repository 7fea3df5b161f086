#include "media/graphics_cache/render_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "media/io/ffmpeg/child_process.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::hyperframes_graphic {
namespace {

using corvelin::testing_support::ScratchFolder;

// A process standing in for a sandbox that never makes its in-memory folders: the watch waits for them, and a
// cancel meanwhile ends the wait with nothing passed, without telling the sandbox to begin.
TEST(RenderWatch, ACancelEndsTheWaitForASandboxThatNeverShowsItsFolders) {
  const ScratchFolder work("render-watch");
  av::ChildStreams streams;
  streams.input = false;
  streams.quiet = true;
  streams.own_group = true;
  auto sandbox = av::ChildProcess::spawn("/bin/sleep", {"30"}, streams);
  ASSERT_TRUE(sandbox) << sandbox.error();
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  FileDescriptor wait_end(ready[0]);

  int asked = 0;
  RenderWatch watch("HyperFrames", RenderAsk{1, 64, 64}, RenderBounds{1 << 20, 1 << 30, std::nullopt},
                    ScratchSizes{1 << 21, 1 << 21, 1 << 21}, work.path(), FileDescriptor(ready[1]),
                    [&] { return ++asked >= 3; });
  EXPECT_EQ(watch.passed(sandbox->pid()), std::nullopt);
  EXPECT_GE(asked, 3);
  pollfd told{wait_end.get(), POLLIN, 0};
  EXPECT_EQ(::poll(&told, 1, 0), 0) << "the sandbox was told to begin";
  sandbox->kill_group();
  (void)sandbox->wait();
}

}  // namespace
}  // namespace corvelin::graphics_cache::hyperframes_graphic
