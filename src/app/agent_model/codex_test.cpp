#include "app/agent_model/codex.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/codex_stand_in.h"
#include "app/agent_model/testing/json_text.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent::codex_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace codex;
using E = DriverEvent;
using testing::CodexStandIn;
using testing::json_value;
using testing::lines;
using testing::read_text;
using testing::ScratchFolder;

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none, so a
// file with nothing in it counts as zero lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(CodexSignIn, ReadsTheExactWordsWithTheExitCode) {
  using Answer = std::optional<std::pair<bool, std::string>>;
  // An empty answer means the output settles nothing, which differs from a definite false. The
  // match is case-sensitive, and a method that isn't recognised still counts as signed in: "Logged
  // in using chatgpt" gives true with an empty method, while "logged in using chatgpt" gives no
  // answer.
  const struct {
    std::optional<std::int32_t> code;
    const char* text;
    Answer answer;
  } cases[] = {
      {std::nullopt, "Logged in using ChatGPT", std::nullopt},
      {1, "Not logged in", std::pair<bool, std::string>{false, ""}},
      {2, "error: no config", std::nullopt},
      {0, "Not signed in", std::nullopt},
      {0, "\nLogged in using ChatGPT", std::pair<bool, std::string>{true, "chatgpt"}},
      {0, "Logged in using an API key - sk-****", std::pair<bool, std::string>{true, "api_key"}},
      {0, "Logged in using ChatGPT and an API key", std::pair<bool, std::string>{true, "chatgpt"}},
      {0, "Logged in", std::pair<bool, std::string>{true, ""}},
      {0, "logged in using chatgpt", std::nullopt},
      {0, "Logged in using chatgpt", std::pair<bool, std::string>{true, ""}},
  };
  // The exit code and the words must agree: "Not logged in" counts with code 1, and "Logged in"
  // with code 0. A missing code gives no answer even when the words are right.
  for (const auto& c : cases) EXPECT_EQ(sign_in_of(c.code, c.text), c.answer) << c.text;
}

