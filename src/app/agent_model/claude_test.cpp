/*
 * Tests the claude driver at two levels. The plain tests call the helpers that build arguments,
 * file texts and messages or read the sign-in answer, and the fixture tests run a real child
 * process from a scripted program. The fixture writes that script into a scratch folder, leads the
 * driver to it through the environment, and then compares the polled events and the files the
 * child left in the folder. Waiting for events uses real time, while stop escalation runs on a
 * clock that moves when a test steps it and takes effect at the next poll.
 */
#include "app/agent_model/claude.h"

#include <signal.h>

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

#include "app/agent_model/prompts.h"
#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/json_text.h"
#include "app/agent_model/testing/scratch.h"
#include "core/json/parse.h"

namespace corvelin::app::agent::claude_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace claude;
using E = DriverEvent;
using testing::ClaudeStandIn;
using testing::json_value;
using testing::lines;
using testing::read_text;
using testing::ScratchFolder;

// getline drops the line ends, so a closing newline adds no empty entry: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives an empty list.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ClaudeArguments, FixedOrderWithResumeBeforeModel) {
  StartOptions options{"/bin/claude", "/p", "/p/agent", "/bin/nimbrello", std::nullopt, std::nullopt};
  const std::vector<std::string> plain = arguments(options, "/s/agent/mcp.json", "/s/agent/system-note.txt");
  // An assert, not an expect, because the lines below index up to 19 and a shorter list would be
  // read out of bounds.
  ASSERT_EQ(plain.size(), 20u);
  const std::vector<std::string> head(plain.begin(), plain.begin() + 13);
  EXPECT_EQ(head, (std::vector<std::string>{"-p", "--input-format", "stream-json", "--output-format", "stream-json",
                                            "--verbose", "--include-partial-messages", "--permission-mode", "default",
                                            "--setting-sources", "user", "--strict-mcp-config", "--mcp-config"}));
  EXPECT_EQ(plain[13], "/s/agent/mcp.json");
  EXPECT_EQ(plain[14], "--allowedTools");
  // The tool list is one argument, and 63 commas separate 64 entries. Adding or removing a tool
  // changes this count.
  EXPECT_EQ(std::count(plain[15].begin(), plain[15].end(), ','), 63);
  EXPECT_EQ(plain[15].find(' '), std::string::npos);
  EXPECT_TRUE(plain[15].starts_with("mcp__nimbrello__"));
  EXPECT_EQ(plain[16], "--permission-prompt-tool");
  EXPECT_EQ(plain[17], "mcp__nimbrello__agent_prompt");
  EXPECT_EQ(plain[18], "--append-system-prompt-file");
  EXPECT_EQ(plain[19], "/s/agent/system-note.txt");

  // Each option that is set adds a flag and its value after the fixed twenty: 20 + 2 = 22 with a
  // model, 24 once resume is set too. That is why the tail is compared from index 20.
  options.model = "opus";
  EXPECT_EQ(arguments(options, "m", "n").size(), 22u);
  options.resume = "sess-1";
  const std::vector<std::string> both = arguments(options, "m", "n");
  ASSERT_EQ(both.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(both.begin() + 20, both.end()),
            (std::vector<std::string>{"--resume", "sess-1", "--model", "opus"}));
}

TEST(ClaudeFiles, McpConfigHoldsOnlyTheToolServer) {
  // The quotes in the project path check that it is escaped as JSON. The comparison is on the
  // whole text, so key order and indentation count as well.
  const std::string text = mcp_config("/opt/n/nimbrello", "/home/a/My \"Talk\"");
  EXPECT_EQ(text, R"({
  "mcpServers" : {
    "nimbrello" : {
      "args" : [
        "mcp",
        "--project",
        "/home/a/My \"Talk\"",
        "--agent-panel"
      ],
      "command" : "/opt/n/nimbrello",
      "timeout" : 86400000,
      "type" : "stdio"
    }
  }
})");
  // The exact match above already rules this out; the separate check states the rule that the
  // config carries no environment, and it still holds if the expected text is edited.
  EXPECT_EQ(text.find("env"), std::string::npos);
}

