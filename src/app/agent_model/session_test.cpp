#include "app/agent_model/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"
#include "app/agent_model/testing/scratch.h"
#include "core/json/parse.h"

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
  Result<void, std::string> send(const std::string& text) override {
    if (*failing_ > 0) {
      --*failing_;
      return unexpected(std::string("Broken pipe"));
    }
    record_->sent.push_back(text);
    return {};
  }
  std::vector<E> poll() override { return std::exchange(record_->events, {}); }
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

  Readiness check() const override {
    std::unique_lock lock(mutex_);
    ++checks_;
    released_.wait(lock, [&] { return !hold_; });
    return answer_;
  }
  Result<std::unique_ptr<Run>, std::string> start(const StartOptions& options,
                                                  std::shared_ptr<PromptDesk>) const override {
    starts.push_back(options);
    if (start_error) return unexpected(*start_error);
    auto record = std::make_shared<RunRecord>();
    made.push_back(record);
    return std::unique_ptr<Run>(std::make_unique<FakeRun>(record, failing_sends));
  }

  void answer(Readiness readiness) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(readiness);
  }
  void hold(bool on) {
    {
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
  mutable std::vector<std::shared_ptr<RunRecord>> made;
  std::optional<std::string> start_error;
  std::shared_ptr<int> failing_sends = std::make_shared<int>(0);  // sends that fail, over every run

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  Readiness answer_{Readiness::SignedIn{"/bin/claude", "claude.ai"}};
  bool hold_ = false;
  mutable int checks_ = 0;
};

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

class Session : public ::testing::Test {
 protected:
  fs::path state() const { return scratch_ / "project" / "engine" / ".state"; }
  fs::path store() const { return state() / "agent" / "conversation.json"; }

  std::unique_ptr<AgentSession> open(SessionSurroundings surroundings = {},
                                     std::optional<std::string> cli = std::string("/opt/nimbrello")) {
    surroundings.clock = [offset = offset_] { return std::chrono::steady_clock::time_point{} + 1h + offset->load() * 1ms; };
    return std::make_unique<AgentSession>(scratch_ / "project", state(), driver_, std::move(cli), activity_,
                                          std::move(surroundings));
  }
  // Checks and waits for the answer; what `poll` said when it came.
  static bool checked(AgentSession& session) {
    session.check();
    return settle(session);
  }
  static bool settle(AgentSession& session) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool changed = false;
    while (session.checking() && std::chrono::steady_clock::now() < deadline) {
      changed = session.poll() || changed;
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(session.checking());
    return changed;
  }
  void agent_step(const std::string& label) {
    std::lock_guard lock(activity_->mutex);
    activity_->log.record(ChangeKind::edit, activity_->log.revision() + 1, label, "agent:claude", Date{0});
  }
  RunRecord& run(std::size_t n = 0) { return *driver_->made.at(n); }
  void step(std::chrono::milliseconds by) { offset_->fetch_add(by.count()); }

  ScratchFolder scratch_;
  std::shared_ptr<FakeDriver> driver_ = std::make_shared<FakeDriver>();
  std::shared_ptr<SharedActivity> activity_ = std::make_shared<SharedActivity>();
  std::shared_ptr<std::atomic<long long>> offset_ = std::make_shared<std::atomic<long long>>(0);
};

TEST_F(Session, OpensTheStoredChatAndKeepsADamagedOneAside) {
  const std::string stored = R"({"agent":"Claude","sessionId":"s1","entries":[{"kind":"mine","text":"hello"}]})";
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
    fs::remove_all(state());
    if (c.bytes) testing::write_file(store(), *c.bytes);
    testing::write_file(state() / "agent" / "conversation.json.unreadable", "older");
    auto session = open();
    EXPECT_EQ(session->conversation().entries.size(), c.entries) << c.name;
    EXPECT_EQ(session->conversation().agent, "Claude") << c.name;
    EXPECT_EQ(session->conversation().project, (scratch_ / "project").string()) << c.name;
    const std::string aside = read_text(state() / "agent" / "conversation.json.unreadable");
    if (c.kept_aside) {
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

TEST_F(Session, ReadinessChangesAndTheSignedOutRecheck) {
  auto session = open();
  EXPECT_TRUE(session->describe().starts_with("Claude checking running false activity 0/0 ")) << session->describe();
  EXPECT_TRUE(checked(*session));
  EXPECT_EQ(session->readiness(), (Readiness{Readiness::SignedIn{"/bin/claude", "claude.ai"}}));
  // The same answer again changes nothing the views show.
  EXPECT_FALSE(checked(*session));

  // A check that hangs stays pending, and no second one starts.
  driver_->hold(true);
  session->check();
  session->check();
  EXPECT_FALSE(session->poll());
  EXPECT_TRUE(session->checking());
  driver_->answer({Readiness::NotSignedIn{"/bin/claude"}});
  driver_->hold(false);
  EXPECT_TRUE(settle(*session));
  EXPECT_EQ(driver_->checks(), 3);

  // Signed out, it asks again once 5 whole seconds have passed since the last check.
  step(4999ms);
  EXPECT_FALSE(session->poll());
  EXPECT_FALSE(session->checking());
  step(1ms);
  (void)session->poll();
  EXPECT_TRUE(session->checking());
  driver_->answer({Readiness::SignedIn{"/bin/claude", "claude.ai"}});
  EXPECT_TRUE(settle(*session));
  step(60s);
  (void)session->poll();
  EXPECT_FALSE(session->checking());
  EXPECT_EQ(driver_->checks(), 4);
}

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
    auto session = open({}, c.cli);
    c.prepare(*session);
    session->send("Trim the start");
    EXPECT_TRUE(driver_->starts.empty()) << c.name;
    EXPECT_FALSE(session->running()) << c.name;
    EXPECT_EQ(session->conversation().phase, Phase::Idle) << c.name;
    const Entry::Note* note = last_note(*session);
    ASSERT_TRUE(note) << c.name;
    EXPECT_TRUE(note->problem) << c.name;
    EXPECT_NE(note->text.find(c.text), std::string::npos) << c.name << ": " << note->text;
  }

  driver_->answer({Readiness::SignedIn{"/bin/claude", ""}});
  driver_->start_error = "It wouldn't start: Permission denied";
  auto session = open();
  checked(*session);
  session->send("Trim the start");
  ASSERT_TRUE(last_note(*session));
  EXPECT_NE(last_note(*session)->text.find("It wouldn't start: Permission denied"), std::string::npos);
}

TEST_F(Session, AFailedSendIsRetriedOnceOnAFreshRun) {
  auto session = open();
  checked(*session);
  *driver_->failing_sends = 1;
  session->send("Cut the pause");
  ASSERT_EQ(driver_->made.size(), 2u);
  EXPECT_TRUE(run(0).closed);
  EXPECT_EQ(run(1).sent, (std::vector<std::string>{"Cut the pause"}));
  EXPECT_TRUE(session->running());
  EXPECT_EQ(driver_->starts[0], (StartOptions{"/bin/claude", (scratch_ / "project").string(),
                                              (state() / "agent").string(), "/opt/nimbrello", std::nullopt,
                                              std::nullopt}));

  auto twice = open();
  checked(*twice);
  driver_->made.clear();
  *driver_->failing_sends = 5;
  twice->send("Cut the pause");
  EXPECT_EQ(driver_->made.size(), 2u);
  EXPECT_FALSE(twice->running());
  ASSERT_TRUE(last_note(*twice));
  EXPECT_NE(last_note(*twice)->text.find("It closed as soon as it started."), std::string::npos);
}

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
  ASSERT_EQ(run().answers.size(), 1u);
  EXPECT_EQ(run().answers[0].id, 7u);
  EXPECT_TRUE(std::holds_alternative<PromptAnswer::Deny>(run().answers[0].answer.value));
  session->choose(0);
  EXPECT_EQ(run().answers.size(), 1u);
  run().events = {{Prompt{"Bash", "t2", json_value(R"({"command":"ls"})"), 8}}};
  (void)session->poll();
  session->choose(0);
  ASSERT_EQ(run().answers.size(), 2u);
  EXPECT_EQ(run().answers[1], (Answer{8, PromptAnswer{PromptAnswer::Allow{json_value(R"({"command":"ls"})")}}}));

  // Two turn ends in one poll: the first ends this turn (with the agent's steps) and starts the queued one;
  // the second ends that one, which made no steps.
  agent_step("Cut");
  run().events = {{TurnEnd{std::nullopt, "s9", std::nullopt, false, false, false}},
                  {TurnEnd{std::nullopt, "s9", std::nullopt, false, false, false}}};
  EXPECT_TRUE(session->poll());
  EXPECT_EQ(checkpoints(*session), 1u);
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

TEST_F(Session, StopWithAndWithoutARunAndClosingMidTurn) {
  auto session = open();
  checked(*session);
  session->send("Go");
  session->send("Then this");
  session->stop();
  EXPECT_EQ(run().stops, 1);
  EXPECT_EQ(session->conversation().phase, Phase::Stopping);
  EXPECT_EQ(session->take_composer_text(), std::optional<std::string>("Then this"));
  EXPECT_EQ(session->take_composer_text(), std::nullopt);

  agent_step("Trim");
  session->close();
  EXPECT_TRUE(run().closed);
  EXPECT_FALSE(session->running());
  EXPECT_EQ(session->conversation().phase, Phase::Idle);
  EXPECT_EQ(checkpoints(*session), 1u);
  EXPECT_TRUE(fs::exists(store()));
}

TEST_F(Session, AFoundSignInThatARunRefusedIsNoted) {
  auto session = open();
  checked(*session);
  session->send("Go");
  run().events = {{TurnEnd{401, std::nullopt, "Not logged in", true, false, false}}};
  (void)session->poll();
  EXPECT_TRUE(settle(*session));
  ASSERT_TRUE(last_note(*session));
  EXPECT_EQ(last_note(*session)->text, "Refused sign-in.");
  EXPECT_TRUE(last_note(*session)->problem);
}

}  // namespace
}  // namespace corvelin::app::agent::session_test
