#include "app/agent_model/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "app/agent_model/claude.h"
#include "app/agent_model/codex.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/codex_stand_in.h"
#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"
#include "app/agent_model/testing/scratch.h"
#include "app/host/engine_host.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/parse.h"
#include "core/testing/checkout.h"

namespace corvelin::app::agent::session_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using E = DriverEvent;
using testing::json_value;
using testing::read_text;
using testing::ScratchFolder;

// What one of the fake driver's runs was given, and the events the test has it report.
struct RunRecord {
  // The test and the run hold the same record through a shared pointer, so a test can still read
  // `closed`, `sent` and `answers` after the session has let the run go.
  std::mutex mutex;
  std::vector<std::string> sent;
  std::vector<E> events;
  std::vector<Answer> answers;
  int stops = 0;
  bool closed = false;
};

class FakeRun : public Run {
 public:
  FakeRun(std::shared_ptr<RunRecord> record, std::shared_ptr<int> failing)
      : record_(std::move(record)), failing_(std::move(failing)) {}
  // The failure budget is shared by every run of the driver and goes down by one per refused send.
  // With a budget of 1 the first run refuses its text and a second run accepts it; with 5, two
  // runs in a row refuse and 3 are left. A refused text is not added to `sent`, so `sent` holds
  // what got through.
  Result<void, std::string> send(const std::string& text) override {
    if (*failing_ > 0) {
      --*failing_;
      return unexpected(std::string("Broken pipe"));
    }
    record_->sent.push_back(text);
    return {};
  }
  // The exchange leaves the record's list empty, so a batch the test sets is handed over once,
  // whole and in order. Assigning `events` again is how a test scripts the next poll.
  std::vector<E> poll() override { return std::exchange(record_->events, {}); }
  // Answers are kept with the prompt's id and in order, so a test can tell which card was answered
  // and that none was answered twice.
  void answer(std::uint64_t id, PromptAnswer answer) override { record_->answers.push_back({id, std::move(answer)}); }
  void stop_turn() override { ++record_->stops; }
  void close() override { record_->closed = true; }

 private:
  std::shared_ptr<RunRecord> record_;
  std::shared_ptr<int> failing_;
};

// A driver whose check answers what the test set, and whose starts make fake runs (or fail with a text).
class FakeDriver : public Driver {
 public:
  std::string_view name() const override { return "Claude"; }
  std::string_view runs() const override { return "Runs your Claude Code"; }
  std::string_view product() const override { return "Claude Code"; }
  std::string_view signs_in_with() const override { return "Anthropic"; }
  std::string_view sign_in_refused() const override { return "Refused sign-in."; }
  std::string_view sign_in_command() const override { return "claude auth login"; }
  std::string_view install_url() const override { return "https://example.invalid"; }
  Result<void, std::string> open_sign_in(const fs::path&, const fs::path&) const override { return {}; }

  // Runs on the thread the session starts for the check, while the test goes on using the driver
  // on its own thread. What it returns is the answer set at the time of release, not at the time
  // of the call, so a test can hold a check, change the answer and then let it go.
  Readiness check() const override {
    std::unique_lock lock(mutex_);
    // Counted before the wait, so a check that is held is already part of the count.
    ++checks_;
    // Waiting gives up the mutex, which lets the test call `answer`, `hold` and `checks` while a
    // check hangs here. The predicate is tested again on each wake-up, so a stray one does not let
    // the check through.
    released_.wait(lock, [&] { return !hold_; });
    return answer_;
  }
  Result<std::unique_ptr<Run>, std::string> start(const StartOptions& options,
                                                  std::shared_ptr<PromptDesk>) const override {
    // Recorded before the failure below, so a start that fails still shows in `starts` but adds
    // nothing to `made`. An empty `starts` therefore means the session didn't even try.
    starts.push_back(options);
    if (start_error) return unexpected(*start_error);
    auto record = std::make_shared<RunRecord>();
    made.push_back(record);
    // The record is made here and given to both `made` and the run; the failure counter is the
    // driver's own, so a fresh run does not reset it.
    return std::unique_ptr<Run>(std::make_unique<FakeRun>(record, failing_sends));
  }

  void answer(Readiness readiness) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(readiness);
  }
  void hold(bool on) {
    {
      // The lock ends with this inner block, before the notification, so a woken check can take
      // the mutex at once.
      std::lock_guard lock(mutex_);
      hold_ = on;
    }
    released_.notify_all();
  }
  int checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
  }

  // Used from the UI thread only.
  mutable std::vector<StartOptions> starts;
  // In order of starting: index 0 is the first run made since the list was last cleared. Clearing
  // it lets go of the test's hold on the records and leaves the runs working, as each run has its
  // own pointer to its record.
  mutable std::vector<std::shared_ptr<RunRecord>> made;
  // Stays in force once set: each later start fails with this text until the test clears it.
  std::optional<std::string> start_error;
  std::shared_ptr<int> failing_sends = std::make_shared<int>(0);  // sends that fail, over every run

 private:
  // Guards the answer, the hold flag and the count, which the checking thread and the test both
  // touch. It is mutable because `check` and `checks` are const.
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  // Signed in unless a test says otherwise, so one settled check is enough to make `send` start a
  // run.
  Readiness answer_{Readiness::SignedIn{"/bin/claude", "claude.ai"}};
  bool hold_ = false;
  mutable int checks_ = 0;
};

// Null when the chat is empty and also when its last entry is something other than a note, so
// callers assert on it before reading. It points into the session's own entry; fetch it again
// after anything that adds to the chat.
const Entry::Note* last_note(const AgentSession& session) {
  const auto& entries = session.conversation().entries;
  return entries.empty() ? nullptr : std::get_if<Entry::Note>(&entries.back().value);
}