TEST(ClaudeFiles, TheNoteNamesTheProductAndTheProject) {
  const std::string note = system_note("/home/a/Talk.scrivala");
  EXPECT_TRUE(
      note.starts_with("You are working inside Nimbrello, a video editor, with a person who is editing the "
                       "project at /home/a/Talk.scrivala. It is open in the app beside this chat. Change it "
                       "only through the nimbrello tools,"))
      << note;
  EXPECT_NE(note.find("shell commands or the nimbrello command line:"), std::string::npos);
  EXPECT_NE(note.find("in a <kit-direction kit=\"\u2026\" version=\"\u2026\"> block, given again"), std::string::npos);
  EXPECT_TRUE(note.ends_with("then read the fixed words."));
  // A brace left in the note would be a placeholder that was not filled in.
  EXPECT_EQ(note.find('{'), std::string::npos);
}

TEST(ClaudeMessages, OneLineWhateverTheTextHolds) {
  // The child reads one JSON value per line, so a raw line break in the text would cut the message
  // in two. In these raw strings \n and \r are a backslash and a letter, the escaped form that
  // keeps it on one line. The line's own newline is not part of the result.
  EXPECT_EQ(user_message("Cut the \"intro\"\nthen\r\nthe\ttail \\ ok"),
            R"({"message":{"content":"Cut the \"intro\"\nthen\r\nthe\ttail \\ ok","role":"user"},)"
            R"("parent_tool_use_id":null,"type":"user"})");
}

TEST(ClaudeSignIn, ReadsTheStatusAnswer) {
  using Answer = std::optional<std::pair<bool, std::string>>;
  // An empty answer means the text is no JSON object, as with [true], which parses but is an
  // array. Inside an object just the boolean true counts as signed in, so "true" and 1 both read
  // as false, and a method that is not a string, such as 7, becomes empty.
  const struct {
    const char* text;
    Answer answer;
  } cases[] = {
      {R"({"loggedIn":true,"authMethod":"claude.ai"})", std::pair<bool, std::string>{true, "claude.ai"}},
      {R"({"loggedIn":true})", std::pair<bool, std::string>{true, ""}},
      {R"({"loggedIn":false,"authMethod":"api-key"})", std::pair<bool, std::string>{false, "api-key"}},
      {R"({"loggedIn":"true","authMethod":7})", std::pair<bool, std::string>{false, ""}},
      {R"({"loggedIn":1})", std::pair<bool, std::string>{false, ""}},
      {"{}", std::pair<bool, std::string>{false, ""}},
      {"[true]", std::nullopt},
      {"Logged in as a@b.c", std::nullopt},
      {"", std::nullopt},
  };
  // The rows share one expectation, so the printed text is what tells which of them failed.
  for (const auto& c : cases) EXPECT_EQ(sign_in_of(c.text), c.answer) << c.text;
}

