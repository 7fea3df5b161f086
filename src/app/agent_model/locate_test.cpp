#include "app/agent_model/locate.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScratchFolder;
using testing::write_script;

// A login shell that runs the command it is given (with a PATH of its start-up files) after greeting.
constexpr std::string_view kGreetingShell =
    "echo 'Welcome back!'\nPATH=/opt/from-profile/bin:/usr/bin:/bin; export PATH\nexec /bin/sh -c \"$2\"";

TEST(SearchPath, EachFolderOnceAtItsFirstPlace) {
  const fs::path home = "/home/u";
  const std::vector<fs::path> usual = locate::usual_folders(home);
  ASSERT_EQ(usual, (std::vector<fs::path>{"/home/u/.local/bin", "/home/u/.claude/local", "/opt/homebrew/bin",
                                          "/usr/local/bin", "/home/u/.npm-global/bin", "/home/u/.bun/bin",
                                          "/home/u/.volta/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}));
  // Builds an expected list: the given folders, then the usual ones not yet among them, in their
  // own order. With "/usr/bin" given first, the later "/usr/bin" of the usual list is left out.
  const auto with_usual = [&](std::vector<fs::path> first) {
    for (const fs::path& folder : usual)
      if (std::find(first.begin(), first.end(), folder) == first.end()) first.push_back(folder);
    return first;
  };
  // In the second row "/a::/b:/a:" gives /a and /b, and "/b:/c" adds just /c. "Path" counts when
  // there is no "PATH", and is ignored beside one. Paths compare part by part, so "/x//y" and
  // "/x/y" are one folder and the second is dropped.
  const struct {
    std::optional<std::string> shell;
    Environment environment;
    std::vector<fs::path> folders;
  } cases[] = {
      {std::nullopt, {}, usual},
      {"/a::/b:/a:", {{"PATH", "/b:/c"}}, with_usual({"/a", "/b", "/c"})},
      {"", {{"Path", "/w"}}, with_usual({"/w"})},
      {std::nullopt, {{"PATH", "/p"}, {"Path", "/w"}}, with_usual({"/p"})},
      {"/usr/bin:/x//y", {{"PATH", "/x/y:/usr/bin"}}, with_usual({"/usr/bin", "/x//y"})},
      {":::", {{"PATH", ""}}, usual},
  };
  for (const auto& c : cases)
    EXPECT_EQ(locate::search_path(c.shell, c.environment, home), c.folders) << c.shell.value_or("(no shell)");
  // The byte 0xFF can't occur in UTF-8, so it becomes U+FFFD, which is the three bytes EF BF BD.
  EXPECT_EQ(locate::join_path({"/a", "/b\xff", "/c"}), "/a:/b\xEF\xBF\xBD:/c");
}

// The folders ahead of "linked" each fail in their own way: one doesn't exist, one holds a link to
// nothing, one holds a file without an execute bit. The expected answer is the link's own path,
// not the file it points to, and "later" shows that the first match ends the search.
TEST(FindProgram, TakesTheFirstExecutableFollowingLinks) {
  ScratchFolder scratch;
  testing::write_file(scratch / "plain" / "claude", "not a program");
  write_script(scratch / "real" / "claude-2.1", "exit 0");
  fs::create_directories(scratch / "linked");
  fs::create_symlink(scratch / "real" / "claude-2.1", scratch / "linked" / "claude");
  write_script(scratch / "later" / "claude", "exit 0");
  fs::create_directories(scratch / "dangling");
  fs::create_symlink(scratch / "nowhere", scratch / "dangling" / "claude");

  EXPECT_EQ(locate::find_program(
                {scratch / "missing", scratch / "dangling", scratch / "plain", scratch / "linked", scratch / "later"},
                "claude"),
            scratch / "linked" / "claude");
  EXPECT_EQ(locate::find_program({scratch / "plain"}, "claude"), std::nullopt);
  EXPECT_FALSE(locate::is_program(scratch / "real"));  // a folder, though it has execute bits
  EXPECT_TRUE(locate::is_program(scratch / "linked" / "claude"));
}

TEST(FindProgram, ResolvesTheLauncherScriptToTheRealProgramBesideIt) {
  ScratchFolder scratch;
  const fs::path real = scratch / "npm" / "node_modules" / "@anthropic-ai" / "claude-code" / "bin" / "claude.exe";
  write_script(real, "exit 0");
  // The spellings "claude.CMD" and "Claude.bat" pin that a launcher is recognised whatever its
  // letter case. The codex launcher stands beside the same real program and must still give none,
  // so the name counts as well as the extension.
  write_script(scratch / "npm" / "claude.CMD", "exit 0");
  write_script(scratch / "npm" / "Claude.bat", "exit 0");
  write_script(scratch / "npm" / "codex.cmd", "exit 0");
  write_script(scratch / "bare" / "claude.cmd", "exit 0");

  EXPECT_EQ(locate::real_exe_behind_shim(scratch / "npm" / "claude.CMD"), real);
  EXPECT_EQ(locate::real_exe_behind_shim(scratch / "npm" / "Claude.bat"), real);
  EXPECT_EQ(locate::real_exe_behind_shim(scratch / "npm" / "codex.cmd"), std::nullopt);
  EXPECT_EQ(locate::real_exe_behind_shim(scratch / "bare" / "claude.cmd"), std::nullopt);
  EXPECT_EQ(locate::real_exe_behind_shim(real), std::nullopt);
  EXPECT_EQ(locate::find_program({scratch / "npm"}, "claude.CMD"), real);
  // With no real program beside it, the launcher itself is the answer, so such an install is still
  // found.
  EXPECT_EQ(locate::find_program({scratch / "bare"}, "claude.cmd"), scratch / "bare" / "claude.cmd");
}

TEST(LoginShell, GivesThePathBetweenTheMarkersOrNothing) {
  ScratchFolder scratch;
  const struct {
    std::string name, body;
    std::optional<std::string> path;
  } cases[] = {
      {"greets", std::string(kGreetingShell), "/opt/from-profile/bin:/usr/bin:/bin"},
      {"plain", "exec /bin/sh -c \"$2\"", "/snapshot/bin:/usr/bin:/bin"},  // the shell gets the snapshot
      {"noisy", "head -c 3000000 /dev/zero | tr '\\0' 'n'\necho noise >&2\nexec /bin/sh -c \"$2\"",
       "/snapshot/bin:/usr/bin:/bin"},
      {"one marker", "printf __CORVELIN_PATH__; echo /x/bin", std::nullopt},
      {"nothing between", "printf '__CORVELIN_PATH__  \\n__CORVELIN_PATH__'", std::nullopt},
      {"no marker", "echo /x/bin", std::nullopt},
      {"fails", "exit 3", std::nullopt},
  };
  for (const auto& c : cases) {
    const fs::path shell = write_script(scratch / c.name, c.body);
    const Environment snapshot{{"SHELL", shell.string()}, {"PATH", "/snapshot/bin:/usr/bin:/bin"}};
    EXPECT_EQ(locate::login_shell_path(snapshot, 10s), c.path) << c.name;
  }
  // A shell that can't be started gives none, like one that fails.
  EXPECT_EQ(locate::login_shell_path({{"SHELL", (scratch / "missing").string()}}, 10s), std::nullopt);
}

TEST(LoginShell, AShellThatNeverEndsIsKilledWithItsGroupAtTheLimit) {
  ScratchFolder scratch;
  // The script writes down the process id of its background sleep, not its own, so the last check
  // shows that the kill reached the whole group and not just the shell.
  const fs::path pid = scratch / "pid";
  const fs::path shell =
      write_script(scratch / "hangs", "sleep 60 &\necho $! > '" + pid.string() + "'\nexec /bin/sh -c \"$2\"; sleep 60");
  const auto start = std::chrono::steady_clock::now();
  // The background job holds the output open, so the shell's answer never ends.
  EXPECT_EQ(locate::login_shell_path({{"SHELL", shell.string()}, {"PATH", "/usr/bin:/bin"}}, 300ms), std::nullopt);
  // The bound is wide enough for a slow machine, yet far below the 60 seconds of the sleep, so
  // waiting for the job to end would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(testing::ended(testing::read_pid(pid)));
}

class FinderSearch : public ::testing::Test {
 protected:
  // A snapshot whose login shell is the greeting stand-in and whose PATH holds the scratch folders a and b.
  Environment snapshot(Environment more = {}) const {
    // Inserting leaves a key that is already present alone, so a SHELL or PATH passed in `more`
    // wins over these defaults. The hanging shell test relies on this.
    more.insert({"SHELL", (scratch_ / "shell").string()});
    more.insert({"PATH", (scratch_ / "a").string() + ":" + (scratch_ / "b").string()});
    return more;
  }
  void SetUp() override {
    // Each run appends "ran" and a newline, four bytes, before the greeting part replaces the
    // process with exec; shell_runs divides the file's size by four to count the runs.
    write_script(scratch_ / "shell", std::string("echo ran >> '") + (scratch_ / "shell-runs").string() + "'\n" +
                                         std::string(kGreetingShell));
  }
  int shell_runs() const {
    // Until the shell has run there is no file; the error code keeps file_size from throwing, and
    // the count is then 0.
    std::error_code missing;
    const auto size = fs::file_size(scratch_ / "shell-runs", missing);
    return missing ? 0 : static_cast<int>(size / 4);
  }

  ScratchFolder scratch_;
};

TEST_F(FinderSearch, ReusesAFoundProgramUntilItIsGone) {
  write_script(scratch_ / "a" / "claude", "exit 0");
  const Finder finder("/home/nobody", "claude", "CORVELIN_CLAUDE", snapshot());
  // Before the first locate there is no result, so run_path has just the snapshot's PATH to give.
  EXPECT_EQ(finder.found(), std::nullopt);
  EXPECT_EQ(finder.run_path(), snapshot().at("PATH"));

  const std::optional<Found> found = finder.locate();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->program, (scratch_ / "a" / "claude").string());
  // The order is the shell's folders, the snapshot's, then the usual ones. "/usr/bin" and "/bin"
  // are absent from the last part because the shell's PATH has already named them.
  const std::string expected_path = "/opt/from-profile/bin:/usr/bin:/bin:" + snapshot().at("PATH") +
                                    ":/home/nobody/.local/bin:/home/nobody/.claude/local:/opt/homebrew/bin:"
                                    "/usr/local/bin:/home/nobody/.npm-global/bin:/home/nobody/.bun/bin:"
                                    "/home/nobody/.volta/bin:/usr/sbin:/sbin";
  EXPECT_EQ(found->path, expected_path);
  EXPECT_EQ(finder.run_path(), expected_path);
  EXPECT_EQ(finder.locate(), found);
  EXPECT_EQ(shell_runs(), 1);  // the second answer came from the cache

  // Removing the cached file must force a new search. It finds the copy in b, and the count of 2
  // shows that the shell was asked again.
  fs::remove(scratch_ / "a" / "claude");
  write_script(scratch_ / "b" / "claude", "exit 0");
  const std::optional<Found> again = finder.locate();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->program, (scratch_ / "b" / "claude").string());
  EXPECT_EQ(shell_runs(), 2);

  fs::remove(scratch_ / "b" / "claude");
  EXPECT_EQ(finder.locate(), std::nullopt);
  EXPECT_EQ(finder.found(), std::nullopt);  // a failed search empties the cache
  EXPECT_EQ(finder.run_path(), snapshot().at("PATH"));
}

// A variable that is set but names no regular file ends the lookup with none; there is no fall
// back to the claude in folder a. An empty value counts as unset. Unlike a searched program, the
// named file needs no execute bit.
TEST_F(FinderSearch, TheVariableWinsOverTheSearch) {
  write_script(scratch_ / "a" / "claude", "exit 0");
  testing::write_file(scratch_ / "chosen" / "my-claude", "a regular file is enough");
  const struct {
    std::string value;
    std::optional<std::string> program;
  } cases[] = {
      {(scratch_ / "missing").string(), std::nullopt},  // not installed, though claude is on the PATH
      {(scratch_ / "chosen").string(), std::nullopt},   // a folder
      {(scratch_ / "chosen" / "my-claude").string(), (scratch_ / "chosen" / "my-claude").string()},
      {"", (scratch_ / "a" / "claude").string()},
  };
  for (const auto& c : cases) {
    const Finder finder("/", "claude", "CORVELIN_CLAUDE", snapshot({{"CORVELIN_CLAUDE", c.value}}));
    const std::optional<Found> found = finder.locate();
    EXPECT_EQ(found ? std::optional(found->program) : std::nullopt, c.program) << c.value;
  }
}

TEST_F(FinderSearch, ReadsItsSnapshotNeverTheLiveEnvironment) {
  write_script(scratch_ / "a" / "claude", "exit 0");
  // The finder is made before the live variable is set. If locate read the live environment, the
  // missing file named there would turn the result into none.
  const Finder finder("/", "claude", "CORVELIN_CLAUDE", snapshot());
  ::setenv("CORVELIN_CLAUDE", (scratch_ / "missing").c_str(), 1);
  const std::optional<Found> found = finder.locate();
  ::unsetenv("CORVELIN_CLAUDE");
  // The live variable is already removed here, because a failing ASSERT leaves the test at once
  // and would otherwise keep it set for later tests in the process.
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->program, (scratch_ / "a" / "claude").string());
}