std::size_t checkpoints(const AgentSession& session) {
  const auto& entries = session.conversation().entries;
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& entry) {
    return std::holds_alternative<Checkpoint>(entry.value);
  }));
}

// Gives each test a folder of its own, the scripted driver, an activity log and a clock that moves
// when told to. Sessions are locals of the tests, and several may be open on the same driver and
// folder.
class Session : public ::testing::Test {
 protected:
  fs::path state() const { return scratch_ / "project" / "engine" / ".state"; }
  // The session keeps its files in an "agent" folder inside the state folder it is given; the
  // start options checked further down name the same folder.
  fs::path store() const { return state() / "agent" / "conversation.json"; }

  // The surroundings default to an empty set rather than `SessionSurroundings::now()`, so the
  // settings and model variable of the machine running the tests have no say in the outcome.
  std::unique_ptr<AgentSession> open(SessionSurroundings surroundings = {},
                                     std::optional<std::string> cli = std::string("/opt/nimbrello")) {
    // Replaces whatever clock the caller passed. The lambda holds its own pointer to the offset,
    // so one `step` moves the time of each session opened here, and the offset lives as long as
    // any session's clock does.
    surroundings.clock = [offset = offset_] {
      return std::chrono::steady_clock::time_point{} + 1h + offset->load() * 1ms;
    };
    return std::make_unique<AgentSession>(scratch_ / "project", state(), driver_, std::move(cli), activity_,
                                          std::move(surroundings));
  }
  // Checks and waits for the answer; what `poll` said when it came.
  static bool checked(AgentSession& session) {
    // Starts nothing when a check is already pending; `settle` then waits for that one instead.
    session.check();
    return settle(session);
  }
  // Polls until the session has collected the check's answer, and tells whether any of those polls
  // reported a change. With no check pending the loop is skipped and the result is false. The
  // ten-second limit goes by the real clock, since the session's own clock stands still. Running
  // out of time is recorded as a failure without ending the test.
  static bool settle(AgentSession& session) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool changed = false;
    while (session.checking() && std::chrono::steady_clock::now() < deadline) {
      // `poll` stands on the left so that it runs on every pass. The other way round, the first
      // true would cut it off and the answer might stay uncollected.
      changed = session.poll() || changed;
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(session.checking());
    return changed;
  }
  // Stands in for an edit the agent made: it goes straight into the shared log under the log's
  // mutex, one revision past the last. Call it between `send` and the end of the turn for the step
  // to count towards that turn's checkpoint.
  void agent_step(const std::string& label) {
    std::lock_guard lock(activity_->mutex);
    activity_->log.record(ChangeKind::edit, activity_->log.revision() + 1, label, "agent:claude", Date{0});
  }
  // The record of the n-th run, counted from 0. `at` throws when no such run was started, which
  // fails the test instead of reading past the list.
  RunRecord& run(std::size_t n = 0) { return *driver_->made.at(n); }
  void step(std::chrono::milliseconds by) { offset_->fetch_add(by.count()); }

  ScratchFolder scratch_;
  std::shared_ptr<FakeDriver> driver_ = std::make_shared<FakeDriver>();
  std::shared_ptr<SharedActivity> activity_ = std::make_shared<SharedActivity>();
  // In milliseconds, added to a fixed start. It begins at zero, so two readings with no `step`
  // between them are equal.
  std::shared_ptr<std::atomic<long long>> offset_ = std::make_shared<std::atomic<long long>>(0);
};

// Opens a session over several kinds of store file. A file that can't be used must leave an empty
// chat that still names its agent and project, with the bytes moved to the kept-aside name; a
// missing or good store must leave an earlier kept-aside file alone.
TEST_F(Session, OpensTheStoredChatAndKeepsADamagedOneAside) {
  const std::string stored = R"({"agent":"Claude","sessionId":"s1","entries":[{"kind":"mine","text":"hello"}]})";
  // The binary case passes its length of 4 because its first byte is NUL, where a plain C string
  // would end. The oversized case is padded with leading spaces to exactly 65 MiB, 1 MiB over the
  // limit. Spaces before a JSON value are allowed, so its size is the one thing that sets it apart
  // from the good store.
  const struct {
    const char* name;
    std::optional<std::string> bytes;
    std::size_t entries;
    bool kept_aside;
  } cases[] = {
      {"no store", std::nullopt, 0, false},
      {"a stored chat", stored, 1, false},
      {"empty", "", 0, true},
      {"binary", std::string("\x00\xff\x01{", 4), 0, true},
      {"an array", "[]", 0, true},
      {"over 64 MiB", std::string((65u << 20) - stored.size(), ' ') + stored, 0, true},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so no store or kept-aside file from the case before can affect this
    // one.
    fs::remove_all(state());
    if (c.bytes) testing::write_file(store(), *c.bytes);
    // Present before the session opens, to show that a newly damaged store replaces an older one
    // kept aside.
    testing::write_file(state() / "agent" / "conversation.json.unreadable", "older");
    auto session = open();
    EXPECT_EQ(session->conversation().entries.size(), c.entries) << c.name;
    EXPECT_EQ(session->conversation().agent, "Claude") << c.name;
    EXPECT_EQ(session->conversation().project, (scratch_ / "project").string()) << c.name;
    const std::string aside = read_text(state() / "agent" / "conversation.json.unreadable");
    if (c.kept_aside) {
      // Comparing sizes is enough here: "older" has 5 bytes and the damaged cases have 0, 4, 2 and
      // 65 MiB, so a match can't come from the old file.
      EXPECT_EQ(aside.size(), c.bytes->size()) << c.name;
      EXPECT_FALSE(fs::exists(store())) << c.name;
    } else {
      EXPECT_EQ(aside, "older") << c.name;
    }
    // Saving an empty chat writes nothing, so a damaged store is never replaced by an empty one unseen.
    session->close();
    EXPECT_EQ(fs::exists(store()), c.entries > 0) << c.name;
  }
}