// A stand-in's folder and a driver whose snapshot finds it through CORVELIN_CLAUDE, with two session variables
// that must not reach it, and a clock the test steps.
class ClaudeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell named in SHELL is replaced by one that ignores its first argument and runs the
    // second with /bin/sh, so the startup files of whoever runs the tests cannot change the
    // result. The exec keeps it a single process.
    testing::write_script(scratch_ / "shell", "exec /bin/sh -c \"$2\"");
    fs::create_directories(project());
  }

  // Each call writes the script again into the same scratch folder, so a test that needs several
  // behaviours makes a new driver for each and must be finished with the earlier child.
  std::shared_ptr<ClaudeDriver> driver(const ClaudeStandIn& stand_in,
                                       std::chrono::milliseconds check_limit = 10'000ms) {
    const fs::path program = stand_in.write(scratch_.path());
    Environment environment{{"HOME", (scratch_ / "home").string()},
                            {"SHELL", (scratch_ / "shell").string()},
                            {"PATH", "/usr/bin:/bin"},
                            {"CORVELIN_CLAUDE", program.string()},
                            {"CLAUDECODE", "1"},
                            {"CODEX_THREAD_ID", "t"},
                            {"KEEP", "kept"}};
    ClaudeDriver::Options options;
    options.check_limit = check_limit;
    // The clock captures a copy of the shared offset and not the fixture, so it stays valid for as
    // long as the driver holds it. It starts one hour after the epoch and stands still until
    // step() adds milliseconds.
    options.clock = [offset = offset_] { return std::chrono::steady_clock::time_point{} + 1h + offset->load() * 1ms; };
    return std::make_shared<ClaudeDriver>((scratch_ / "home").string(), std::move(environment), std::move(options));
  }

  // SetUp makes the project folder but not engine/.state/agent below it, so a start has to create
  // that path itself.
  StartOptions options() const {
    return {(scratch_ / "claude").string(),
            project().string(),
            (project() / "engine/.state/agent").string(),
            "/opt/nimbrello",
            std::nullopt,
            std::nullopt};
  }

  // A refused start is recorded as a failure but does not end the test, and null comes back.
  // Callers need ASSERT_TRUE on the result before they use it.
  std::unique_ptr<agent::Run> start(const ClaudeDriver& driver) {
    auto run = driver.start(options(), desk_);
    EXPECT_TRUE(run.has_value()) << (run ? "" : run.error());
    return run ? std::move(*run) : nullptr;
  }

  // Polls until an event passes the test or ten seconds have gone; everything polled meanwhile.
  static std::vector<E> poll_until(agent::Run& run, const std::function<bool(const E&)>& done) {
    // Returns at the first match. Events that came after it in the same batch have already left
    // the run and are dropped, so a test that needs several events waits for the last of them and
    // looks through the returned list.
    std::vector<E> seen;
    // Real time, not the stepped clock: the child is a real process, and a deadline on a clock
    // that stands still would not pass.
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
    return poll_until(run, [](const E& e) { return std::holds_alternative<T>(e.value); });
  }

  // Moves the driver's clock and nothing else. A due escalation happens at the next poll(), so
  // tests step first, then poll, then look at the state.
  void step(std::chrono::milliseconds by) { offset_->fetch_add(by.count()); }
  fs::path project() const { return scratch_ / "My Talk"; }
  pid_t child() const { return testing::read_pid(scratch_ / "pid"); }
  // A signal 0 probe would also succeed for a zombie, so the state letter is read from /proc. The
  // command name stands in parentheses and may itself hold spaces or a ')', hence the search from
  // the end: in "123 (sh) S 1" the last ')' is at 7 and the state at 9. A file that can't be
  // opened means the process is gone.
  static bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
  }

  ScratchFolder scratch_;
  std::shared_ptr<std::atomic<long long>> offset_ = std::make_shared<std::atomic<long long>>(0);
  std::shared_ptr<PromptDesk> desk_ = std::make_shared<PromptDesk>();
};