TEST(CodexErrors, DropsEscapeSequencesWithoutSplittingCharacters) {
  // One literal is split after \x1b because a hex escape takes in every hex digit that follows, so
  // an unbroken "\x1b7b" would be read as a single number. An escape before é removes both of its
  // UTF-8 bytes, and a sequence that never reaches its final letter swallows the rest of the text.
  const struct {
    std::string text;
    std::string plain;
  } cases[] = {
      {"\x1b[31mfailed\x1b[0m\n", "failed\n"},
      {"\x1b[1;38;5;208mwarm\x1b[m up", "warm up"},
      {"a\x1b"
       "7b",
       "ab"},
      {"a\x1b\u00e9b", "ab"},
      {"caf\u00e9 \x1b[", "caf\u00e9 "},
      {"\x1b[12;3 \u00e9 +", ""},
      {"end\x1b", "end"},
      {"\u00e9\x1b[2K\u00e8", "\u00e9\u00e8"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_errors(c.text), c.plain) << c.text;
}

TEST(CodexSetup, HandsOnEngineVariablesAndTheEffortWhenSet) {
  // The near misses pin the prefix rule: the name must begin with CORVELIN_ or SV_ENGINE_, in
  // capitals and with the underscore. An empty value doesn't keep a name out, and the names come
  // back sorted.
  const Environment snapshot{
      {"CORVELIN", "no"},    {"CORVELIN_LOG", "info"}, {"SV_ENGINE", "no"},           {"SV_ENGINE_PORT", "1"},
      {"XCORVELIN_A", "no"}, {"corvelin_x", "no"},     {"CORVELIN_AGENT_EFFORT", ""}, {"PATH", "/bin"}};
  EXPECT_EQ(engine_variables(snapshot),
            (std::vector<std::string>{"CORVELIN_AGENT_EFFORT", "CORVELIN_LOG", "SV_ENGINE_PORT"}));
  const StartOptions options{"/bin/codex", "/home/a/Talk", "/s/agent", "/opt/nimbrello", "th0", "gpt-5"};
  // The effort is present but empty in this snapshot, which counts as not set, so the setup's last
  // field is nullopt although the variable's name is still handed on.
  ThreadSetup setup = thread_setup(options, snapshot);
  EXPECT_EQ(setup, (ThreadSetup{"/home/a/Talk", "/opt/nimbrello", claude::system_note("/home/a/Talk"),
                                engine_variables(snapshot), "th0", "gpt-5", std::nullopt}));
  Environment effort = snapshot;
  effort["CORVELIN_AGENT_EFFORT"] = "high";
  // Only the value differs from the snapshot above, so this shows that the effort follows the
  // value and not the mere presence of the name.
  EXPECT_EQ(thread_setup(options, effort).effort, "high");
}

// A stand-in's folder and a driver whose snapshot finds it through CORVELIN_CODEX, with session variables that
// must not reach it, and a clock the test steps.
class CodexDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This shell ignores its first argument and runs the second as a command in /bin/sh, so the
    // results don't hang on the shell of whoever runs the tests.
    testing::write_script(scratch_ / "shell", "exec /bin/sh -c \"$2\"");
    fs::create_directories(project());
  }

  std::shared_ptr<CodexDriver> driver(const CodexStandIn& stand_in, std::chrono::milliseconds check_limit = 10'000ms) {
    const fs::path program = stand_in.write(scratch_.path());
    Environment environment{{"HOME", (scratch_ / "home").string()},
                            {"SHELL", (scratch_ / "shell").string()},
                            {"PATH", "/usr/bin:/bin"},
                            {"CORVELIN_CODEX", program.string()},
                            {"CLAUDECODE", "1"},
                            {"CODEX_THREAD_ID", "t"},
                            {"SV_ENGINE_TOKEN", "x"},
                            {"KEEP", "kept"}};
    CodexDriver::Options options;
    options.check_limit = check_limit;
    // The lambda holds its own shared pointer to the offset, so a later step() is seen by a driver
    // that already exists. The time is a fixed hour plus the offset: after step(10s) it reads one
    // hour and ten seconds.
    options.clock = [offset = offset_] { return std::chrono::steady_clock::time_point{} + 1h + offset->load() * 1ms; };
    return std::make_shared<CodexDriver>((scratch_ / "home").string(), std::move(environment), std::move(options));
  }

  // The folder lies below a project of which only the top level exists, so starting a run has to
  // create the rest. The two empty fields at the end ask for a new thread and name no model.
  StartOptions options() const {
    return {(scratch_ / "codex").string(),
            project().string(),
            (project() / "engine/.state/agent").string(),
            "/opt/nimbrello",
            std::nullopt,
            std::nullopt};
  }

  // A refusal is recorded as a failure but doesn't end the test, and null comes back, so callers
  // check the pointer with ASSERT_TRUE before using it.
  std::unique_ptr<agent::Run> start(const CodexDriver& driver) {
    auto run = driver.start(options(), nullptr);
    EXPECT_TRUE(run.has_value()) << (run ? "" : run.error());
    return run ? std::move(*run) : nullptr;
  }

  // Polls until an event passes the test or ten seconds have gone; everything polled meanwhile.
  static std::vector<E> poll_until(agent::Run& run, const std::function<bool(const E&)>& done) {
    std::vector<E> seen;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (E& event : run.poll()) {
        seen.push_back(std::move(event));
        if (done(seen.back())) return seen;
      }
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "no such event came";
    return seen;
  }
  template <class T>
  static std::vector<E> poll_for(agent::Run& run) {
    // Matches on the kind of event alone. The match is the last element, which is why the tests
    // look at back().
    return poll_until(run, [](const E& e) { return std::holds_alternative<T>(e.value); });
  }

  // The stand-in's input lines, waiting up to ten seconds for there to be at least `count`.
  std::vector<std::string> input(std::size_t count) const {
    // Uses the real clock, since the stepped one would never reach a deadline by itself.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<std::string> got;
    while (std::chrono::steady_clock::now() < deadline) {
      got = split_lines(read_text(scratch_ / "input"));
      // Returns as soon as enough lines are there, so the result can be longer than the count
      // asked for.
      if (got.size() >= count) return got;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "the stand-in read " << got.size() << " lines, not " << count;
    return got;
  }

  // Moves only the driver's clock and wakes nothing, so the tests call poll() afterwards to have
  // the new time acted on.
  void step(std::chrono::milliseconds by) { offset_->fetch_add(by.count()); }
  fs::path project() const { return scratch_ / "My Talk"; }
  pid_t child() const { return testing::read_pid(scratch_ / "pid"); }

  ScratchFolder scratch_;
  // Shared with the clock of each driver made here, and atomic so that it can be read from another
  // thread while the test changes it.
  std::shared_ptr<std::atomic<long long>> offset_ = std::make_shared<std::atomic<long long>>(0);
};