// Fixes the rules for both values. The permission word must be exactly "auto": "Auto" gives the
// asking mode, as does no setting. For the model, the trimmed variable comes before the setting,
// so "  opus \n" beside "sonnet" gives "opus". A variable of blanks counts as unset and lets
// "sonnet" through, and two empty texts leave no override.
TEST_F(Session, PermissionModeAndModelComeFromTheSettingsAndTheVariable) {
  const struct {
    std::optional<std::string> permissions;
    std::optional<std::string> variable;
    std::optional<std::string> setting;
    permissions::Mode mode;
    std::optional<std::string> model;
  } cases[] = {
      {"auto", std::nullopt, std::nullopt, permissions::Mode::automatic, std::nullopt},
      {"Auto", "  opus \n", "sonnet", permissions::Mode::ask, "opus"},
      {std::nullopt, "   ", "sonnet", permissions::Mode::ask, "sonnet"},
      {"ask", "", "", permissions::Mode::ask, std::nullopt},
  };
  for (const auto& c : cases) {
    SessionSurroundings surroundings;
    surroundings.configured.agentPermissions = c.permissions;
    surroundings.configured.agentModel = c.setting;
    surroundings.model_variable = c.variable;
    auto session = open(surroundings);
    EXPECT_EQ(session->conversation().mode, c.mode) << c.permissions.value_or("-");
    EXPECT_EQ(session->model(), c.model) << c.variable.value_or("-");
  }
}

// Follows readiness from the first check to a sign-in found by the automatic re-check. `poll` must
// report a change when the answer differs from the last one and stay quiet otherwise, and the
// time-based re-check must apply while signed out and end once signed in.
TEST_F(Session, ReadinessChangesAndTheSignedOutRecheck) {
  auto session = open();
  EXPECT_TRUE(session->describe().starts_with("Claude checking running false activity 0/0 ")) << session->describe();
  EXPECT_TRUE(checked(*session));
  EXPECT_EQ(session->readiness(), (Readiness{Readiness::SignedIn{"/bin/claude", "claude.ai"}}));
  // The same answer again changes nothing the views show.
  EXPECT_FALSE(checked(*session));

  // A check that hangs stays pending, and no second one starts.
  driver_->hold(true);
  // The second call comes while the first check is held, so it must be ignored. The count below
  // shows it: two finished checks before this and one here make 3.
  session->check();
  session->check();
  EXPECT_FALSE(session->poll());
  EXPECT_TRUE(session->checking());
  // Set while the check is still held. Since the driver reads its answer on release, the pending
  // check itself returns the signed-out state, with no further check needed.
  driver_->answer({Readiness::NotSignedIn{"/bin/claude"}});
  driver_->hold(false);
  EXPECT_TRUE(settle(*session));
  EXPECT_EQ(driver_->checks(), 3);

  // Signed out, it asks again once 5 whole seconds have passed since the last check.
  step(4999ms);
  EXPECT_FALSE(session->poll());
  EXPECT_FALSE(session->checking());
  // Brings the total to 4999 + 1 = 5000 ms, the first moment at which the re-check is due. The
  // poll that follows starts it, and `checking` turns true.
  step(1ms);
  (void)session->poll();
  EXPECT_TRUE(session->checking());
  driver_->answer({Readiness::SignedIn{"/bin/claude", "claude.ai"}});
  EXPECT_TRUE(settle(*session));
  // Now signed in, so even a minute passing starts nothing and the count stays at 4.
  step(60s);
  (void)session->poll();
  EXPECT_FALSE(session->checking());
  EXPECT_EQ(driver_->checks(), 4);
}

// A message that can't start a run must not vanish or leave the session in a turn: the phase is
// idle again, no run exists and the chat ends with a problem note saying why. The loop covers
// refusals made before the driver is asked, the part after it a start that the driver itself
// fails.
TEST_F(Session, WhatCanNotStartReachesTheChat) {
  const struct {
    const char* name;
    std::function<void(AgentSession&)> prepare;
    std::optional<std::string> cli;
    std::string text;
  } cases[] = {
      {"still checking", [](AgentSession&) {}, "/opt/nimbrello", "It isn't ready yet."},
      {"not installed",
       [&](AgentSession& session) {
         driver_->answer({Readiness::NotInstalled{}});
         checked(session);
       },
       "/opt/nimbrello", "It isn't ready yet."},
      {"no command line",
       [&](AgentSession& session) {
         driver_->answer({Readiness::SignedIn{"/bin/claude", ""}});
         checked(session);
       },
       std::nullopt, "This build of Nimbrello doesn't have its command line, which serves the project's tools."},
  };
  for (const auto& c : cases) {
    // Each case gets a new session but the same driver, so the answer set by one case stays until
    // the next replaces it. The first case never checks, which leaves its readiness at checking.
    auto session = open({}, c.cli);
    c.prepare(*session);
    session->send("Trim the start");
    // The list covers all cases so far, so an empty one shows that none of them reached the
    // driver.
    EXPECT_TRUE(driver_->starts.empty()) << c.name;
    EXPECT_FALSE(session->running()) << c.name;
    EXPECT_EQ(session->conversation().phase, Phase::Idle) << c.name;
    const Entry::Note* note = last_note(*session);
    ASSERT_TRUE(note) << c.name;
    EXPECT_TRUE(note->problem) << c.name;
    // Looks for the reason inside the note, so the words around it may change without breaking the
    // test.
    EXPECT_NE(note->text.find(c.text), std::string::npos) << c.name << ": " << note->text;
  }

  driver_->answer({Readiness::SignedIn{"/bin/claude", ""}});
  // Readiness is in order this time. The driver is asked, refuses, and its own text has to appear
  // in the note.
  driver_->start_error = "It wouldn't start: Permission denied";
  auto session = open();
  checked(*session);
  session->send("Trim the start");
  ASSERT_TRUE(last_note(*session));
  EXPECT_NE(last_note(*session)->text.find("It wouldn't start: Permission denied"), std::string::npos);
}

