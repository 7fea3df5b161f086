/*
 * Checks the choice of windows in three ways: the two pure steps with made-up ids, read_now
 * against a socket that doesn't exist, and read_now against a real X server with windows of
 * several owners. The first two need no display. The last forks a child so that there is a second
 * live process id to play the helper.
 */
#include "app/capture_out/capture_out.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "record/screen/testing/xvfb_fixture.h"

namespace corvelin::app::capture_out {
namespace {

// The limit lies between -1 and 0: a negative id is dropped, while 0 is kept.
TEST(CaptureOut, OurPids) {
  const std::int32_t self = static_cast<std::int32_t>(::getpid());
  EXPECT_EQ(our_pids(std::nullopt), std::vector<std::int32_t>{self});
  EXPECT_EQ(our_pids(-1), std::vector<std::int32_t>{self});
  EXPECT_EQ(our_pids(0), (std::vector<std::int32_t>{self, 0}));
  EXPECT_EQ(our_pids(4242), (std::vector<std::int32_t>{self, 4242}));
}

TEST(CaptureOut, OwnWindowIds) {
  // The rows are out of order and cover each reason to be kept or dropped, so one list serves all
  // the cases below.
  const std::vector<Listed> listed = {
      {10, 300, true},            // ours
      {10, 100, true},            // ours, listed before in the stacking order than its number says
      {10, 200, false},           // ours, off screen
      {20, 400, true},            // the helper's
      {99, 500, true},            // someone else's
      {std::nullopt, 600, true},  // no owner known
  };
  struct Case {
    const char* name;
    std::vector<std::int32_t> pids;
    std::vector<std::uint32_t> extra;
    std::optional<std::uint32_t> left_out;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"no helper: this process's on-screen windows, ascending", {10}, {}, std::nullopt, {100, 300}},
      {"with the helper", {10, 20}, {}, std::nullopt, {100, 300, 400}},
      {"an extra 0 adds nothing", {10}, {0}, std::nullopt, {100, 300}},
      {"an extra window also listed comes once", {10, 20}, {400}, std::nullopt, {100, 300, 400}},
      {"an extra window not listed at all", {10}, {700}, std::nullopt, {100, 300, 700}},
      {"the left-out window goes even when it is ours", {10, 20}, {400}, 400u, {100, 300}},
      {"nothing of ours", {77}, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the cases share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(own_window_ids(listed, c.pids, c.extra, c.left_out), c.expected);
  }
}

// The path leads to no socket, so the connection fails and read_now takes its error path. Standard
// error is captured around both calls, and the check looks for the fixed start of the message, not
// the reason after it.
TEST(CaptureOut, WithoutADisplayOnlyTheExtraWindowComesBack) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_now(std::nullopt, 77u, std::nullopt, "unix:/nonexistent/socket"), std::vector<std::uint32_t>{77});
  EXPECT_EQ(read_now(std::nullopt, std::nullopt, std::nullopt, "unix:/nonexistent/socket"),
            std::vector<std::uint32_t>{});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("corvelin-app: our windows couldn't be listed to keep them out of the capture: "),
            std::string::npos)
      << said;
}

class CaptureOutOnX : public corvelin::record::screen::XvfbClientTest {};

// This process makes all the windows; who owns one is decided by the process id passed as the last
// argument, so the child never has to talk to the display.
TEST_F(CaptureOutOnX, FindsThisProcesssAndTheHelpersWindows) {
  const pid_t child = ::fork();
  // Stops the test before a failed fork's -1 can reach the kill at the end, where it would mean
  // every process that may be signalled.
  ASSERT_GE(child, 0);
  // The child must not return into the test runner, so it sleeps here until it is killed.
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  const auto self = static_cast<std::uint32_t>(::getpid());
  const auto helper = static_cast<std::uint32_t>(child);
  using corvelin::record::screen::TestWindow;
  const std::uint32_t first = client->map(TestWindow(0, 0, 200, 100, 0xff0000, "ours", self));
  const std::uint32_t second = client->map(TestWindow(300, 0, 200, 100, 0x00ff00, "ours too", self));
  const std::uint32_t prompter = client->map(TestWindow(0, 300, 200, 100, 0x0000ff, "prompter", helper));
  const std::uint32_t hidden = client->map(TestWindow(600, 300, 200, 100, 0xffffff, "ours, hidden", self));
  // Mapped and then unmapped, the window still exists and is ours, but is no longer on screen.
  client->unmap(hidden);
  const std::uint32_t other = client->map(TestWindow(600, 0, 200, 100, 0x808080, "someone else's", 1u));
  // read_now opens a connection of its own, so the server must have handled these requests first.
  client->sync();

  std::vector<std::uint32_t> ours{first, second, prompter};
  // read_now answers in ascending order, and the ids need not follow the order of creation.
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(read_now(child, std::nullopt, std::nullopt, display()), ours);
  std::vector<std::uint32_t> without_helper{first, second};
  std::sort(without_helper.begin(), without_helper.end());
  EXPECT_EQ(read_now(std::nullopt, std::nullopt, std::nullopt, display()), without_helper);
  EXPECT_EQ(read_now(child, std::nullopt, prompter, display()), without_helper);
  (void)other;

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace corvelin::app::capture_out
