/*
 * Drives the desk from both ends: asks run on threads of their own while the test thread plays the
 * run, taking prompts from the event channel and answering them by id. Each desk counts its ids
 * from 0, so the tests can expect exact numbers, including those spent by refused asks. The body
 * tests check the JSON on either side, and the last test sends a prompt through a real loopback
 * server with curl.
 */
#include "app/agent_model/prompts.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/loopback_engine.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/testing/json_text.h"
#include "core/json/writer.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::app::agent {
namespace {

using namespace std::chrono_literals;
using testing::json_value;

PromptAnswer allow(JSONValue input) { return {PromptAnswer::Allow{std::move(input)}}; }
PromptAnswer deny(std::string message) { return {PromptAnswer::Deny{std::move(message)}}; }

// An ask on a thread of its own, as the engine server's request threads ask.
std::future<PromptAnswer> ask_later(PromptDesk& desk, std::string tool, std::string input = "{}") {
  // The future of such a thread blocks in its destructor until the thread ends, so a test must
  // have every ask answered or refused before it returns. The desk is held by reference and must
  // outlive the thread.
  return std::async(std::launch::async, [&desk, tool = std::move(tool), input = json_value(input)] {
    return desk.ask(tool, input, std::nullopt);
  });
}

// The next prompt that reached the run, waiting for it a while.
Prompt next_prompt(Receiver<DriverEvent>& events) {
  std::optional<DriverEvent> event = events.receive_for(10s);
  EXPECT_TRUE(event.has_value()) << "no prompt came";
  const Prompt* prompt = event ? std::get_if<Prompt>(&event->value) : nullptr;
  EXPECT_NE(prompt, nullptr);
  // A fatal assertion can't be used in a function that returns a value, so a missing prompt is
  // reported above and a blank one is returned for the caller's checks to go on with.
  return prompt ? *prompt : Prompt{};
}

// Takes the full 50 ms when the ask is rightly still blocked, and returns sooner if an answer is
// there.
bool still_waiting(std::future<PromptAnswer>& answer) { return answer.wait_for(50ms) == std::future_status::timeout; }

// Holds a desk and both ends of one event channel. The desk starts with no run, and the ends sit
// behind pointers so that a test can destroy the receiving one alone. Attaching passes a copy of
// the sender, so the fixture's own keeps the channel open after a detach.
class Desk : public ::testing::Test {
 protected:
  Desk() {
    auto [sender, receiver] = make_channel<DriverEvent>();
    events_ = std::make_unique<Receiver<DriverEvent>>(std::move(receiver));
    sender_ = std::make_unique<Sender<DriverEvent>>(std::move(sender));
  }
  void attach() { desk_.attach(*sender_); }

