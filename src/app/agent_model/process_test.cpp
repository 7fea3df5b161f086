/*
 * Runs real shells, pipes and scripts through the process helpers and checks what comes back.
 * Short commands go to /bin/sh and their whole result is compared, while work done by another
 * thread or by a process nobody waits for is watched by polling the kept text or a file. The
 * sign-in tests put small scripts in a scratch folder in place of the agent and the terminal, so a
 * whole sign-in runs without a window.
 */
#include "app/agent_model/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_model/testing/scratch.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::agent::process {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using agent::testing::ScratchFolder;
using agent::testing::write_script;

Command sh(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, std::nullopt, std::nullopt}; }

// A file that can't be opened reads as empty, so the polling below can start before the writer has
// created it.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's text once it holds a whole line, waiting a while for a process that writes it.
std::string written_line(const fs::path& path) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    const std::string text = file_text(path);
    // The shell's redirection creates the file empty before anything is written, so its existence
    // proves nothing; the closing line feed shows that the line is complete.
    if (text.ends_with('\n')) return text;
    std::this_thread::sleep_for(10ms);
  }
  // After about five seconds the text is given as it stands, so the caller's comparison fails and
  // shows it instead of hanging.
  return file_text(path);
}

// The kept text once it ends with `last`, waiting a while for the keeper thread.
std::string kept_once(const KeptErrors& kept, std::string_view last) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::string text = kept.text();
    if (text.ends_with(last)) return text;
    std::this_thread::sleep_for(10ms);
  }
  return kept.text();
}