TEST_F(CodexDriverTest, ChecksTheSignInFromEitherStreamAndTheExitCode) {
  const struct {
    const char* name;
    std::string status;
    // The program path isn't known when the table is built, so it stays empty here and the loop
    // fills it in.
    std::variant<Readiness::NotSignedIn, Readiness::SignedIn> readiness;
  } cases[] = {
      {"ChatGPT on the error output", "echo 'Logged in using ChatGPT' >&2", Readiness::SignedIn{"", "chatgpt"}},
      {"an API key", "echo 'Logged in using an API key - sk-***'", Readiness::SignedIn{"", "api_key"}},
      {"signed out", "echo 'Not logged in'\nexit 1", Readiness::NotSignedIn{""}},
      {"killed by a signal", "echo 'Not logged in'\nkill -9 $$", Readiness::SignedIn{"", ""}},
      {"a hang", "sleep 30", Readiness::SignedIn{"", ""}},
  };
  for (const auto& c : cases) {
    CodexStandIn stand_in;
    stand_in.status = c.status;
    // All cases share one folder, so the previous case's file is removed to prove that this check
    // ran the program itself.
    fs::remove(scratch_ / "status-argv");
    // The 500 ms limit cuts the hanging case short. That case and the killed one yield no usable
    // exit code, and both are reported as signed in with no method instead of as signed out.
    const Readiness readiness = driver(stand_in, 500ms)->check();
    const std::string program = (scratch_ / "codex").string();
    Readiness expected;
    if (std::holds_alternative<Readiness::NotSignedIn>(c.readiness)) expected = {Readiness::NotSignedIn{program}};
    if (const auto* in = std::get_if<Readiness::SignedIn>(&c.readiness))
      expected = {Readiness::SignedIn{program, in->method}};
    EXPECT_EQ(readiness, expected) << c.name;
    EXPECT_EQ(read_text(scratch_ / "status-argv"), "login\nstatus\n") << c.name;
    for (const std::string& line : split_lines(read_text(scratch_ / "status-env")))
      EXPECT_FALSE(line.starts_with("CLAUDECODE=") || line.starts_with("CODEX_THREAD_ID=")) << c.name << line;
  }
  // The variable names a file that doesn't exist, which gives NotInstalled.
  Environment missing{{"SHELL", (scratch_ / "shell").string()},
                      {"PATH", "/usr/bin:/bin"},
                      {"CORVELIN_CODEX", (scratch_ / "gone").string()}};
  EXPECT_EQ(CodexDriver((scratch_ / "home").string(), missing, {}).check(), Readiness{Readiness::NotInstalled{}});
}