  PromptDesk desk_;
  std::unique_ptr<Receiver<DriverEvent>> events_;
  std::unique_ptr<Sender<DriverEvent>> sender_;
};

TEST_F(Desk, AnAskWithNoRunIsRefusedAtOnceAndSpendsAnId) {
  // Asked on the test's own thread, which works only because the refusal comes without waiting. It
  // uses up id 0, so the next prompt carries 1.
  EXPECT_EQ(desk_.ask("Bash", json_value("{}"), std::nullopt), deny("No conversation is running in the panel."));
  attach();
  auto answer = ask_later(desk_, "Bash", R"({"command":"ls"})");
  const Prompt prompt = next_prompt(*events_);
  EXPECT_EQ(prompt, (Prompt{"Bash", std::nullopt, json_value(R"({"command":"ls"})"), 1}));
  desk_.answer(prompt.id, allow(prompt.input));
  EXPECT_EQ(answer.get(), allow(json_value(R"({"command":"ls"})")));
}

TEST_F(Desk, AnswersReachOnlyTheirOwnAskers) {
  attach();
  auto first = ask_later(desk_, "Read");
  const Prompt n = next_prompt(*events_);
  // Started only after the first prompt has arrived, which fixes the order of the two ids.
  auto second = ask_later(desk_, "Write");
  const Prompt n1 = next_prompt(*events_);
  EXPECT_EQ(n.tool, "Read");
  EXPECT_EQ(n1.id, n.id + 1);

  desk_.answer(n1.id, deny("not that one"));
  EXPECT_EQ(second.get(), deny("not that one"));
  // The later prompt was answered first, so this shows that answers go by id and not by the order
  // of asking.
  EXPECT_TRUE(still_waiting(first));
  desk_.answer(n1.id, allow(json_value("1")));  // answered already: dropped
  desk_.answer(77, allow(json_value("2")));     // never asked
  EXPECT_TRUE(still_waiting(first));
  desk_.answer(n.id, allow(json_value("3")));
  EXPECT_EQ(first.get(), allow(json_value("3")));
}

TEST_F(Desk, AStopRefusesWhatWaitsAndKeepsTheRunAttached) {
  attach();
  auto first = ask_later(desk_, "Bash");
  // Seeing the prompt proves that the ask is filed. A refusal sent earlier could miss it and leave
  // it waiting for good.
  next_prompt(*events_);
  auto second = ask_later(desk_, "Bash");
  next_prompt(*events_);
  desk_.refuse_all("The person pressed Stop.");
  EXPECT_EQ(first.get(), deny("The person pressed Stop."));
  EXPECT_EQ(second.get(), deny("The person pressed Stop."));

  auto third = ask_later(desk_, "Edit");
  const Prompt prompt = next_prompt(*events_);
  // The refused asks had 0 and 1; refusing does not restart the count.
  EXPECT_EQ(prompt.id, 2u);
  desk_.answer(prompt.id, allow(json_value("{}")));
  EXPECT_EQ(third.get(), allow(json_value("{}")));
}

TEST_F(Desk, DetachingRefusesWhatWaitsAndLaterAsks) {
  attach();
  auto waiting = ask_later(desk_, "Bash");
  next_prompt(*events_);
  desk_.detach("The project closed.");
  EXPECT_EQ(waiting.get(), deny("The project closed."));
  EXPECT_EQ(desk_.ask("Bash", json_value("{}"), std::nullopt), deny("No conversation is running in the panel."));
  // The one prompt sent was taken above, so an empty channel shows that the ask after the detach
  // sent nothing.
  EXPECT_EQ(events_->try_receive(), std::nullopt);
}

// A run that is gone no longer receives; its prompt waits until a refusal settles it.
TEST_F(Desk, APromptNobodyReceivesWaitsForTheRefusal) {
  attach();
  events_.reset();
  auto waiting = ask_later(desk_, "Bash");
  // With the receiver gone there is no prompt to wait for, so a pause gives the ask time to file
  // itself.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(still_waiting(waiting));
  desk_.refuse_all("");
  EXPECT_EQ(waiting.get(), deny(""));
}

TEST_F(Desk, AtMostSixtyFourWait) {
  attach();
  std::vector<std::future<PromptAnswer>> asks;
  for (std::size_t i = 0; i < PromptDesk::kMostWaiting; ++i)
    asks.push_back(ask_later(desk_, "Bash " + std::to_string(i)));
  // The threads start in no fixed order, so "Bash 0" may have any id from 0 to 63; the map finds
  // it by its tool text.
  std::map<std::string, std::uint64_t> ids;  // the asks race for their ids
  for (std::size_t i = 0; i < PromptDesk::kMostWaiting; ++i) {
    const Prompt prompt = next_prompt(*events_);
    EXPECT_EQ(prompt.id, i);  // but reach the run in id order
    ids[prompt.tool] = prompt.id;
  }
  // All 64 places are taken, so this ask is refused on the spot and can run on the test's own
  // thread.
  EXPECT_EQ(desk_.ask("Bash", json_value("{}"), std::nullopt), deny("Too many questions are waiting in the panel."));
  // The entry is removed before this call returns, so a place is free for the ask that follows.
  desk_.answer(ids["Bash 0"], allow(json_value("0")));
  EXPECT_EQ(asks[0].get(), allow(json_value("0")));
  asks[0] = ask_later(desk_, "Read");
  EXPECT_EQ(next_prompt(*events_).id, 65u);  // the refused ask spent 64
  desk_.refuse_all("done");
  // These are the 63 asks left from the first round and the one that took the freed place.
  for (auto& answer : asks) EXPECT_EQ(answer.get(), deny("done"));
}

TEST(PromptBodies, ReadsWhatIsThereAndDefaultsTheRest) {
  using prompts::Request;
  const JSONValue empty = json_value("{}");
  // A tool name or id of the wrong type counts as missing, but an input is kept whatever it is:
  // null and [1] both come through. A body that is not an object gives the defaults throughout.
  const struct {
    std::string body;
    Request request;
  } cases[] = {
      {R"({"tool_name":"Bash","input":{"command":"ls"}})", {"Bash", json_value(R"({"command":"ls"})"), {}}},
      {R"({"tool_name":"Bash"})", {"Bash", empty, {}}},
      {R"({"tool_name":"Read","input":null,"tool_use_id":"t1","extra":1})", {"Read", JSONValue(), "t1"}},
      {R"({"tool_name":5,"input":[1],"tool_use_id":7})", {"", json_value("[1]"), {}}},
      {"{}", {"", empty, {}}},
      {"[]", {"", empty, {}}},
      {R"("Bash")", {"", empty, {}}},
      {"null", {"", empty, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(prompts::read_request(json_value(c.body)), c.request) << c.body;
}

TEST(PromptBodies, RepliesAllowWithTheInputAndDenyWithTheMessage) {
  // Compared as text, so the order of the members counts as well as their values.
  EXPECT_EQ(to_compact(prompts::answer_json(allow(json_value(R"({"command":"ls"})"))).to_json()),
            R"({"behavior":"allow","updatedInput":{"command":"ls"}})");
  EXPECT_EQ(to_compact(prompts::answer_json(deny("No.")).to_json()), R"({"behavior":"deny","message":"No."})");
}

TEST_F(Desk, TheHookAsksWithTheBodysMembers) {
  auto hook = PromptDesk::hook(std::make_shared<PromptDesk>());
  // This desk has no run, so the hook replies at once and needs no thread of its own.
  EXPECT_EQ(hook(json_value("{}")),
            json_value(R"({"behavior":"deny","message":"No conversation is running in the panel."})"));

  auto shared = std::make_shared<PromptDesk>();
  shared->attach(*sender_);
  // With a run attached the hook blocks until the answer, so it must run on another thread than
  // the one answering.
  auto reply = std::async(std::launch::async, [hook = PromptDesk::hook(shared)] {
    return hook(json_value(R"({"tool_name":"Bash","tool_use_id":"toolu_1"})"));
  });
  const Prompt prompt = next_prompt(*events_);
  // The body has no input, so the prompt carries an empty object, which the allowed reply below
  // gives back. A new desk starts at id 0.
  EXPECT_EQ(prompt, (Prompt{"Bash", "toolu_1", json_value("{}"), 0}));
  shared->answer(prompt.id, allow(prompt.input));
  EXPECT_EQ(reply.get(), json_value(R"({"behavior":"allow","updatedInput":{}})"));
}

// The route as the product's command-line tool calls it: curl posts a prompt with the lock file's token to the
// engine's loopback server, and the request stays open until the prompt is answered.
class DeskOverHttp : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The base fixture's session is closed so that the project can be opened again here with the
    // app as its owner.
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    engine_ = std::make_unique<testing_support::LoopbackEngine>(session_, file_);
    ASSERT_TRUE(engine_->started());
  }
  void TearDown() override {
    // The server uses the session, so it goes before the base fixture tears down the rest.
    engine_.reset();
    EngineFixture::TearDown();
  }
  std::unique_ptr<testing_support::LoopbackEngine> engine_;
};

TEST_F(DeskOverHttp, APostWaitsForTheAnswer) {
  const auto curl = locate::find_program(locate::search_path(std::nullopt, environment_snapshot(), "/"), "curl");
  // A missing curl skips the test on a person's machine but fails it where CI is set, so it can't
  // drop out of those runs unnoticed.
  if (!curl) {
    if (std::getenv("CI")) FAIL() << "curl is needed to post the prompt";
    GTEST_SKIP() << "no curl on this machine";
  }
  auto desk = std::make_shared<PromptDesk>();
  auto [sender, events] = make_channel<DriverEvent>();
  desk->attach(sender);
  // Set before curl starts, so the request finds the desk's handler in place.
  engine_->server().set_on_agent_prompt(PromptDesk::hook(desk));

  // The 60-second limit makes curl give up if no answer comes, so the read and the wait below
  // still end.
  auto posted = av::ChildProcess::spawn(
      *curl,
      {"--silent", "--show-error", "--max-time", "60", "--header", "Authorization: Bearer " + engine_->token(),
       "--header", "Content-Type: application/json", "--data-binary",
       R"({"tool_name":"Bash","input":{"command":"ls"}})",
       "http://127.0.0.1:" + std::to_string(engine_->port()) + "/v1/agentPrompt"},
      av::ChildStreams{.input = false});
  ASSERT_TRUE(posted.has_value()) << posted.error();
  const Prompt prompt = next_prompt(events);
  EXPECT_EQ(prompt, (Prompt{"Bash", std::nullopt, json_value(R"({"command":"ls"})"), 0}));
  std::this_thread::sleep_for(100ms);
  // The outer result tells whether the check itself worked; the inner one is empty while curl is
  // still running, which is what an open request looks like from here.
  auto running = posted->try_wait_status();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->has_value()) << "curl had its answer before the prompt was answered";

  desk->answer(prompt.id, allow(prompt.input));
  // Reads until curl closes its output, so the whole reply is in hand before its exit status is
  // collected.
  EXPECT_EQ(av::read_to_end(posted->output().get()), R"({"behavior":"allow","updatedInput":{"command":"ls"}})");
  auto status = posted->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success());
}

}  // namespace
}  // namespace corvelin::app::agent