// A run that refuses the message is closed and the same text goes to one new run. A second refusal
// ends the attempts with a note, so a program that dies at once is not started over and over.
TEST_F(Session, AFailedSendIsRetriedOnceOnAFreshRun) {
  auto session = open();
  checked(*session);
  *driver_->failing_sends = 1;
  session->send("Cut the pause");
  ASSERT_EQ(driver_->made.size(), 2u);
  EXPECT_TRUE(run(0).closed);
  EXPECT_EQ(run(1).sent, (std::vector<std::string>{"Cut the pause"}));
  EXPECT_TRUE(session->running());
  // The program path comes from the readiness answer, "/bin/claude"; the other paths are the ones
  // the session was opened with, and the folder is the session's own "agent" folder.
  EXPECT_EQ(driver_->starts[0],
            (StartOptions{"/bin/claude", (scratch_ / "project").string(), (state() / "agent").string(),
                          "/opt/nimbrello", std::nullopt, std::nullopt}));

  auto twice = open();
  checked(*twice);
  // Drops the first session's records, so the size below counts the runs of `twice` alone.
  driver_->made.clear();
  *driver_->failing_sends = 5;
  twice->send("Cut the pause");
  // Five sends would fail but two runs were made, so it was the session that gave up and not the
  // budget that ran out.
  EXPECT_EQ(driver_->made.size(), 2u);
  EXPECT_FALSE(twice->running());
  ASSERT_TRUE(last_note(*twice));
  EXPECT_NE(last_note(*twice)->text.find("It closed as soon as it started."), std::string::npos);
}