TEST(Ask, GivesBothOutputsAndTheExitStatus) {
  ScratchFolder scratch;
  Command command = sh("printf \"$GREETING from $(pwd)\"; printf 'oops' >&2; exit 4");
  command.environment = Environment{{"GREETING", "hello"}, {"PATH", "/usr/bin:/bin"}};
  command.folder = scratch.path();
  // The child's environment has no PWD, so its shell works out the folder itself and prints it
  // with links resolved; the expected path must be resolved too.
  const std::string here = fs::canonical(scratch.path()).string();
  // The byte \377 can't occur in UTF-8, so that output is dropped whole, "ok" included, while the
  // error text and status stay. A shell that kills itself has no exit status, but what it wrote
  // before is kept. A program that can't start gives no result at all.
  const struct {
    Command command;
    std::optional<CommandResult> result;
  } cases[] = {
      {sh("exit 1"), CommandResult{"", "", 1}},
      {command, CommandResult{"hello from " + here, "oops", 4}},
      {sh("printf '\\377ok'; printf 'fine' >&2"), CommandResult{"", "fine", 0}},  // not UTF-8: empty
      {sh("printf 'gone'; kill -9 $$"), CommandResult{"gone", "", std::nullopt}},
      {Command{scratch / "missing", {}, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(c.command, 10s), c.result) << c.command.arguments.back();
}

TEST(Ask, ReadsBothStreamsWhileTheyFlood) {
  // Each stream carries far more than a pipe holds, so reading one to its end before the other
  // would leave the child stuck on the full one. The 3,000,000 bytes are still under kMostOutput
  // (16,777,216), so none are dropped.
  const auto result = ask(sh("head -c 3000000 /dev/zero >&2 & head -c 3000000 /dev/zero; wait"), 30s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->output.size(), 3'000'000u);
  EXPECT_EQ(result->error.size(), 3'000'000u);
  EXPECT_EQ(result->code, 0);
}

TEST(Ask, AHangIsKilledWithWhatItStartedAtTheLimit) {
  ScratchFolder scratch;
  const fs::path pid = scratch / "pid";
  // In the first case the sleeps hold the outputs open, so time runs out while reading. In the
  // second the outputs close at once, and the limit must be caught while waiting for the exit.
  // Both write the background sleep's process id to the file.
  const struct {
    std::string name, script;
  } cases[] = {
      {"writing", "sleep 60 & echo $! > '" + pid.string() + "'; exec sleep 60"},
      {"outputs closed", "exec >/dev/null 2>&1; sleep 60 & echo $! > '" + pid.string() + "'; exec sleep 60"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(sh(c.script), 300ms), std::nullopt) << c.name;
    // Five seconds is far below the sleeps' sixty, so ask can't have simply waited for them to
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
    EXPECT_TRUE(agent::testing::ended(agent::testing::read_pid(pid))) << c.name << ": the grandchild lives on";
    // Without this the second case could read the first one's process id and pass on a process
    // already dead.
    fs::remove(pid);
  }
}

// A deadline part way through a millisecond: reading must not give up while a fraction of it is left.
TEST(ReadUntil, TimesOutOnlyOnceTheDeadlineHasPassed) {
  // Nothing is written and the write end stays open, so the stream neither gives data nor ends,
  // and the deadline is the one way out.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const FileDescriptor reader(ends[0]), writer(ends[1]);
  // A wait cut down to whole milliseconds would turn 2,900 us into 2 ms and return 900 us early.
  for (const auto ahead : {1500us, 2900us, 10100us}) {
    const auto deadline = std::chrono::steady_clock::now() + ahead;
    EXPECT_FALSE(read_until({&ends[0], 1}, deadline, [](std::size_t, std::string_view) {}));
    EXPECT_GE(std::chrono::steady_clock::now(), deadline) << ahead.count() << " us ahead";
  }
}

TEST(KeptErrors, KeepsTheLastTwoThousandBytes) {
  // Fifty lines of a hundred bytes each.
  auto child = av::ChildProcess::spawn(
      "/bin/sh", {"-c", "i=0; while [ $i -lt 50 ]; do printf '%099d\\n' $i >&2; i=$((i+1)); done"},
      av::ChildStreams{.input = false});
  ASSERT_TRUE(child.has_value()) << child.error();
  auto kept = std::make_shared<KeptErrors>();
  keep_stderr(std::move(child->error()), kept);
  // The child's exit shows only that its lines are in the pipe; the keeper may still be reading
  // them, so the check below polls.
  ASSERT_TRUE(child->wait().has_value());
  // Of the 5,000 bytes written the last 2,000 stay, which is exactly twenty lines, numbers 30 to
  // 49.
  std::string last_twenty;
  for (int i = 30; i < 50; ++i) last_twenty += fmt::format("{:099d}\n", i);
  // Bytes 1,900 to 1,999 are the final line, whose arrival means that the keeper has taken in
  // everything.
  EXPECT_EQ(kept_once(*kept, last_twenty.substr(1900)), last_twenty);
}

TEST(KeptErrors, CutsAtACharacterAndReplacesBadBytes) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FileDescriptor write_end(ends[1]);
  auto kept = std::make_shared<KeptErrors>();
  keep_stderr(FileDescriptor(ends[0]), kept);
  std::string euros;
  for (int i = 0; i < 1000; ++i) euros += "\xE2\x82\xAC";  // 3,000 bytes of "€"
  ASSERT_TRUE(write_all(write_end.get(), euros + "\n").has_value());
  // 3,001 bytes: the cut at byte 1,001 falls inside a character and moves on to the next.
  std::string text = kept_once(*kept, "\xE2\x82\xAC\n");
  // Characters start at multiples of three, so the cut moves from 1,001 to 1,002 and leaves 3,001
  // - 1,002 = 1,999 bytes.
  EXPECT_EQ(text.size(), 1999u);
  EXPECT_EQ(text.substr(0, 3), "\xE2\x82\xAC");

  ASSERT_TRUE(write_all(write_end.get(), "bad \xff byte\nstill read\nno line feed").has_value());
  // The last piece has no line feed, so the end of the stream is what completes it; the close must
  // come before the wait. The kept text still gains a line feed there.
  write_end.close();
  text = kept_once(*kept, "no line feed\n");
  EXPECT_TRUE(text.ends_with("bad \xEF\xBF\xBD byte\nstill read\nno line feed\n")) << text.substr(text.size() - 40);
}

TEST(SignIn, TheScriptQuotesTheProgramAsOneWord) {
  // A single quote can't stand inside single quotes, so it is written as '\'': close, an escaped
  // quote, open again. The arguments are left unquoted so that the shell splits them into words.
  EXPECT_EQ(sign_in_script("/opt/it's here/claude", "auth login"),
            "#!/bin/sh\nexec '/opt/it'\\''s here/claude' auth login\n");
  EXPECT_EQ(sign_in_script("/usr/bin/codex", "login"), "#!/bin/sh\nexec '/usr/bin/codex' login\n");
}

// Gives each test a scratch folder with both scripts. The agent's path has a space and an
// apostrophe, so every sign-in that runs also exercises the quoting.
class SignInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The agent stand-in records its arguments; the terminal stand-in runs the script it is given after "-e".
    program_ = write_script(scratch_ / "it's here" / "claude",
                            "printf '%s\\n' \"$*\" > '" + (scratch_ / "signed-in").string() + "'");
    // Without "-e" as its first argument this script exits before running anything, and the test
    // then finds no recorded sign-in.
    terminal_ = {write_script(scratch_ / "bin" / "terminal", "[ \"$1\" = -e ] || exit 9\nexec \"$2\""), {"-e"}};
  }
  // Not created in SetUp, so the first call has to make it with its missing parents.
  fs::path folder() const { return scratch_ / "project" / ".state" / "agent"; }

  ScratchFolder scratch_;
  fs::path program_;
  Terminal terminal_;
};