TEST_F(FinderSearch, AHangingShellOnlyShortensTheSearch) {
  write_script(scratch_ / "hangs", "exec /bin/sleep 60");
  write_script(scratch_ / "b" / "claude", "exit 0");
  const Finder finder("/", "claude", "CORVELIN_CLAUDE", snapshot({{"SHELL", (scratch_ / "hangs").string()}}), 300ms);
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Found> found = finder.locate();
  // The lower bound shows that the shell was really waited for, up to the 300 ms limit, before the
  // search went on without its PATH.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->program, (scratch_ / "b" / "claude").string());
  // With no answer from the shell the path starts with the snapshot's folders, and the home "/"
  // makes the first usual folder "/.local/bin".
  EXPECT_TRUE(found->path.starts_with(snapshot().at("PATH") + ":/.local/bin:")) << found->path;
}

TEST(ToolServer, FoundBesideTheExecutableOrNamedOutright) {
  ScratchFolder scratch;
  const fs::path executable = scratch / "app" / "bin" / "corvelin-app";
  write_script(executable, "exit 0");
  const auto cli = [&](const Environment& environment) { return locate::corvelin_cli(environment, executable); };

  EXPECT_EQ(cli({{"CORVELIN_CLI", "/not/checked"}}), "/not/checked");
  EXPECT_EQ(cli({{"CORVELIN_CLI", ""}}), std::nullopt);
  write_script(scratch / "app" / "bin" / "corvelin", "exit 0");
  EXPECT_EQ(cli({}), (scratch / "app" / "bin" / "corvelin").string());
  write_script(scratch / "app" / "Helpers" / "corvelin", "exit 0");
  EXPECT_EQ(cli({}), (scratch / "app" / "Helpers" / "corvelin").string());
  // A file without an execute bit is passed over, although its name and folder both come first in
  // the order.
  testing::write_file(scratch / "app" / "Helpers" / "nimbrello", "no execute bit");
  EXPECT_EQ(cli({}), (scratch / "app" / "Helpers" / "corvelin").string());
  // The name outranks the folder: nimbrello in the executable's own folder wins over corvelin in
  // Helpers.
  write_script(scratch / "app" / "bin" / "nimbrello", "exit 0");
  EXPECT_EQ(cli({{"CORVELIN_CLI", ""}}), (scratch / "app" / "bin" / "nimbrello").string());
  EXPECT_EQ(locate::corvelin_cli({}, std::nullopt), std::nullopt);
  // A bare file name has no folder part to look beside, and gives none just as an unknown
  // executable does.
  EXPECT_EQ(locate::corvelin_cli({}, fs::path("corvelin-app")), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::agent