TEST_F(ClaudeDriverTest, ChecksTheSignInAndTakesAnUnreadableAnswerAsSignedIn) {
  // Expected values leave the program path empty, since the scratch folder is known only at run
  // time; the loop fills it in. A flag of the wrong type is still a readable answer and means
  // signed out, while plain text, silence and a hang give signed in with no method. The signed-out
  // row exits with 1, so a failing code must not hide a readable answer.
  const struct {
    const char* name;
    std::string auth;
    std::variant<Readiness::NotSignedIn, Readiness::SignedIn> readiness;
  } cases[] = {
      {"signed in", R"(echo '{"loggedIn":true,"authMethod":"claude.ai"}')", Readiness::SignedIn{"", "claude.ai"}},
      {"signed out", "echo '{\"loggedIn\":false}'\nexit 1", Readiness::NotSignedIn{""}},
      {"a string for the flag", R"(echo '{"loggedIn":"yes"}')", Readiness::NotSignedIn{""}},
      {"plain text", "echo 'Logged in.'", Readiness::SignedIn{"", ""}},
      {"nothing and a failure", "exit 3", Readiness::SignedIn{"", ""}},
      {"a hang", "sleep 30", Readiness::SignedIn{"", ""}},
  };
  for (const auto& c : cases) {
    ClaudeStandIn stand_in;
    // The environment file is overwritten on each run, but arguments are appended one per line.
    // The argument file is therefore removed before each case, and a check that ran the command
    // twice would leave four lines instead of two.
    stand_in.auth =
        "env > \"$D/auth-env\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/auth-argv\"; done\n" + c.auth;
    fs::remove(scratch_ / "auth-argv");
    const auto started = std::chrono::steady_clock::now();
    const Readiness readiness = driver(stand_in, 500ms)->check();
    const std::string program = (scratch_ / "claude").string();
    Readiness expected;
    if (std::holds_alternative<Readiness::NotSignedIn>(c.readiness)) expected = {Readiness::NotSignedIn{program}};
    if (const auto* in = std::get_if<Readiness::SignedIn>(&c.readiness))
      expected = {Readiness::SignedIn{program, in->method}};
    EXPECT_EQ(readiness, expected) << c.name;
    // The hanging row sleeps for 30 seconds, so finishing within 5 shows that the 500 ms limit cut
    // it off.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
    EXPECT_EQ(read_text(scratch_ / "auth-argv"), "auth\nstatus\n") << c.name;
    const std::vector<std::string> environment = split_lines(read_text(scratch_ / "auth-env"));
    for (const std::string& line : environment) {
      EXPECT_FALSE(line.starts_with("CLAUDECODE=") || line.starts_with("CODEX_THREAD_ID=")) << c.name << line;
    }
    // Shows that the two session variables are taken out one by one and the rest of the
    // environment is passed on.
    EXPECT_NE(std::find(environment.begin(), environment.end(), "KEEP=kept"), environment.end()) << c.name;
  }

  // The variable names a program that does not exist, which has to read as not installed and not
  // as an unreadable answer, since that would count as signed in.
  Environment missing{{"SHELL", (scratch_ / "shell").string()},
                      {"PATH", "/usr/bin:/bin"},
                      {"CORVELIN_CLAUDE", (scratch_ / "gone").string()}};
  EXPECT_EQ(ClaudeDriver((scratch_ / "home").string(), missing, {}).check(), Readiness{Readiness::NotInstalled{}});
}