// One chat taken through its main states on a single run: a queued message, a card answered by
// typing, a card answered by choosing, two turn ends in one poll, a save that reads back the same,
// and starting over. The steps build on each other, so a change to an early one shifts the later
// counts.
TEST_F(Session, ATurnQueuesCardsAndCheckpoints) {
  auto session = open();
  checked(*session);
  session->send("First");
  ASSERT_TRUE(session->running());
  run().events = {{E::Started{{}, {}, {}, "s9", "m"}}};
  EXPECT_TRUE(session->poll());
  EXPECT_TRUE(fs::exists(store()));

  // Typed while the turn runs: queued, not sent.
  session->send("Second");
  EXPECT_EQ(run().sent, (std::vector<std::string>{"First"}));
  EXPECT_EQ(session->conversation().queue, (std::vector<std::string>{"Second"}));

  // A message typed while a card waits answers the card (a permission card takes it as a refusal with those
  // words) and starts nothing; a choice once no card waits sends nothing.
  run().events = {{Prompt{"Bash", "t1", json_value(R"({"command":"rm -rf x"})"), 7}}};
  (void)session->poll();
  ASSERT_TRUE(session->conversation().waiting_card());
  session->send("Third");
  EXPECT_EQ(session->conversation().queue, (std::vector<std::string>{"Second"}));
  EXPECT_EQ(run().sent, (std::vector<std::string>{"First"}));
  // "Third" went neither to the queue nor to the run. It became the answer to prompt 7.
  ASSERT_EQ(run().answers.size(), 1u);
  EXPECT_EQ(run().answers[0].id, 7u);
  EXPECT_TRUE(std::holds_alternative<PromptAnswer::Deny>(run().answers[0].answer.value));
  // No card waits any more, so the choice must not answer prompt 7 a second time.
  session->choose(0);
  EXPECT_EQ(run().answers.size(), 1u);
  run().events = {{Prompt{"Bash", "t2", json_value(R"({"command":"ls"})"), 8}}};
  (void)session->poll();
  session->choose(0);
  ASSERT_EQ(run().answers.size(), 2u);
  // Allow hands the tool's input back exactly as the prompt brought it, under the prompt's own id,
  // 8.
  EXPECT_EQ(run().answers[1], (Answer{8, PromptAnswer{PromptAnswer::Allow{json_value(R"({"command":"ls"})")}}}));

  // Two turn ends in one poll: the first ends this turn (with the agent's steps) and starts the queued one;
  // the second ends that one, which made no steps.
  agent_step("Cut");
  run().events = {{TurnEnd{std::nullopt, "s9", std::nullopt, false, false, false}},
                  {TurnEnd{std::nullopt, "s9", std::nullopt, false, false, false}}};
  EXPECT_TRUE(session->poll());
  EXPECT_EQ(checkpoints(*session), 1u);
  // The queued message goes to the run that is already there; a turn's end does not end the run.
  EXPECT_EQ(run().sent, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(session->conversation().phase, Phase::Idle);

  // The chat as saved reads back as it stands.
  auto parsed = parse(read_text(store()));
  ASSERT_TRUE(parsed.has_value());
  auto read = Conversation::from_store(*parsed, "Claude");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(testing::entries_text(*read), testing::entries_text(session->conversation()));
  EXPECT_EQ(read->session, std::optional<std::string>("s9"));

  // Start over forgets the chat and its store.
  session->start_over();
  EXPECT_TRUE(session->conversation().entries.empty());
  EXPECT_FALSE(session->running());
  EXPECT_FALSE(fs::exists(store()));
}

// A card the new mode answers is written with the chat at once, not at the next turn's end.
TEST_F(Session, APermissionModeChangeSavesTheCardsItSettled) {
  auto session = open();
  checked(*session);
  session->send("First");
  ASSERT_TRUE(session->running());
  // The start and the prompt arrive in one batch, so a single poll both opens the agent's session
  // and raises the card.
  run().events = {{E::Started{{}, {}, {}, "s9", "m"}}, {Prompt{"Grep", "t1", json_value(R"({"pattern":"cut"})"), 7}}};
  (void)session->poll();
  ASSERT_TRUE(session->conversation().waiting_card());

  // No poll or turn end comes between this call and the reading of the store, so the settled card
  // can have reached the file through this call alone.
  session->set_permissions(true);
  EXPECT_FALSE(session->conversation().waiting_card());
  ASSERT_EQ(run().answers.size(), 1u);
  EXPECT_EQ(run().answers[0], (Answer{7, PromptAnswer{PromptAnswer::Allow{json_value(R"({"pattern":"cut"})")}}}));
  auto parsed = parse(read_text(store()));
  ASSERT_TRUE(parsed.has_value());
  auto read = Conversation::from_store(*parsed, "Claude");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(testing::entries_text(*read), testing::entries_text(session->conversation()));
}

// Stop asks the run to end its turn but keeps the run, and the queued text moves to the composer
// instead of being sent. Closing then has to finish the turn without a turn end from the agent,
// checkpoint and save included.
TEST_F(Session, StopWithAndWithoutARunAndClosingMidTurn) {
  auto session = open();
  checked(*session);
  session->send("Go");
  session->send("Then this");
  session->stop();
  EXPECT_EQ(run().stops, 1);
  EXPECT_EQ(session->conversation().phase, Phase::Stopping);
  EXPECT_EQ(session->take_composer_text(), std::optional<std::string>("Then this"));
  // Taking the text empties it, so it can't be placed in the composer twice.
  EXPECT_EQ(session->take_composer_text(), std::nullopt);

  // Made after the stop but before the close, and still part of the turn: the checkpoint written
  // by `close` must include it.
  agent_step("Trim");
  session->close();
  EXPECT_TRUE(run().closed);
  EXPECT_FALSE(session->running());
  EXPECT_EQ(session->conversation().phase, Phase::Idle);
  EXPECT_EQ(checkpoints(*session), 1u);
  EXPECT_TRUE(fs::exists(store()));
}

// Covers a check and a run that disagree. The run ends with a refused sign-in, which makes the
// session check again; the driver still answers signed in, so readiness alone would tell the
// person nothing and the chat gets the driver's own note instead.
TEST_F(Session, AFoundSignInThatARunRefusedIsNoted) {
  auto session = open();
  checked(*session);
  session->send("Go");
  run().events = {{TurnEnd{401, std::nullopt, "Not logged in", true, false, false}}};
  (void)session->poll();
  // True here also shows that the poll above started a check, since `settle` returns false when
  // none is pending.
  EXPECT_TRUE(settle(*session));
  ASSERT_TRUE(last_note(*session));
  EXPECT_EQ(last_note(*session)->text, "Refused sign-in.");
  EXPECT_TRUE(last_note(*session)->problem);
}

// Shell lines of a turn in which the stand-in agent plays its side of the product's MCP server: it starts the
// command its configuration names (`find_server` sets `command` and `args` from the agent's files in "$D"), shakes
// hands, calls the edit tool and, when asked, the prompt tool, and keeps both answers in "$D/edit" and "$D/reply".
std::string agent_turn(std::string_view find_server, bool prompt) {
  // The doubled braces are fmt's escape for single ones in the Python text; `find_server` is
  // inserted as it is, so its braces stay single. It lands at the script's top level and must not
  // be indented. Quoting 'AGENT_END' keeps the shell from expanding anything in the script, which
  // is why "$D" is passed as an argument. `ask` writes one request and blocks for one line, so the
  // edit is finished before the prompt is sent, and the script stands still until the prompt is
  // answered.
  return fmt::format(R"(python3 - "$D" <<'AGENT_END'
import json, subprocess, sys
d = sys.argv[1]
{}
tool = subprocess.Popen([command, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
def send(message):
    tool.stdin.write(json.dumps(message) + '\n')
    tool.stdin.flush()
def ask(n, method, params):
    send({{'jsonrpc': '2.0', 'id': n, 'method': method, 'params': params}})
    return json.loads(tool.stdout.readline())
ask(0, 'initialize', {{'protocolVersion': '2025-06-18', 'capabilities': {{}}, 'clientInfo': {{'name': 'agent', 'version': '2'}}}})
send({{'jsonrpc': '2.0', 'method': 'notifications/initialized'}})
def call(n, name, arguments):
    result = ask(n, 'tools/call', {{'name': name, 'arguments': arguments}})['result']
    return ('error: ' if result['isError'] else '') + result['content'][0]['text']
open(d + '/edit', 'w').write(call(1, 'apply', {{'label': 'Agent track', 'commands': [{{'addTrack': {{'kind': 'audio'}}}}]}}))
if {}:
    open(d + '/reply', 'w').write(call(2, 'agent_prompt', {{'tool_name': 'mcp__nimbrello__export', 'input': {{'path': 'out.mov'}}, 'tool_use_id': 'toolu_1'}}))
tool.stdin.close()
tool.wait()
AGENT_END
)",
                     find_server, prompt ? "True" : "False");
}

// Claude Code's run names its "mcp.json" after "--mcp-config".
constexpr std::string_view kFromMcpJson = R"(argv = open(d + '/argv').read().split('\n')
server = json.load(open(argv[argv.index('--mcp-config') + 1]))['mcpServers']['nimbrello']
command, args = server['command'], server['args'])";
// Codex gets its servers in the thread's configuration, the stand-in's fourth input line.
constexpr std::string_view kFromThreadConfig =
    R"(config = json.loads(open(d + '/input').read().split('\n')[3])['params']['config']
command, args = config['mcp_servers.nimbrello.command'], config['mcp_servers.nimbrello.args'])";