TEST_F(SignInTerminal, RunsTheProgramsSignInInTheTerminal) {
  ASSERT_TRUE(open_terminal_on(program_, folder(), "auth login", {terminal_}).has_value());
  // The terminal is not waited for, so the record has to be polled. It appears only if the
  // terminal ran the script and the script ran the program.
  EXPECT_EQ(written_line(scratch_ / "signed-in"), "auth login\n");
  const fs::path script = folder() / "sign-in.command";
  EXPECT_EQ(file_text(script), sign_in_script(program_, "auth login"));
  EXPECT_EQ(fs::status(script).permissions(), fs::perms(0755));

  // The next sign-in writes the script again; a terminal that can't start gives way to the next one.
  fs::remove(scratch_ / "signed-in");
  const Terminal missing{scratch_ / "bin" / "no-such-terminal", {"-e"}};
  ASSERT_TRUE(open_terminal_on(program_, folder(), "login", {missing, terminal_}).has_value());
  // The old record was removed first; otherwise the poll would return the earlier "auth login"
  // line at once.
  EXPECT_EQ(written_line(scratch_ / "signed-in"), "login\n");
  EXPECT_EQ(file_text(script), sign_in_script(program_, "login"));
}

TEST_F(SignInTerminal, SaysWhyItCouldNotOpenOne) {
  const auto none = open_terminal_on(program_, folder(), "auth login", {});
  ASSERT_FALSE(none.has_value());
  // The message names the program by its file name, not by its full path.
  EXPECT_EQ(none.error(), "No terminal program was found: run claude auth login in a terminal.");

  const Terminal missing{scratch_ / "bin" / "no-such-terminal", {"-e"}};
  const auto refused = open_terminal_on(program_, folder(), "auth login", {missing});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "No such file or directory");

  // A link put where the script goes is not written through.
  agent::testing::write_file(scratch_ / "elsewhere", "keep");
  fs::remove(folder() / "sign-in.command");
  // The folder exists from the earlier calls, and the script's name had to be freed for the link.
  fs::create_symlink(scratch_ / "elsewhere", folder() / "sign-in.command");
  // This terminal works, so the refusal can come only from the link in the script's place.
  EXPECT_FALSE(open_terminal_on(program_, folder(), "auth login", {terminal_}).has_value());
  EXPECT_EQ(file_text(scratch_ / "elsewhere"), "keep");

  // A plain file stands where a parent folder is needed, so the folder can't be made.
  agent::testing::write_file(scratch_ / "file", "");
  EXPECT_FALSE(open_terminal_on(program_, scratch_ / "file" / "agent", "auth login", {terminal_}).has_value());
}

TEST(SignIn, TerminalsFromThePathAndTheTerminalVariable) {
  ScratchFolder scratch;
  const fs::path emulator = write_script(scratch / "bin" / "x-terminal-emulator", "exit 0");
  const fs::path chosen = write_script(scratch / "chosen" / "kitty", "exit 0");
  const Environment environment{{"PATH", (scratch / "bin").string()}, {"TERMINAL", chosen.string()}};
  const std::vector<Terminal> found = terminals(environment);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].program, emulator);
  EXPECT_EQ(found[1].program, chosen);
  EXPECT_EQ(found[1].arguments, (std::vector<std::string>{"-e"}));

  // Here TERMINAL is a bare name, looked up through PATH. The usual folders are searched as well
  // and may hold an emulator of the machine's own, so just the last entry is checked.
  const std::vector<Terminal> named = terminals({{"PATH", (scratch / "chosen").string()}, {"TERMINAL", "kitty"}});
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(named.back().program, chosen);
  for (const Terminal& terminal : terminals({{"PATH", (scratch / "bin").string()}, {"TERMINAL", "no-such-one"}}))
    EXPECT_NE(terminal.program.filename(), "no-such-one");
}

}  // namespace
}  // namespace corvelin::app::agent::process