TEST_F(ClaudeDriverTest, StartWritesBothFilesAndGivesTheChildOnlyWhatItShouldHave) {
  const auto claude = driver({});
  const fs::path folder = options().folder;
  {
    auto run = start(*claude);
    ASSERT_TRUE(run);
    // Started comes from the child's own output. Without this wait the argv, cwd and env files
    // could be read before the child has written them.
    poll_for<E::Started>(*run);
    EXPECT_EQ(read_text(folder / "mcp.json"), mcp_config("/opt/nimbrello", project().string()));
    EXPECT_EQ(read_text(folder / "system-note.txt"), system_note(project()));
    EXPECT_EQ(split_lines(read_text(scratch_ / "argv")),
              arguments(options(), folder / "mcp.json", folder / "system-note.txt"));
    EXPECT_EQ(read_text(scratch_ / "cwd"), project().string() + "\n");
    const std::vector<std::string> environment = split_lines(read_text(scratch_ / "env"));
    for (const std::string& line : environment) {
      EXPECT_FALSE(line.starts_with("CLAUDECODE=") || line.starts_with("CODEX_THREAD_ID=")) << line;
    }
    // The child gets the finder's run path as its PATH, not simply the value from the snapshot.
    EXPECT_NE(std::find(environment.begin(), environment.end(), "PATH=" + claude->finder().run_path()),
              environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(), "KEEP=kept"), environment.end());
  }
  // Every start writes both files again.
  testing::write_file(folder / "mcp.json", "stale");
  testing::write_file(folder / "system-note.txt", "stale");
  auto again = start(*claude);
  ASSERT_TRUE(again);
  // No wait is needed here: the driver writes these two files itself before start returns.
  EXPECT_EQ(read_text(folder / "mcp.json"), mcp_config("/opt/nimbrello", project().string()));
  EXPECT_EQ(read_text(folder / "system-note.txt"), system_note(project()));

  // A folder that can't be made, and a program that can't be started, start nothing.
  testing::write_file(scratch_ / "file", "x");
  StartOptions blocked = options();
  // A path below a plain file can't become a folder for any user, root included, so this fails
  // wherever the tests run.
  blocked.folder = (scratch_ / "file" / "agent").string();
  auto refused = claude->start(blocked, desk_);
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().empty());
  StartOptions nowhere = options();
  nowhere.program = (scratch_ / "no-such-claude").string();
  refused = claude->start(nowhere, desk_);
  ASSERT_FALSE(refused.has_value());
  // Just the opening words are compared, because the rest is the reason given for the failure.
  EXPECT_TRUE(refused.error().starts_with("It wouldn't start: ")) << refused.error();
}

TEST_F(ClaudeDriverTest, ATurnBecomesEventsInOrder) {
  ClaudeStandIn stand_in;
  // Eight lines go out, the blank one and the one with a parent tool id give no event, and the
  // assistant line gives two, its text and its tool use. That makes seven, and Started in front
  // makes the eight events expected below.
  stand_in.turns = {lines({
      R"({"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}})",
      R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Hel"}}})",
      R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"lo"}}})",
      "",
      R"({"type":"assistant","message":{"content":[{"type":"text","text":"Hello"},)"
      R"({"type":"tool_use","id":"t1","name":"mcp__nimbrello__timeline","input":{}}]}})",
      R"({"type":"assistant","parent_tool_use_id":"t1","message":{"content":[{"type":"text","text":"sub"}]}})",
      R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"}]}})",
      R"({"type":"result","is_error":false,"session_id":"s2"})",
  })};
  // Written to the error output, so it must not show up among the turn's events. The colour codes
  // are expected back unchanged in the exit text.
  stand_in.before = "printf '\\033[31mred warning\\033[0m\\n' >&2";
  auto run = start(*driver(stand_in));
  ASSERT_TRUE(run);
  const std::string message = "Cut the \"intro\"\nplease";
  ASSERT_TRUE(run->send(message).has_value());
  const std::vector<E> events = poll_for<TurnEnd>(*run);
  EXPECT_EQ(events, (std::vector<E>{{E::Started{{}, {}, {}, "s1", "stand-in"}},
                                    {E::ReplyStarted{}},
                                    {E::ReplyDelta{"Hel"}},
                                    {E::ReplyDelta{"lo"}},
                                    {E::ReplyText{"Hello"}},
                                    {E::ToolUse{"t1", "mcp__nimbrello__timeline", json_value("{}")}},
                                    {E::ToolResult{"t1", "ok", false}},
                                    {TurnEnd{std::nullopt, "s2", std::nullopt, false, false, false}}}));
  // The message holds a line break, yet the child receives a single line with one newline at its
  // end.
  EXPECT_EQ(read_text(scratch_ / "input"), user_message(message) + "\n");

  // Closing ends the child; its error output comes with the exit.
  const pid_t pid = child();
  run->close();
  // Checked straight after close() with no polling between, so close() may not return while the
  // child still runs.
  EXPECT_TRUE(testing::ended(pid));
  const std::vector<E> after = poll_for<E::Exited>(*run);
  // Closing does not wait for the child to notice its input ended: SIGTERM may come first, so no code is sure.
  EXPECT_EQ(std::get<E::Exited>(after.back().value).text, "\033[31mred warning\033[0m\n");
  EXPECT_EQ(run->send("more"),
            (Result<void, std::string>(unexpected(std::string("The process has closed its input.")))));
}