// With the project open in a real engine host, whose activity log the agents' edits land in.
class SessionWithHost : public Session {
 protected:
  void SetUp() override {
    package_.record({1});
    host_ = app::testing::opened_host(EngineHost::open(package_.path(), app::testing::HostPackage::options()));
    // A fatal failure during set-up keeps the test body from running, so the tests may use `host_`
    // without checking it.
    ASSERT_TRUE(host_);
  }
  std::unique_ptr<AgentSession> open_on_host(std::shared_ptr<Driver> driver, std::string cli = "/opt/nimbrello") {
    // Uses the host's own activity log, so edits made through the host are the ones the session
    // counts for its turns. These sessions run on the real clock; `step` has no effect on them.
    return std::make_unique<AgentSession>(package_.path(), host_->state_folder(), std::move(driver), std::move(cli),
                                          host_->activity(), SessionSurroundings{});
  }
  void edit(const char* author, const std::string& label) {
    // Goes in over the host's HTTP interface under a named author, so the step is logged as an
    // agent's edit would be: "other" appears in the log as "agent:other".
    const http::EngineHTTPClient client = app::testing::agent_client(package_.twin(), author);
    ASSERT_TRUE(client.post("apply", app::testing::add_track_body(label), 10).has_value()) << label;
  }
  // Ends the fake run's turn; the index of the checkpoint it left.
  std::size_t end_turn(AgentSession& session, std::size_t run) {
    // The turn must have changed the project, because a turn with no steps leaves no checkpoint
    // and the check below would fail.
    driver_->made.at(run)->events = {{TurnEnd{}}};
    (void)session.poll();
    const auto& entries = session.conversation().entries;
    EXPECT_FALSE(entries.empty());
    // The check before this one doesn't end the function, so emptiness is tested again before
    // `back` is used.
    EXPECT_TRUE(!entries.empty() && std::holds_alternative<Checkpoint>(entries.back().value));
    return entries.size() - 1;
  }

  // Declared before the host, so it is destroyed after it and the project outlasts the engine that
  // has it open.
  app::testing::HostPackage package_;
  std::unique_ptr<EngineHost> host_;
};