TEST_F(CodexDriverTest, AFullTurnWithACommandApprovalAnsweredThroughTheRun) {
  CodexStandIn stand_in;
  // The four lines before this one are initialize, initialized, config/read and the thread
  // request. The initialized notification carries no id, so the fifth line is request 4, and the
  // reply must use that number.
  stand_in.replies[5] = lines({
      R"({"id":4,"result":{"turn":{"id":"t1"}}})",
      R"({"method":"turn/started","params":{"threadId":"th1","turn":{"id":"t1"}}})",
      R"({"method":"item/started","params":{"threadId":"th1","item":{"type":"commandExecution","id":"c1","command":"ls"}}})",
      R"({"id":"approve-1","method":"item/commandExecution/requestApproval","params":{"threadId":"th1","itemId":"c1"}})",
  });
  // Runs once the approval's answer arrives as the sixth line, so the turn can't end before the
  // test has answered.
  stand_in.replies[6] = lines({
      R"({"method":"item/completed","params":{"item":{"type":"commandExecution","id":"c1","status":"completed","exitCode":0,"aggregatedOutput":"a b"}}})",
      R"({"method":"item/completed","params":{"item":{"type":"agentMessage","text":"Two files."}}})",
      R"({"method":"turn/completed","params":{"threadId":"th1","turn":{"id":"t1","status":"completed"}}})",
  });
  const auto codex = driver(stand_in);
  auto run = start(*codex);
  ASSERT_TRUE(run);
  std::vector<E> events = poll_for<E::Started>(*run);
  EXPECT_EQ(events.back(), (E{E::Started{{}, {{"nimbrello", "connected"}}, {}, "th1", "stand-in"}}));
  ASSERT_TRUE(run->send("What's here?").has_value());
  events = poll_for<Prompt>(*run);
  // The prompt is numbered 0 by the run, while the protocol's own id for it is "approve-1". The
  // answer below is given by number and must go out under that id.
  EXPECT_EQ(events.back(), (E{Prompt{"Bash", "c1", json_value(R"({"command":"ls"})"), 0}}));
  run->answer(0, {PromptAnswer::Allow{}});
  events = poll_for<TurnEnd>(*run);
  EXPECT_EQ(events.back(), (E{TurnEnd{std::nullopt, "th1", std::nullopt, false, false, false}}));
  EXPECT_NE(std::find(events.begin(), events.end(), E{E::ReplyText{"Two files."}}), events.end());

  // This list counts from 0 and the replies from 1, so written[4] is the line that replies[5]
  // answered.
  const std::vector<std::string> written = input(6);
  EXPECT_TRUE(written[0].starts_with(R"({"id":1,"method":"initialize",)")) << written[0];
  EXPECT_EQ(written[1], R"({"method":"initialized"})");
  // The path is pasted in without JSON escaping, which works as long as it holds no quote or
  // backslash.
  EXPECT_EQ(written[2], R"({"id":2,"method":"config/read","params":{"cwd":")" + project().string() + "\"}}");
  EXPECT_NE(written[3].find(R"("mcp_servers.theirs.enabled":false)"), std::string::npos) << written[3];
  // Both names come from the fixture's environment by their prefixes, in sorted order. Only names
  // are listed, without the token's value.
  EXPECT_NE(written[3].find(R"("mcp_servers.nimbrello.env_vars":["CORVELIN_CODEX","SV_ENGINE_TOKEN"])"),
            std::string::npos);
  EXPECT_NE(written[4].find(R"("text":"What's here?")"), std::string::npos) << written[4];
  EXPECT_EQ(written[5], R"({"id":"approve-1","result":{"decision":"accept"}})");

  EXPECT_EQ(read_text(scratch_ / "argv"), "app-server\n");
  EXPECT_EQ(read_text(scratch_ / "cwd"), project().string() + "\n");
  EXPECT_TRUE(fs::is_directory(options().folder));
  const std::vector<std::string> environment = split_lines(read_text(scratch_ / "env"));
  for (const std::string& line : environment)
    EXPECT_FALSE(line.starts_with("CLAUDECODE=") || line.starts_with("CODEX_THREAD_ID=")) << line;
  // PATH is replaced by the finder's own, while an unrelated variable such as KEEP passes through
  // unchanged.
  EXPECT_NE(std::find(environment.begin(), environment.end(), "PATH=" + codex->finder().run_path()), environment.end());
  EXPECT_NE(std::find(environment.begin(), environment.end(), "KEEP=kept"), environment.end());
}

TEST_F(CodexDriverTest, SendQueuesDuringTheHandshakeAndFailsOnceTheProcessHasGone) {
  CodexStandIn stand_in;
  // The handshake waits until the test has sent its message.
  stand_in.replies[1] = "while [ ! -f \"$D/go\" ]; do sleep 0.02; done\n" + stand_in.replies[1];
  // The shell's printf turns \033 into a real escape character, so the plain text expected below
  // shows that the colours are removed from the error output before it is reported.
  stand_in.replies[5] = "printf '\\033[31mout of tokens\\033[0m\\n' >&2\nexit 3\n";
  // The test's only pointer to the driver goes at the end of this statement, so the run has to
  // carry on without the test holding it.
  auto run = start(*driver(stand_in));
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->send("early").has_value());
  testing::write_file(scratch_ / "go", "");
  const std::vector<E> events = poll_for<E::Exited>(*run);
  EXPECT_EQ(events.back(), (E{E::Exited{3, "out of tokens\n"}}));
  const std::vector<std::string> written = input(5);
  EXPECT_NE(written[4].find(R"("method":"turn/start")"), std::string::npos) << written[4];
  EXPECT_NE(written[4].find(R"("text":"early")"), std::string::npos) << written[4];

  const auto refused = run->send("late");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The process has gone.");
  // The count is already met, so this returns at once, and a size of five shows that the refused
  // message never reached the program.
  EXPECT_EQ(input(5).size(), 5u);
}