TEST_F(ClaudeDriverTest, OutputThatIsNoStreamStillEndsInExited) {
  // A line past the longest kept reads as one line that is no JSON, and the reader goes on after it.
  ClaudeStandIn stand_in;
  // Without the opening line there is no Started, and the expected list begins with the first bad
  // line.
  stand_in.init = false;
  // The output in order: 17,000,000 letters on one line, bytes that are not UTF-8, an array that
  // parses but has no type, and a result with no newline after it, which must still be read when
  // the output ends. They give two "not JSON", one "no type" and a TurnEnd.
  stand_in.before =
      "head -c 17000000 /dev/zero | tr '\\0' 'x'\necho\nprintf '\\377\\376 junk\\n[1]\\n'\n"
      R"(printf '{"type":"result","result":"x"}')"
      "\nexit 4";
  auto run = start(*driver(stand_in));
  ASSERT_TRUE(run);
  const std::vector<E> events = poll_for<E::Exited>(*run);
  // The exit code can be compared here because the child ends by itself and nothing signals it.
  EXPECT_EQ(events, (std::vector<E>{{E::Ignored{"not JSON"}},
                                    {E::Ignored{"not JSON"}},
                                    {E::Ignored{"no type"}},
                                    {TurnEnd{}},
                                    {E::Exited{4, ""}}}));
}