// Walks one checkpoint through the outcomes of a restore: refused, waiting for confirmation, done,
// already undone and no longer possible. The checkpoint's index stays good throughout because
// later entries are added behind it.
TEST_F(SessionWithHost, RestoreGoesBackThroughTheUndoHistory) {
  auto session = open_on_host(driver_);
  checked(*session);
  session->send("Add two tracks");
  // Both edits are made after `send` and before the turn's end, which is what makes them this
  // turn's steps.
  edit("claude", "One");
  edit("claude", "Two");
  const std::size_t turn = end_turn(*session, 0);
  const std::size_t entries = session->conversation().entries.size();

  // Past the end, or not a checkpoint: nothing changes and nothing is said.
  EXPECT_EQ(session->restore(entries + 3, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  EXPECT_EQ(session->restore(0, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  EXPECT_EQ(session->conversation().entries.size(), entries);

  // Not while a turn runs.
  session->send("And one more");
  EXPECT_EQ(session->restore(turn, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  ASSERT_TRUE(last_note(*session));
  EXPECT_EQ(last_note(*session)->text, "Claude is still working. Stop it first, then Restore.");
  // Ended by hand and not with `end_turn`, since this turn made no edit and so leaves no
  // checkpoint.
  driver_->made[0]->events = {{TurnEnd{}}};
  (void)session->poll();

  // Later edits by someone else need a confirmation, and a warning that no longer holds asks again.
  edit("other", "Three");
  const RestoreOutcome first = session->restore(turn, std::nullopt, *host_);
  ASSERT_TRUE(std::holds_alternative<RestoreOutcome::ConfirmFirst>(first.value));
  const std::string stale = std::get<RestoreOutcome::ConfirmFirst>(first.value).warning;
  EXPECT_EQ(stale, later_words({{std::nullopt, "Three", "agent:other", 0}}));
  edit("other", "Four");
  // The text confirmed named "Three" alone, but "Four" has come since. A confirmation covers
  // exactly what the person was shown, so the session asks again with a new warning.
  const RestoreOutcome again = session->restore(turn, stale, *host_);
  ASSERT_TRUE(std::holds_alternative<RestoreOutcome::ConfirmFirst>(again.value));
  const std::string warning = std::get<RestoreOutcome::ConfirmFirst>(again.value).warning;
  EXPECT_NE(warning, stale);
  // One added space is enough to be refused: the confirmed text must equal the current warning.
  EXPECT_EQ(session->restore(turn, warning + " ", *host_).value.index(), first.value.index());

  // Goes back past the turn's own two steps and the two later ones, hence the 4 steps in the note.
  // The agent is told too, through `tell`, in a text that names the turn by its first step, "One".
  EXPECT_EQ(session->restore(turn, warning, *host_), RestoreOutcome{RestoreOutcome::Restored{}});
  ASSERT_TRUE(last_note(*session));
  EXPECT_EQ(last_note(*session)->text,
            "Restored to before that turn: undid 4 steps. The chat stays. Redo brings them back until you make a new "
            "edit.");
  EXPECT_EQ(session->conversation().tell,
            (std::vector<std::string>{"The person restored the project to before your turn that made \"One\": 4 steps "
                                      "undone. Read the project again before you rely on what you did."}));
  EXPECT_TRUE(fs::exists(host_->state_folder() / "agent" / "conversation.json"));

  // Undone: redo would bring it back. Then a new edit clears the redo list, and the steps are gone.
  EXPECT_EQ(session->restore(turn, warning, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  EXPECT_EQ(last_note(*session)->text, "That turn's changes are already undone. Redo brings them back.");
  edit("other", "Five");
  EXPECT_EQ(session->restore(turn, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  EXPECT_TRUE(last_note(*session)->text.starts_with("Can't restore this turn: its steps aren't in the undo history"));
  // Asking again for the same impossible restore gives the same outcome but must not add the same
  // note a second time.
  const std::size_t said = session->conversation().entries.size();
  EXPECT_EQ(session->restore(turn, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::NotRestored{}});
  EXPECT_EQ(session->conversation().entries.size(), said);

  // One step of a turn of its own, with nothing after it.
  session->send("One more track");
  edit("claude", "Six");
  const std::size_t single = end_turn(*session, 0);
  // Nothing was edited after this turn, so it is restored without a confirmation, and the texts
  // use the singular for one step.
  EXPECT_EQ(session->restore(single, std::nullopt, *host_), RestoreOutcome{RestoreOutcome::Restored{}});
  EXPECT_EQ(last_note(*session)->text,
            "Restored to before that turn: undid 1 step. The chat stays. Redo brings it back until you make a new "
            "edit.");
  EXPECT_EQ(session->conversation().tell.back(),
            "The person restored the project to before your turn that made \"Six\": 1 step undone. Read the project "
            "again before you rely on what you did.");
  EXPECT_EQ(host_->next_steps().redo->label, "Six");
}

// The whole road of a permission prompt: the stand-in agent posts it with curl to the engine host's route, as the
// product's command-line tool would, the desk raises it in the chat, and the person's choice is curl's answer.
TEST_F(SessionWithHost, APermissionPromptGoesThroughTheDeskAndBack) {
  const auto curl = locate::find_program(locate::search_path(std::nullopt, environment_snapshot(), "/"), "curl");
  if (!curl) {
    // A missing program is a skip on a developer's machine but a failure in CI, where a skip could
    // go unnoticed.
    if (std::getenv("CI")) FAIL() << "curl is needed to post the prompt";
    GTEST_SKIP() << "no curl on this machine";
  }
  // The port and token are read from the running host's lock file; the script gets them through
  // the environment to reach the host's route.
  const std::optional<SessionLock> lock = read_lock(package_.twin());
  ASSERT_TRUE(lock && lock->port && lock->token);
  // The reply is written to its file before the result line that ends the turn. Once the session
  // is idle the file is therefore complete, and the checks below need no wait of their own.
  // `$(...)` drops trailing newlines and `printf '%s'` adds none, so the file can be compared
  // exactly.
  const std::string prompt =
      "reply=$(curl --silent --show-error --max-time 60 --header \"Authorization: Bearer $TEST_TOKEN\" "
      "--header 'Content-Type: application/json' "
      "--data-binary '{\"tool_name\":\"Bash\",\"input\":{\"command\":\"ls\"},\"tool_use_id\":\"toolu_1\"}' "
      "\"http://127.0.0.1:$TEST_PORT/v1/agentPrompt\")\n"
      "printf '%s' \"$reply\" > \"$D/reply-$n\"\n" +
      testing::lines({R"({"type":"result","session_id":"s2"})"});
  testing::ClaudeStandIn stand_in;
  stand_in.turns = {prompt, prompt};
  const fs::path program = stand_in.write(scratch_.path());
  // Stands in for the person's shell. It drops the first argument and runs the second as the
  // command, so nothing from a real shell's start-up files gets in.
  testing::write_script(scratch_ / "shell", "exec /bin/sh -c \"$2\"");
  Environment environment{{"HOME", (scratch_ / "home").string()},
                          {"SHELL", (scratch_ / "shell").string()},
                          {"PATH", curl->parent_path().string() + ":/usr/bin:/bin"},
                          {"CORVELIN_CLAUDE", program.string()},
                          {"TEST_PORT", std::to_string(*lock->port)},
                          {"TEST_TOKEN", *lock->token}};
  auto driver = std::make_shared<claude::ClaudeDriver>((scratch_ / "home").string(), environment,
                                                       claude::ClaudeDriver::Options{});
  auto session = open_on_host(driver);
  // Connects the host's prompt route to this session's desk. It has to be in place before the
  // first turn, whose script posts a prompt straight away.
  host_->set_agent_prompts(PromptDesk::hook(session->prompts()));
  checked(*session);
  ASSERT_TRUE(std::holds_alternative<Readiness::SignedIn>(session->readiness().value));

  // Keeps polling, because the card and the turn's end reach the chat through `poll`. When time
  // runs out it records a failure and returns, and the test goes on.
  const auto until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      (void)session->poll();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(done());
  };
  const struct {
    std::size_t choice;
    std::string reply;
  } cases[] = {
      {0, R"({"behavior":"allow","updatedInput":{"command":"ls"}})"},
      {1, R"({"behavior":"deny","message":"The person said no to this. Carry on without it, or ask what they'd )"
          R"(rather do."})"},
  };
  // Raised before each turn, so the first is 1, matching the number the script puts in its reply
  // file's name.
  std::size_t n = 0;
  for (const auto& c : cases) {
    ++n;
    session->send("List the files");
    until([&] { return session->conversation().waiting_card().has_value(); });
    session->choose(c.choice);
    until([&] { return session->conversation().phase == Phase::Idle; });
    EXPECT_EQ(read_text(scratch_ / ("reply-" + std::to_string(n))), c.reply) << n;
  }
  EXPECT_EQ(session->conversation().session, std::optional<std::string>("s2"));
  session->close();
  EXPECT_FALSE(session->running());
}

// The stand-in Claude Code starts the real command-line tool from the run's "mcp.json", as Claude Code does, edits
// the project through it and asks through its prompt tool before an export: the edit lands in the host and is the
// turn's checkpoint, the prompt becomes a card, and Allow is the tool's answer.
TEST_F(SessionWithHost, TheAgentEditsThroughTheRealToolAndItsPromptReachesTheCard) {
  const auto python = locate::find_program(locate::search_path(std::nullopt, environment_snapshot(), "/"), "python3");
  if (!python) {
    if (std::getenv("CI")) FAIL() << "python3 is needed to play the agent's side of the tool";
    GTEST_SKIP() << "no python3 on this machine";
  }
  // The result line comes after the whole exchange with the tool, so the turn can't end before
  // both of the tool's answers are on disk.
  const std::string turn = agent_turn(kFromMcpJson, true) + testing::lines({R"({"type":"result","session_id":"s3"})"});
  testing::ClaudeStandIn stand_in;
  stand_in.turns = {turn};
  const fs::path program = stand_in.write(scratch_.path());
  testing::write_script(scratch_ / "shell", "exec /bin/sh -c \"$2\"");
  Environment environment{{"HOME", (scratch_ / "home").string()},
                          {"SHELL", (scratch_ / "shell").string()},
                          {"PATH", python->parent_path().string() + ":/usr/bin:/bin"},
                          {"CORVELIN_CLAUDE", program.string()}};
  auto driver = std::make_shared<claude::ClaudeDriver>((scratch_ / "home").string(), environment,
                                                       claude::ClaudeDriver::Options{});
  auto session = open_on_host(driver, (checkout::build() / "nimbrello").string());
  host_->set_agent_prompts(PromptDesk::hook(session->prompts()));
  checked(*session);
  ASSERT_TRUE(std::holds_alternative<Readiness::SignedIn>(session->readiness().value));

  const auto until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      (void)session->poll();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(done());
  };
  session->send("Add a music track, then export");
  until([&] { return session->conversation().waiting_card().has_value(); });
  // The edit came first and is in the host already, made by the agent.
  ASSERT_TRUE(host_->next_steps().undo.has_value());
  // Can be checked without waiting: the script sends its prompt after the edit has been answered,
  // so a card on screen means the step is in the undo history.
  EXPECT_EQ(host_->next_steps().undo->label, "Agent track");
  EXPECT_EQ(host_->next_steps().undo->author, "agent:nimbrello");
  session->choose(0);
  until([&] { return session->conversation().phase == Phase::Idle; });
  EXPECT_NE(read_text(scratch_ / "edit").find(R"("revision":)"), std::string::npos) << read_text(scratch_ / "edit");
  // The prompt's input comes back unchanged as `updatedInput`, which shows that the person's
  // choice travelled from the card through the desk and the tool to the agent.
  EXPECT_EQ(read_text(scratch_ / "reply"), R"({"behavior":"allow","updatedInput":{"path":"out.mov"}})");
  const auto& entries = session->conversation().entries;
  ASSERT_FALSE(entries.empty());
  const auto* checkpoint = std::get_if<Checkpoint>(&entries.back().value);
  ASSERT_NE(checkpoint, nullptr);
  EXPECT_EQ(Checkpoint::summary(*checkpoint), "Changed: Agent track");
  session->close();
}

// The stand-in Codex starts the real command-line tool from the thread configuration's "mcp_servers" entry and
// edits the project through it; the edit is the turn's checkpoint.
TEST_F(SessionWithHost, CodexEditsThroughTheRealToolFromItsThreadConfiguration) {
  const auto python = locate::find_program(locate::search_path(std::nullopt, environment_snapshot(), "/"), "python3");
  if (!python) {
    if (std::getenv("CI")) FAIL() << "python3 is needed to play the agent's side of the tool";
    GTEST_SKIP() << "no python3 on this machine";
  }
  testing::CodexStandIn stand_in;
  // The reply first acknowledges the turn, then plays the agent's side of the tool, then reports
  // the turn completed. In that order the edit lies within the turn and is counted in its
  // checkpoint. No prompt is asked for, so this test connects no desk to the host.
  stand_in.replies[5] =
      testing::lines({R"({"id":4,"result":{"turn":{"id":"t1"}}})"}) + agent_turn(kFromThreadConfig, false) +
      testing::lines(
          {R"({"method":"turn/completed","params":{"threadId":"th1","turn":{"id":"t1","status":"completed"}}})"});
  const fs::path program = stand_in.write(scratch_.path());
  testing::write_script(scratch_ / "shell", "exec /bin/sh -c \"$2\"");
  Environment environment{{"HOME", (scratch_ / "home").string()},
                          {"SHELL", (scratch_ / "shell").string()},
                          {"PATH", python->parent_path().string() + ":/usr/bin:/bin"},
                          {"CORVELIN_CODEX", program.string()}};
  auto driver =
      std::make_shared<codex::CodexDriver>((scratch_ / "home").string(), environment, codex::CodexDriver::Options{});
  auto session = open_on_host(driver, (checkout::build() / "nimbrello").string());
  checked(*session);
  ASSERT_TRUE(std::holds_alternative<Readiness::SignedIn>(session->readiness().value));
  session->send("Add a music track");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  (void)session->poll();
  // Ends when the turn is over or after 30 seconds; the assertion below tells the two apart.
  while (session->conversation().phase != Phase::Idle && std::chrono::steady_clock::now() < deadline) {
    (void)session->poll();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(session->conversation().phase, Phase::Idle);
  EXPECT_NE(read_text(scratch_ / "edit").find(R"("revision":)"), std::string::npos) << read_text(scratch_ / "edit");
  ASSERT_TRUE(host_->next_steps().undo.has_value());
  EXPECT_EQ(host_->next_steps().undo->author, "agent:nimbrello");
  const auto* checkpoint = std::get_if<Checkpoint>(&session->conversation().entries.back().value);
  ASSERT_NE(checkpoint, nullptr);
  EXPECT_EQ(Checkpoint::summary(*checkpoint), "Changed: Agent track");
  session->close();
}

}  // namespace
}  // namespace corvelin::app::agent::session_test
