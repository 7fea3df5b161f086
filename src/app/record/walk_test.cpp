/*
 * Checks the permissions walk's words and its relaunch command. The sentences and the dump line
 * are compared whole with fixed text, so a changed word, comma or dash fails here. The relaunch
 * command is run for real: one child process plays the running program, a second runs the shell
 * that watches it, and a small script plays the program started again. That test depends on its
 * order: the script must be executable before the shell starts, and the watched process must be
 * ended and reaped before the script is waited for.
 */
#include "app/record/walk.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/io/testing/scratch_folder_test_support.h"

extern char** environ;

namespace corvelin::app::record::walk {
namespace {

namespace fs = std::filesystem;

// State and step together choose the wording: notAsked on the screen adds the quit and reopen that
// the camera and microphone don't need, and refused on the microphone adds that a take would be
// silent.
TEST(Walk, TheSentenceUnderEachStep) {
  const struct {
    State state;
    Step step;
    const char* sentence;
  } cases[] = {
      {State::notAsked, Step::camera, "Not asked yet. Allow asks the system."},
      {State::notAsked, Step::mic, "Not asked yet. Allow asks the system."},
      {State::notAsked, Step::screen,
       "Not asked yet. Allow asks the system; once you say yes, quit and reopen Nimbrello."},
      {State::asking, Step::mic, "The system is asking: answer its dialog."},
      {State::allowed, Step::camera, "Allowed."},
      {State::allowed, Step::screen, "Allowed. You can record a display or a window."},
      {State::refused, Step::mic,
       "Refused, so a take would record silence. Turn Nimbrello on in the system settings › Privacy › Microphone."},
      {State::refused, Step::camera, "Refused. Turn Nimbrello on in the system settings › Privacy › Camera."},
      {State::refused, Step::screen, "Refused. Turn Nimbrello on in the system settings › Privacy › Screen Recording."},
      {State::restricted, Step::camera, "Blocked on this computer by a policy, so Nimbrello can't use it."},
      {State::relaunch, Step::screen,
       "Asked. The system counts your answer from the next start: if you allowed it, quit and reopen Nimbrello. If "
       "you didn't, turn Nimbrello on in the system settings › Privacy › Screen Recording first."},
      {State::stillOff, Step::screen,
       "Still off after a relaunch. In the system settings › Privacy › Screen Recording, turn Nimbrello on in the top "
       "list. If Nimbrello is under System Audio Recording Only, it can record sound but not the screen: select it "
       "there and remove it with \u2212, then add it to the top list with +. Then quit and reopen Nimbrello."},
      {State::unavailable, Step::mic,
       "No sound server answers, so there's no microphone to allow or record. Once one runs, the microphone is "
       "ready."},
      {State::audioOnly, Step::screen,
       "Nimbrello is under System Audio Recording Only, so it can record the system's sound but not the screen. In "
       "the system settings › Privacy › Screen Recording, select it in that lower list and remove it with \u2212, "
       "then add it to the top list, Screen & System Audio Recording, with +. Then quit and reopen Nimbrello."},
  };
  // The expected sentence is also the failure message, which tells the rows apart.
  for (const auto& c : cases) EXPECT_EQ(sentence(c.state, c.step), c.sentence) << c.sentence;
}

// The position alone picks the step after "step"; the pairs that follow are printed in the order
// given. So position 7 still names the screen, position 1 names the mic although only the camera
// is listed, and position 0 names the camera although it isn't listed.
TEST(Walk, TheDumpLineNamesTheStepAtThePosition) {
  const std::vector<std::pair<Step, State>> steps = {
      {Step::camera, State::allowed}, {Step::mic, State::stillOff}, {Step::screen, State::audioOnly}};
  EXPECT_EQ(describe(7, true, steps), "walk open step screen camera=allowed mic=still-off screen=audio-only");
  EXPECT_EQ(describe(1, false, {{Step::camera, State::notAsked}}), "walk closed step mic camera=not-asked");
  EXPECT_EQ(describe(0, true, {{Step::screen, State::relaunch}, {Step::mic, State::asking}}),
            "walk open step camera screen=relaunch mic=asking");
}

// Starts argv[0] by its path, without a PATH search, and gives the child's pid or -1 when it can't
// start. The pointers borrow the strings of `argv`, so those must stay unchanged until the call
// returns; the null at the end marks where the list stops. The caller has to wait for the child.
pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

TEST(Walk, TheRelaunchCommandStartsTheProgramOnceTheProcessIsGone) {
  // After `sh -c script`, the next two arguments become the script's $0 and $1, so the path has to
  // come before the pid.
  const Command sample = relaunch_command("/opt/x", 42);
  EXPECT_EQ(sample.program, "/bin/sh");
  ASSERT_EQ(sample.arguments.size(), 4u);
  EXPECT_EQ(sample.arguments[0], "-c");
  EXPECT_EQ(sample.arguments[2], "/opt/x");
  EXPECT_EQ(sample.arguments[3], "42");

  // A path the shell must not split or mangle: a quote, a space and bytes that are not UTF-8.
  testing_support::ScratchFolder scratch("relaunch");
  const fs::path folder = scratch / "O'Brien \xff";
  fs::create_directories(folder);
  const fs::path program = folder / "start'\xfe";
  // The script writes its own $0 without a newline, so the result can be compared byte for byte.
  // The stream is a temporary that closes at the end of this statement: the file is complete and
  // no longer open for writing when it is run.
  std::ofstream(program) << "#!/bin/sh\nprintf %s \"$0\" > \"$(dirname \"$0\")/started\"\n";
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const fs::path started = folder / "started";

  // Stands in for the running program; 30 s is far longer than the 600 ms during which nothing may
  // start.
  const pid_t waited_for = spawn({"/bin/sleep", "30"});
  ASSERT_GT(waited_for, 0);
  const Command command = relaunch_command(program, static_cast<std::uint32_t>(waited_for));
  std::vector<std::string> argv = {command.program};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  const pid_t shell = spawn(argv);
  ASSERT_GT(shell, 0);

  // The shell looks every 0.2 s; while the process runs, nothing starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  // 600 ms leave room for about three looks, so a shell that doesn't wait would have started the
  // script by now.
  EXPECT_FALSE(fs::exists(started)) << "started while the process still ran";
  ::kill(waited_for, SIGTERM);
  ::waitpid(waited_for, nullptr, 0);

  // The wait above reaps the ended child: until then its pid would still exist, and a look by pid
  // could find it. The limit keeps a relaunch that doesn't happen from hanging the test.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The started program runs in the background, so the shell itself ends and must report success.
  int status = 0;
  ::waitpid(shell, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(started)) << "the program never started";
  // The script may still be writing when the file appears.
  std::string written;
  // Reads the file afresh up to 100 times, 20 ms apart, so about 2 s are allowed for the write to
  // finish.
  for (int i = 0; i < 100 && written != program.native(); ++i) {
    std::ifstream in(started, std::ios::binary);
    written.assign(std::istreambuf_iterator<char>(in), {});
    if (written != program.native()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(written, program.native()) << "the program got its own path, byte for byte";
}

}  // namespace
}  // namespace corvelin::app::record::walk