TEST_F(ClaudeDriverTest, StopInterruptsAndEscalatesWhenIgnored) {
  // A turn that opens a reply and sends no result, so the run is still busy when the stop comes.
  const std::string working =
      lines({R"({"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}})"});
  // On SIGINT the child prints a result whose terminal reason is aborted_streaming, which ends the
  // turn and leaves the process running. The backslashes serve two layers, the C++ string and the
  // shell's double quotes.
  const std::string ends_turn =
      "trap 'touch \"$D/again\"; echo "
      "\"{\\\"type\\\":\\\"result\\\",\\\"terminal_reason\\\":\\\"aborted_streaming\\\"}\"' INT";

  {
    SCOPED_TRACE("a child that ends its turn");
    ClaudeStandIn stand_in{.before = ends_turn, .turns = {working, lines({R"({"type":"result"})"})}};
    auto started = start(*driver(stand_in));
    ASSERT_TRUE(started);
    auto& run = static_cast<ClaudeRun&>(*started);
    ASSERT_TRUE(run.send("go").has_value());
    // Once the reply has started the child is inside its turn with its trap in place. A signal
    // sent earlier could meet the default action and kill it.
    poll_for<E::ReplyStarted>(run);
    run.stop_turn();
    EXPECT_TRUE(std::holds_alternative<StopState::Interrupted>(run.stop().value));
    const std::vector<E> ended = poll_for<TurnEnd>(run);
    EXPECT_TRUE(std::get<TurnEnd>(ended.back().value).interrupted);
    // The end of the turn clears the stop, with no step of the clock in between.
    EXPECT_EQ(run.stop(), StopState{StopState::Clear{}});
    // Ten seconds is well past the six after which an unanswered stop turns into SIGTERM. A stop
    // that has been cleared must not escalate: the child lives on and takes another turn.
    step(10s);
    EXPECT_TRUE(run.poll().empty());
    EXPECT_TRUE(alive(child()));
    ASSERT_TRUE(run.send("again").has_value());
    poll_for<TurnEnd>(run);
  }
  {
    SCOPED_TRACE("a child that ignores SIGINT");
    ClaudeStandIn stand_in{.before = "trap '' INT", .turns = {working}};
    auto started = start(*driver(stand_in));
    ASSERT_TRUE(started);
    auto& run = static_cast<ClaudeRun&>(*started);
    ASSERT_TRUE(run.send("go").has_value());
    poll_for<E::ReplyStarted>(run);
    run.stop_turn();
    // One millisecond short of the limit. 5999 ms leaves the stop at Interrupted, and the next
    // millisecond makes 6000 and moves it to Terminated.
    step(5999ms);
    (void)run.poll();
    EXPECT_TRUE(std::holds_alternative<StopState::Interrupted>(run.stop().value));
    EXPECT_TRUE(alive(child()));
    step(1ms);
    (void)run.poll();
    EXPECT_TRUE(std::holds_alternative<StopState::Terminated>(run.stop().value));
    const std::vector<E> ended = poll_for<E::Exited>(run);
    // A process ended by a signal has no exit code.
    EXPECT_EQ(std::get<E::Exited>(ended.back().value).code, std::nullopt);
    EXPECT_EQ(run.stop(), StopState{StopState::Clear{}});
  }
  {
    SCOPED_TRACE("a child that ignores SIGINT and SIGTERM");
    ClaudeStandIn stand_in{.before = "trap '' INT TERM", .turns = {working}};
    auto started = start(*driver(stand_in));
    ASSERT_TRUE(started);
    auto& run = static_cast<ClaudeRun&>(*started);
    ASSERT_TRUE(run.send("go").has_value());
    poll_for<E::ReplyStarted>(run);
    run.stop_turn();
    step(6s);
    (void)run.poll();
    ASSERT_TRUE(std::holds_alternative<StopState::Terminated>(run.stop().value));
    // The second limit counts from the move to Terminated: 2999 ms changes nothing and 3000 ms
    // brings the kill.
    step(2999ms);
    (void)run.poll();
    EXPECT_TRUE(std::holds_alternative<StopState::Terminated>(run.stop().value));
    // Real time this time, so that a SIGTERM that did work would have ended the child before the
    // check that it is alive.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(alive(child()));
    step(1ms);
    (void)run.poll();
    // After the kill nothing is left to escalate, so the state is clear even before the exit event
    // has been polled.
    EXPECT_EQ(run.stop(), StopState{StopState::Clear{}});
    const std::vector<E> ended = poll_for<E::Exited>(run);
    EXPECT_EQ(std::get<E::Exited>(ended.back().value).code, std::nullopt);
  }
}

TEST_F(ClaudeDriverTest, CloseEndsWhatIsLeftAndNeverWaitsForAChildThatHasGone) {
  {
    SCOPED_TRACE("a child that already ended");
    ClaudeStandIn stand_in{.before = "exit 0", .turns = {}};
    auto run = start(*driver(stand_in));
    ASSERT_TRUE(run);
    poll_for<E::Exited>(*run);
    const auto before = std::chrono::steady_clock::now();
    run->close();
    // With the child gone there is nothing to wait for. The bound lies well under the 1400 ms that
    // the next case requires as a minimum.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(run->send("hello").has_value());
  }
  {
    SCOPED_TRACE("a child that ignores SIGTERM, and what it started");
    // An ignored signal stays ignored in the processes a shell starts, so the sleep ignores
    // SIGTERM too and takes a SIGKILL to end.
    ClaudeStandIn stand_in{.before = "trap '' TERM INT\nsleep 60 &\necho $! > \"$D/grandchild\"", .turns = {}};
    auto run = start(*driver(stand_in));
    ASSERT_TRUE(run);
    poll_for<E::Started>(*run);
    const auto before = std::chrono::steady_clock::now();
    run->close();
    // A lower bound: close() has to give the child its time to end before killing it, even though
    // this one won't use it.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 1400ms);
    EXPECT_TRUE(testing::ended(child()));
    EXPECT_TRUE(testing::ended(testing::read_pid(scratch_ / "grandchild")));
  }
}

}  // namespace
}  // namespace corvelin::app::agent::claude_test