TEST_F(CodexDriverTest, StopGoesOverTheProtocolAndSignalsOnlyWhenNoTurnEndFollows) {
  CodexStandIn stand_in;
  // The trap notes the signal without exiting, so the file tells whether SIGTERM came and how
  // often.
  stand_in.before = "trap 'echo term >> \"$D/signals\"' TERM";
  stand_in.replies[5] = lines({R"({"id":4,"result":{"turn":{"id":"t1"}}})"});
  // The first interrupt ends the turn; the second turn's interrupt is left unanswered.
  stand_in.replies[6] = lines({R"({"method":"turn/completed","params":{"turn":{"id":"t1","status":"interrupted"}}})"});
  // The first interrupt took id 5, so the second turn's request is number 6.
  stand_in.replies[7] = lines({R"({"id":6,"result":{"turn":{"id":"t2"}}})"});
  auto run = start(*driver(stand_in));
  ASSERT_TRUE(run);
  poll_for<E::Started>(*run);
  ASSERT_TRUE(run->send("go").has_value());
  input(5);
  // Whether or not the reply with the turn's id has been read yet, the interrupt goes out for it.
  run->stop_turn();
  const std::vector<E> ended = poll_for<TurnEnd>(*run);
  EXPECT_TRUE(std::get<TurnEnd>(ended.back().value).interrupted);
  EXPECT_NE(input(6)[5].find(R"("method":"turn/interrupt")"), std::string::npos);
  // Goes well past the six-second limit checked below, to show that a stop whose turn has ended
  // leaves no signal pending.
  step(10s);
  run->poll();
  // The trap writes its file some time after a signal is sent, so checking at once could miss one.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(scratch_ / "signals"));

  ASSERT_TRUE(run->send("again").has_value());
  input(7);
  run->stop_turn();
  input(8);
  // The stop was made with the clock standing still, so exactly 5999 ms have passed for the driver
  // and no signal is due. The single millisecond added next makes 6000, and the next poll sends
  // it.
  step(5999ms);
  run->poll();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(scratch_ / "signals"));
  step(1ms);
  run->poll();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!fs::exists(scratch_ / "signals") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read_text(scratch_ / "signals"), "term\n");
}

TEST_F(CodexDriverTest, CloseWaitsForTheProcessAndTerminatesOnlyOneThatStays) {
  {
    CodexStandIn stand_in;
    stand_in.before = "trap 'echo term >> \"$D/signals\"; exit 0' TERM";
    auto run = start(*driver(stand_in));
    ASSERT_TRUE(run);
    poll_for<E::Started>(*run);
    const pid_t pid = child();
    const auto started = std::chrono::steady_clock::now();
    run->close();
    // Staying under 1500 ms, with no signal noted, shows that the program ended by itself once
    // closed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_TRUE(testing::ended(pid));
    EXPECT_FALSE(fs::exists(scratch_ / "signals"));
    const auto refused = run->send("after");
    ASSERT_FALSE(refused.has_value());
  }
  fs::remove(scratch_ / "input");
  {
    CodexStandIn stand_in;
    stand_in.before = "trap 'echo term >> \"$D/signals\"; exit 0' TERM";
    // The job's output goes to /dev/null so that it doesn't hold the run's pipes open. A shell
    // puts off a trap while a foreground command runs but not during wait, so SIGTERM is noted at
    // once.
    stand_in.after = "sleep 30 > /dev/null 2>&1 &\necho $! > \"$D/job\"\nwait $!";
    auto run = start(*driver(stand_in));
    ASSERT_TRUE(run);
    poll_for<E::Started>(*run);
    const pid_t pid = child();
    const auto started = std::chrono::steady_clock::now();
    run->close();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_TRUE(testing::ended(pid));
    EXPECT_EQ(read_text(scratch_ / "signals"), "term\n");
    // The trap ends only the shell and leaves the sleep alone, so this shows that close() reaches
    // the program's children too.
    EXPECT_TRUE(testing::ended(testing::read_pid(scratch_ / "job")));
  }
}

TEST_F(CodexDriverTest, AProgramThatWontStartOrAFolderThatCantBeMadeIsRefused) {
  const auto codex = driver({});
  StartOptions missing = options();
  missing.program = (scratch_ / "nothing").string();
  const auto refused = codex->start(missing, nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("It wouldn't start: ")) << refused.error();

  // A plain file stands where a parent folder is needed, so the agent folder can't be created
  // beneath it.
  testing::write_file(scratch_ / "file", "x");
  StartOptions blocked = options();
  blocked.folder = (scratch_ / "file" / "agent").string();
  const auto no_folder = codex->start(blocked, nullptr);
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_FALSE(no_folder.error().empty());
}

}  // namespace
}  // namespace corvelin::app::agent::codex_test
