/*
 * Tests how a chat folds a run's events, and the person's own actions, into entries, a status
 * line, a phase and a list of effects. The table tests script a run as steps, play them on a fresh
 * chat through run, and let check compare all four results as short texts. Tests written out by
 * hand cover fields that the tables do not show, such as the session, the direction sent and the
 * permissions. A randomised test then mixes events, actions and reloads and checks rules that must
 * hold after every step. The last tests call the free functions for waiting times, sign-in wording
 * and questions directly.
 */
#include "app/agent_model/conversation.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/conversation_text.h"
#include "app/agent_model/testing/json_text.h"

namespace corvelin::app::agent::conversation_fold_test {
namespace {

using testing::effects_text;
using testing::entries_text;
using testing::json_value;

// A step of a case: an event of the run, or the person sending a message or pressing Stop.
struct Say {
  std::string text;
};
// Carries no data; run treats any step that is neither an event nor a message as pressing Stop.
struct StopTurn {};
using Step = std::variant<DriverEvent, Say, StopTurn>;

// These builders wrap one event each, so that a table row reads as a script of the run. Details
// that the tables do not vary, such as the refusal's tool and reason, are fixed inside them.
DriverEvent reply_started() { return {DriverEvent::ReplyStarted{}}; }
DriverEvent delta(std::string text) { return {DriverEvent::ReplyDelta{std::move(text)}}; }
DriverEvent whole(std::string text) { return {DriverEvent::ReplyText{std::move(text)}}; }
// The input is given as JSON text and parsed here. The row's wording can depend on it: a Read call
// with "/p/notes.txt" shows as "Read notes.txt".
DriverEvent use(std::string id, std::string name, std::string input = "{}") {
  return {DriverEvent::ToolUse{std::move(id), std::move(name), json_value(input)}};
}
// The result's own text is left empty; the rows show only whether the call failed.
DriverEvent result(std::string id, bool failed = false) { return {DriverEvent::ToolResult{std::move(id), "", failed}}; }
DriverEvent thinking() { return {DriverEvent::Thinking{}}; }
DriverEvent status(std::string text) { return {DriverEvent::Status{std::move(text)}}; }
DriverEvent starting(std::string name) { return {DriverEvent::ToolStarting{std::move(name)}}; }
// The id is optional because a refusal may name no tool call, and then no row changes.
DriverEvent denied(std::optional<std::string> id) { return {DriverEvent::Denied{"Bash", "no", std::move(id)}}; }
DriverEvent prompt(std::uint64_t id, std::string tool, std::string input = "{}",
                   std::optional<std::string> tool_use_id = std::nullopt) {
  return {Prompt{std::move(tool), std::move(tool_use_id), json_value(input), id}};
}
DriverEvent limit(std::optional<std::int64_t> resets_at) { return {DriverEvent::PlanLimit{resets_at}}; }
// Without an argument this is a normal end: no error, no interruption and no new session.
DriverEvent turn_end(TurnEnd end = {}) { return {end}; }
DriverEvent exited(std::optional<std::int32_t> code, std::string text) {
  return {DriverEvent::Exited{code, std::move(text)}};
}
DriverEvent started(std::vector<std::pair<std::string, std::string>> servers, std::vector<std::string> errors = {},
                    std::optional<std::string> session = std::nullopt) {
  return {DriverEvent::Started{{"tools"}, std::move(servers), std::move(errors), std::move(session), std::nullopt}};
}
// A server list that raises no note about the project's tools, for cases that are about something
// else.
const std::vector<std::pair<std::string, std::string>> kConnected = {{"nimbrello", "connected"}};

// The clock handed to every event, in seconds. Plan-limit resets are measured against it, so
// fixing it keeps the expected waiting times exact.
constexpr double kNow = 1'000'000;

// Runs the steps on a chat of "Claude" and gives the effects of all of them, in order.
std::vector<Effect> run(Conversation& chat, const std::vector<Step>& steps) {
  std::vector<Effect> effects;
  for (const Step& step : steps) {
    if (const auto* event = std::get_if<DriverEvent>(&step)) {
      // One event can cause several effects, and their order is part of what the tables check.
      for (Effect& effect : chat.apply(*event, kNow)) effects.push_back(std::move(effect));
    } else if (const auto* say = std::get_if<Say>(&step)) {
      // A text comes back only when it is to be sent now. During a turn the message is queued and
      // nothing is returned; it shows up later as an effect of the event that ends the turn.
      if (auto text = chat.say(say->text)) effects.push_back(Effect{Effect::Send{*text}});
    } else if (auto unsent = chat.stop()) {
      // Stop yields an effect only when queued messages have to be handed back to the person.
      effects.push_back(std::move(*unsent));
    }
  }
  return effects;
}

struct FoldCase {
  const char* name;
  std::vector<Step> steps;
  std::string entries;
  // No value means that the status line is blank.
  std::optional<std::string> wait;
  std::string effects = "";
  // Working is the default because most of the scripts stop in the middle of a turn; those that
  // end or never start one name Idle.
  Phase phase = Phase::Working;
};

// Each case gets its own chat, so no session, queue or open group leaks from one row into the
// next.
void check(const std::vector<FoldCase>& cases) {
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Conversation chat("Claude");
    const std::vector<Effect> effects = run(chat, c.steps);
    EXPECT_EQ(entries_text(chat), c.entries);
    EXPECT_EQ(chat.wait, c.wait);
    EXPECT_EQ(effects_text(effects), c.effects);
    EXPECT_EQ(chat.phase, c.phase);
  }
}

TEST(ConversationFold, StreamsRepliesAndGroupsToolRows) {
  // In the expected texts "did+[" is a group that still takes rows and "did[" is one that is
  // closed. Whole texts fill the started replies oldest first: with two replies started, "first"
  // lands in the earlier one although the later one was streaming last.
  check({
      {"two replies streamed, then their whole texts in the same order",
       {Say{"hi"}, reply_started(), delta("a"), reply_started(), delta("b"), whole("first"), whole("second")},
       "me:hi | reply:first | reply:second",
       std::nullopt,
       "send hi"},
      {"a delta with no open reply opens one, and the whole text replaces it",
       {Say{"hi"}, delta("par"), delta("tial"), whole("full")},
       "me:hi | reply:full",
       std::nullopt,
       "send hi"},
      {"a whole text with no reply makes its own, and later deltas open another",
       {Say{"hi"}, whole("alone"), delta("next")},
       "me:hi | reply:alone | reply:next",
       std::nullopt,
       "send hi"},
      {"two tool uses share a group; a reply closes it and the next use starts another",
       {Say{"hi"}, use("a", "Bash"), use("b", "Read", R"({"file_path":"/p/notes.txt"})"), reply_started(),
        use("c", "Bash")},
       "me:hi | did[Ran a command:running, Read notes.txt:running] | reply: | did+[Ran a command:running]",
       "Running a command\u2026",
       "send hi"},
      {"results settle rows by id; a failure shows; then the agent thinks",
       {Say{"hi"}, use("a", "Bash"), use("b", "Bash"), result("b", true), result("a")},
       "me:hi | did+[Ran a command:done, Ran a command:failed]",
       "Thinking\u2026",
       "send hi"},
      {"a hidden tool adds no row and its result leaves the running row alone",
       {Say{"hi"}, use("a", "Bash"), use("t", "TodoWrite"), result("t")},
       "me:hi | did+[Ran a command:running]",
       "Running a command\u2026",
       "send hi"},
      {"a row the agent refused stays denied when its result comes",
       {Say{"hi"}, use("a", "Bash"), denied("a"), denied(std::nullopt), result("a")},
       "me:hi | did+[Ran a command:denied]",
       "Thinking\u2026",
       "send hi"},
      {"a result before its use, and one for an unknown id, change nothing",
       {Say{"hi"}, result("a"), use("a", "Bash"), result("zzz")},
       "me:hi | did+[Ran a command:running]",
       "Running a command\u2026",
       "send hi"},
  });
}

TEST(ConversationFold, StatusLine) {
  // The rows fix which source wins the line: a running row's words and a waiting card both outrank
  // thinking. The last row shows that, without a turn, events may still add entries but leave the
  // line blank.
  check({
      {"thinking with nothing running", {Say{"hi"}, thinking()}, "me:hi", "Thinking\u2026", "send hi"},
      {"thinking while a row runs keeps its words",
       {Say{"hi"}, use("a", "Bash"), thinking()},
       "me:hi | did+[Ran a command:running]",
       "Running a command\u2026",
       "send hi"},
      {"thinking while a card waits keeps the card's line",
       {Say{"hi"}, prompt(1, "Bash", R"({"command":"ls"})"), thinking()},
       "me:hi | card(waiting):Run this command?",
       "Waiting for you",
       "send hi"},
      {"a status text, a tool being written, a hidden one",
       {Say{"hi"}, status("Compacting"), starting("Bash"), starting("TodoWrite")},
       "me:hi",
       "Running a command\u2026",
       "send hi"},
      {"a reply clears the line", {Say{"hi"}, status("x"), reply_started()}, "me:hi | reply:", std::nullopt, "send hi"},
      {"nothing sets the line while no turn runs",
       {thinking(), status("x"), starting("Bash"), use("a", "Bash"), prompt(1, "Bash")},
       "did+[Ran a command:running] | card(waiting):Run this command?",
       std::nullopt,
       "",
       Phase::Idle},
  });
}

TEST(ConversationFold, RetryingSaysWhyAndWhen) {
  const struct {
    std::string error;
    std::optional<std::int64_t> status;
    // The delay is in milliseconds and is left out of the sentence when it is zero or negative,
    // while 1 ms still reads "in 0 s". The attempt is shown only when the maximum is above zero,
    // so attempt 1 of 0 gives no brackets. Rounding goes to the nearest unit: 4500 becomes 5 s and
    // 90'000 becomes 2 min.
    std::int64_t delay_ms, attempt, max_retries;
    // A known error word picks the sentence, even beside a status such as 500. For an unknown word
    // the status is quoted, and with neither the service is said not to have answered.
    std::string wait;
  } cases[] = {
      {"rate_limit", std::nullopt, 0, 0, 0, "Over the rate limit. Trying again."},
      {"overloaded", std::nullopt, 4500, 2, 10, "Claude's service is busy. Trying again in 5 s (attempt 2 of 10)."},
      {"server_error", 500, 90'000, 1, 0, "Claude's service had a problem. Trying again in 2 min."},
      {"billing_error", std::nullopt, 0, 3, 4,
       "There's a problem with the account's billing. Trying again (attempt 3 of 4)."},
      {"authentication_failed", 401, 1, 1, 1, "Claude couldn't sign in. Trying again in 0 s (attempt 1 of 1)."},
      {"something_else", 529, 0, 0, 0, "Claude's service answered 529. Trying again."},
      {"", std::nullopt, -5, 0, -1, "Claude's service didn't answer. Trying again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Conversation chat("Claude");
    chat.say("hi");
    // The event takes the delay last, whereas the table lists it before the attempts.
    const auto effects =
        chat.apply({DriverEvent::Retrying{c.status, c.error, c.attempt, c.max_retries, c.delay_ms}}, kNow);
    EXPECT_EQ(chat.wait, c.wait);
    // Of these errors only the failed sign-in has an effect; the others just change the status
    // line.
    EXPECT_EQ(effects_text(effects), c.error == "authentication_failed" ? "check sign-in" : "");
  }
  // A sign-in failure asks for a check whatever the phase; the line is left alone while no turn runs.
  Conversation idle("Claude");
  EXPECT_EQ(effects_text(idle.apply({DriverEvent::Retrying{401, "authentication_failed", 1, 3, 1000}}, kNow)),
            "check sign-in");
  EXPECT_EQ(idle.wait, std::nullopt);
}

TEST(ConversationFold, PlanLimitOncePerTurn) {
  // The first reset is 5400 s after the test's clock, hence 1 h 30 min. The second report in the
  // same turn adds nothing, and the next turn may report again. A reset at 1 lies far before the
  // clock, so the negative wait is shown as 0 s.
  check({
      {"twice in one turn, the second time without a reset",
       {Say{"hi"}, limit(static_cast<std::int64_t>(kNow) + 5400), limit(std::nullopt)},
       "me:hi | problem:You've reached your plan's limit. It resets in 1 h 30 min.",
       "Working\u2026",
       "send hi"},
      {"again in the next turn; a reset already past reads 0 s",
       {Say{"hi"}, limit(std::nullopt), turn_end(), Say{"again"}, limit(1)},
       "me:hi | problem:You've reached your plan's limit. | me:again | problem:You've reached your plan's limit. "
       "It resets in 0 s.",
       "Working\u2026",
       "send hi | send again"},
  });
}

TEST(ConversationFold, Prompts) {
  // Cards are not merged by prompt id: two prompts with id 7 stay two cards, each waiting for its
  // own answer.
  check({
      {"a permission card waits; a question card shows its first question",
       {Say{"hi"}, prompt(1, "Bash", R"({"command":"ls"})", "t1"),
        prompt(2, "AskUserQuestion", R"({"questions":[{"question":"Which?","options":[{"label":"A"}]}]})")},
       "me:hi | card(waiting):Run this command? | card(waiting):Which?",
       "Waiting for you",
       "send hi"},
      {"a prompt id used twice makes two cards",
       {Say{"hi"}, prompt(7, "Bash"), prompt(7, "Bash")},
       "me:hi | card(waiting):Run this command? | card(waiting):Run this command?",
       "Waiting for you",
       "send hi"},
  });

  // Allowed at once by the auto mode, or by the chat's own permissions: a note and the answer, no card.
  Conversation chat("Claude");
  chat.mode = permissions::Mode::automatic;
  chat.chat_allowed.insert("Bash");
  chat.say("hi");
  auto effects = chat.apply(prompt(3, "mcp__nimbrello__timeline", R"({"detail":"x"})"), kNow);
  // Taking element 0 with at makes the test fail by exception if the call was not answered at
  // once.
  effects.push_back(chat.apply(prompt(4, "Bash", R"({"command":"ls"})"), kNow).at(0));
  // An answer carries the prompt's id and hands the tool's input back unchanged.
  EXPECT_EQ(effects_text(effects), R"(answer 3 allow {"detail":"x"} | answer 4 allow {"command":"ls"})");
  EXPECT_EQ(entries_text(chat), "me:hi | note:Allowed: timeline | note:Allowed for this chat: Bash");
  // No card was opened, so the line never turned to waiting for the person.
  EXPECT_EQ(chat.wait, "Working\u2026");

  // Never at once: a question, or a call that spends money (whose card offers no allow-for-this-chat).
  effects = chat.apply(prompt(5, "AskUserQuestion", "{}"), kNow);
  const auto generate = chat.apply(prompt(6, "mcp__nimbrello__assets_generate", R"({"prompt":"a cat"})"), kNow);
  // No effect means that no answer went out: both prompts stay open until the person decides.
  EXPECT_TRUE(effects.empty() && generate.empty());
  // One message, two notes and two cards. The count is asserted because the lines below index into
  // the entries.
  ASSERT_EQ(chat.entries.size(), 5u);
  const Card& question = std::get<Card>(chat.entries[3].value);
  EXPECT_FALSE(question.for_chat);
  // An input without a "questions" list still makes a card, one with no questions in it.
  EXPECT_TRUE(std::get<CardKind::Questions>(question.kind.value).questions.empty());
  EXPECT_FALSE(std::get<Card>(chat.entries[4].value).for_chat);
  EXPECT_EQ(chat.wait, "Waiting for you");
}

TEST(ConversationFold, TurnEnds) {
  // The parameters are reordered: the session comes last so that it can be left out, while TurnEnd
  // itself holds it second.
  const auto end = [](std::optional<std::int64_t> api_status, std::optional<std::string> error, bool is_error,
                      bool interrupted, bool session_lost, std::optional<std::string> session = std::nullopt) {
    return TurnEnd{api_status, std::move(session), std::move(error), is_error, interrupted, session_lost};
  };
  const TurnEnd failed = end(std::nullopt, std::nullopt, true, false, false);
  const TurnEnd failed_with_text = end(std::nullopt, "boom", true, false, false);
  // The two escaped bytes are a middle dot in UTF-8. No status comes with this end, so the wording
  // alone has to reveal that the agent is signed out.
  const TurnEnd signed_out = end(std::nullopt, "Not logged in \xc2\xb7 Please run /login", true, false, false);
  const TurnEnd unauthorised = end(401, std::nullopt, true, false, false);
  // The same end is used with and without a stored session: with one the chat restarts, without
  // one it is an ordinary failure.
  const TurnEnd lost_by_text = end(std::nullopt, "No conversation found with session ID: s1", true, false, false);
  const TurnEnd lost_by_flag = end(std::nullopt, std::nullopt, true, false, true);
  const TurnEnd interrupted = end(std::nullopt, std::nullopt, false, true, false);
  const TurnEnd with_session = end(std::nullopt, std::nullopt, false, false, false, "s2");
  // What happens to the queue depends on the end. A normal end sends the first queued message and
  // keeps the rest, a failure or a stop hands the texts back, and a lost session keeps them while
  // the last message is sent again. Texts handed back together are joined by a blank line, as in
  // "q1\n\nq2"; q1 and q2 come separately in the first case because Stop had already returned q1.
  check({
      {"stopped: running rows cut short, a card that came after Stop not answered, queued texts handed back",
       {Say{"hi"}, use("a", "Bash"), Say{"q1"}, StopTurn{}, Say{"q2"}, prompt(1, "Bash"), turn_end()},
       "me:hi | did[Ran a command:interrupted] | card(Not answered):Run this command? | note:Stopped.",
       std::nullopt,
       "send hi | unsent q1 | unsent q2",
       Phase::Idle},
      {"cut short without Stop",
       {Say{"hi"}, use("a", "Bash"), prompt(1, "Bash"), turn_end(interrupted)},
       "me:hi | did[Ran a command:interrupted] | card(Not answered):Run this command? | note:Stopped.",
       std::nullopt,
       "send hi",
       Phase::Idle},
      {"a normal end settles running rows as done",
       {Say{"hi"}, use("a", "Bash"), turn_end(with_session)},
       "me:hi | did[Ran a command:done]",
       std::nullopt,
       "send hi",
       Phase::Idle},
      {"a normal end sends only the first of three queued messages",
       {Say{"hi"}, Say{"q1"}, Say{"q2"}, Say{"q3"}, turn_end()},
       "me:hi | me:q1",
       "Working\u2026",
       "send hi | send q1"},
      {"the next queued message goes at the next end",
       {Say{"hi"}, Say{"q1"}, Say{"q2"}, turn_end(), turn_end()},
       "me:hi | me:q1 | me:q2",
       "Working\u2026",
       "send hi | send q1 | send q2"},
      {"failed with a text, the queue handed back",
       {Say{"hi"}, Say{"q1"}, Say{"q2"}, turn_end(failed_with_text)},
       "me:hi | problem:Claude's turn failed: boom",
       std::nullopt,
       "send hi | unsent q1\n\nq2",
       Phase::Idle},
      {"failed without a text",
       {Say{"hi"}, turn_end(failed)},
       "me:hi | problem:Claude's turn failed.",
       std::nullopt,
       "send hi",
       Phase::Idle},
      {"signed out by its text",
       {Say{"hi"}, turn_end(signed_out)},
       "me:hi | problem:Claude isn't signed in. Sign in, then send that again.",
       std::nullopt,
       "send hi | check sign-in",
       Phase::Idle},
      {"signed out by 401",
       {Say{"hi"}, turn_end(unauthorised)},
       "me:hi | problem:Claude isn't signed in. Sign in, then send that again.",
       std::nullopt,
       "send hi | check sign-in",
       Phase::Idle},
      {"a lost session restarts with the person's last message, the queue kept for the next end",
       {started(kConnected, {}, "s1"), Say{"hi"}, Say{"later"}, turn_end(lost_by_text)},
       "me:hi | note:Claude no longer has the earlier conversation, so it starts afresh from here.",
       "Working\u2026",
       "send hi | restart hi"},
      {"lost by the flag",
       {started(kConnected, {}, "s1"), Say{"hi"}, turn_end(lost_by_flag)},
       "me:hi | note:Claude no longer has the earlier conversation, so it starts afresh from here.",
       "Working\u2026",
       "send hi | restart hi"},
      {"no stored session: the same text is only a failure",
       {Say{"hi"}, turn_end(lost_by_text)},
       "me:hi | problem:Claude's turn failed: No conversation found with session ID: s1",
       std::nullopt,
       "send hi",
       Phase::Idle},
      {"an end while idle changes nothing",
       {turn_end(), reply_started(), whole("x"), turn_end()},
       "reply:x",
       std::nullopt,
       "",
       Phase::Idle},
  });

  // The end's session replaces the stored one; a lost one is forgotten with the direction sent.
  Conversation chat("Claude");
  chat.say("hi");
  // This end stores the session that the later end then loses, so the chat passes through both
  // changes.
  chat.apply(turn_end(with_session), kNow);
  EXPECT_EQ(chat.session, "s2");
  chat.direction = "<kit-direction>\nx\n</kit-direction>";
  chat.say("again");
  chat.apply(turn_end(lost_by_flag), kNow);
  EXPECT_EQ(chat.session, std::nullopt);
  EXPECT_EQ(chat.direction_sent, chat.direction);  // sent again with the restart
}

TEST(ConversationFold, Exits) {
  // "close run" comes before anything else an exit causes, so a restart follows the closing of the
  // old run. The error text is trimmed first: "  oops\n" shows as "oops", and " \n" counts as no
  // text. With neither code nor text the process is said to have been killed; with text but no
  // code the brackets are left out.
  check({
      {"idle: only the run closes", {exited(0, "")}, "", std::nullopt, "close run", Phase::Idle},
      {"stopping",
       {Say{"hi"}, use("a", "Bash"), StopTurn{}, Say{"q"}, exited(std::nullopt, "")},
       "me:hi | did[Ran a command:interrupted] | note:Stopped.",
       std::nullopt,
       "send hi | close run | unsent q",
       Phase::Idle},
      {"working, with a code and text, the queue handed back",
       {Say{"hi"}, use("a", "Bash"), Say{"q"}, exited(1, "  oops\n")},
       "me:hi | did[Ran a command:interrupted] | problem:Claude stopped unexpectedly (exit code 1): oops\n\nSend a "
       "message to carry on.",
       std::nullopt,
       "send hi | close run | unsent q",
       Phase::Idle},
      {"killed",
       {Say{"hi"}, exited(std::nullopt, " \n")},
       "me:hi | problem:Claude stopped unexpectedly (it was killed). Send a message to carry on.",
       std::nullopt,
       "send hi | close run",
       Phase::Idle},
      {"a code with no text",
       {Say{"hi"}, exited(137, "")},
       "me:hi | problem:Claude stopped unexpectedly (exit code 137). Send a message to carry on.",
       std::nullopt,
       "send hi | close run",
       Phase::Idle},
      {"signed out, said on its error output",
       {Say{"hi"}, exited(std::nullopt, "Invalid API key")},
       "me:hi | problem:Claude stopped unexpectedly: Invalid API key\n\nSend a message to carry on.",
       std::nullopt,
       "send hi | close run | check sign-in",
       Phase::Idle},
      {"a lost session restarts",
       {started(kConnected, {}, "s1"), Say{"hi"}, exited(1, "No conversation found with session ID: s1")},
       "me:hi | note:Claude no longer has the earlier conversation, so it starts afresh from here.",
       "Working\u2026",
       "send hi | close run | restart hi"},
  });
}

TEST(ConversationFold, StartedNotesOncePerProcess) {
  // Notes about missing tools and skipped servers are made for the first start of a process only.
  // An exit ends that process, so the next start may raise the same note again. A server that is
  // still pending raises none.
  check({
      {"the product's tools missing, then the same process again",
       {started({{"github", "connected"}}), started({})},
       "problem:The project's tools aren't connected, so Claude can't edit it.",
       std::nullopt,
       "",
       Phase::Idle},
      {"the product's tools failed, with skipped servers",
       {started({{"nimbrello", "failed"}}, {"one", "two"})},
       "problem:The project's tools didn't connect (failed), so Claude can't edit it. | problem:A tool server was "
       "skipped: one | problem:A tool server was skipped: two",
       std::nullopt,
       "",
       Phase::Idle},
      {"pending and connected are fine",
       {started({{"nimbrello", "pending"}}), exited(0, ""), started(kConnected)},
       "",
       std::nullopt,
       "close run",
       Phase::Idle},
      {"a new process announces itself again",
       {started({}), exited(0, ""), started({})},
       "problem:The project's tools aren't connected, so Claude can't edit it. | problem:The project's tools aren't "
       "connected, so Claude can't edit it.",
       std::nullopt,
       "close run",
       Phase::Idle},
  });

  Conversation chat("Claude");
  chat.apply({DriverEvent::Started{{"a"}, kConnected, {}, "s1", "opus"}}, kNow);
  // This second start names no session and no model, which must not erase the known ones; its
  // capabilities, however, replace the earlier list.
  chat.apply({DriverEvent::Started{{"b"}, kConnected, {}, std::nullopt, std::nullopt}}, kNow);
  EXPECT_EQ(chat.session, "s1");
  EXPECT_EQ(chat.model, "opus");
  EXPECT_EQ(chat.capabilities, std::vector<std::string>{"b"});
  chat.apply({DriverEvent::Ignored{"no type"}}, kNow);
  chat.apply({DriverEvent::Ignored{"not JSON"}}, kNow);
  // Ignored events are only counted; they leave no entry in the chat.
  EXPECT_EQ(chat.ignored, 2u);
  EXPECT_TRUE(chat.entries.empty());
}

TEST(ConversationFold, LongRepliesKeepTheirBlocks) {
  Conversation chat("Claude");
  chat.say("hi");
  const std::string piece(64 * 1024, 'x');
  // The first piece opens the reply and the others extend it, each ending in a blank line so that
  // it closes a paragraph. The text grows to 16 * 65538 = 1048608 bytes.
  for (int i = 0; i < 16; ++i) chat.apply(delta(piece + "\n\n"), kNow);
  const auto& reply = std::get<Entry::Reply>(chat.entries.back().value);
  EXPECT_EQ(reply.text.size(), 16 * (piece.size() + 2));
  // Blocks built up while streaming must equal those from parsing the finished text in one go.
  EXPECT_EQ(reply.blocks, markdown::parse(reply.text));
  // The whole text replaces the streamed one, so blocks left over from the long text would show up
  // in the next check.
  chat.apply(whole("**done**"), kNow);
  EXPECT_EQ(std::get<Entry::Reply>(chat.entries.back().value).blocks, markdown::parse("**done**"));
}

// Events in any order, mixed with everything the person can do and with reloads from the store: nothing
// throws, streaming never points at an entry that is no reply, a settled card keeps its outcome, and every
// reply's blocks read its text.
TEST(ConversationFold, AnyOrderKeepsTheChatWhole) {
  // The fixed seed makes the same build repeat the same run, so a step number in a failure message
  // can be reached again. Another compiler may draw differently, as the order in which function
  // arguments are evaluated is not fixed.
  std::mt19937 random(20261229);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Just three ids, so that calls, results, refusals and prompts often meet on one id, reuse it,
  // or arrive before the call they belong to.
  const std::vector<std::string> ids = {"a", "b", "c"};
  const std::vector<std::string> tools = {
      "Bash", "Read", "TodoWrite", "mcp__nimbrello__timeline", "AskUserQuestion", "mcp__nimbrello__assets_generate"};
  // Two usable questions, the second with multiple choice, and a last element that is no object
  // and has to be skipped.
  const std::string questions = R"({"questions":[{"question":"Q1","options":[{"label":"a"},{"label":"b"}]},)"
                                R"({"question":"Q2","multiSelect":true,"options":[{"label":"c"}]},"junk"]})";
  Conversation chat("Claude");
  // The first outcome seen for each card, keyed by its position in the entries. This works because
  // positions stay the same, also across a reload, until the chat is cleared.
  std::map<std::size_t, std::string> outcomes;
  for (int step = 0; step < 4000; ++step) {
    // All events are built anew at every step although at most one is applied. They include
    // extremes, such as a plan reset at the largest 64-bit number and a very long retry delay.
    std::vector<DriverEvent> events = {
        reply_started(),
        delta("**x** "),
        whole("whole"),
        use(ids[pick(3)], tools[pick(tools.size())]),
        result(ids[pick(3)], pick(2) == 0),
        thinking(),
        starting(tools[pick(tools.size())]),
        denied(ids[pick(3)]),
        prompt(pick(3), tools[pick(tools.size())], pick(2) ? questions : "[]", ids[pick(3)]),
        limit(pick(2) ? std::optional<std::int64_t>(std::numeric_limits<std::int64_t>::max()) : std::nullopt),
        turn_end(TurnEnd{pick(2) ? std::optional<std::int64_t>(401) : std::nullopt, std::nullopt,
                         pick(2) ? std::optional<std::string>("No conversation found") : std::nullopt, pick(2) == 0,
                         pick(3) == 0, pick(3) == 0}),
        exited(pick(2) ? std::optional<std::int32_t>(1) : std::nullopt, pick(2) ? "Not logged in" : ""),
        started({}, {}, "s"),
        {DriverEvent::Retrying{std::nullopt, "authentication_failed", 1, 2, 1'000'000'000'000}},
        {DriverEvent::Ignored{"x"}},
    };
    // The 15 events and 9 actions of the person share one draw. A choice of 22, for example, is
    // past the events and gives action 7, the reload.
    const std::size_t choice = pick(events.size() + 9);
    if (choice < events.size()) {
      chat.apply(events[choice], kNow);
    } else {
      switch (choice - events.size()) {
        case 0: chat.say(pick(2) ? "hello" : "  "); break;
        case 1: chat.stop(); break;
        // The number may lie beyond the options of the waiting card, or no card may be waiting at
        // all; neither may throw.
        case 2: chat.choose(pick(5)); break;
        case 3: chat.type_answer(pick(2) ? "typed" : ""); break;
        case 4: chat.settle_waiting(); break;
        case 5:
          chat.mode = pick(2) ? permissions::Mode::automatic : permissions::Mode::ask;
          chat.settle_waiting();
          break;
        case 6:
          // Half of these checkpoints have no steps, which must not upset the entries either.
          chat.add_checkpoint(1, 2, pick(2) ? std::vector<TurnStep>{{"Cut", "claude", 3}} : std::vector<TurnStep>{});
          break;
        // A reload in the middle of anything: waiting cards become settled here and enter the
        // outcome map for the first time, while those settled before must keep their outcome.
        case 7: {
          auto read = Conversation::from_store(chat.to_json(), "Claude");
          ASSERT_TRUE(read);
          chat = std::move(*read);
          break;
        }
        default:
          // Clearing is kept rare, about once in 24 * 20 = 480 steps, so the chat has time to grow
          // between clears.
          if (pick(20) == 0) {
            chat.clear();
            // Positions start again from zero, so the remembered outcomes would be compared with
            // unrelated cards.
            outcomes.clear();
          }
      }
    }
    if (chat.mark) {
      // Using at also catches an index past the end, for example one left over from before a clear
      // or a reload.
      ASSERT_TRUE(std::holds_alternative<Entry::Reply>(chat.entries.at(*chat.mark).value)) << step;
    }
    for (std::size_t index : chat.reply_order)
      ASSERT_TRUE(std::holds_alternative<Entry::Reply>(chat.entries.at(index).value)) << step;
    for (std::size_t i = 0; i < chat.entries.size(); ++i) {
      const auto* card = std::get_if<Card>(&chat.entries[i].value);
      if (!card || !card->outcome) continue;
      // emplace leaves an existing outcome alone, so the comparison is with the first one seen,
      // not with the one from the previous step.
      const auto [at, fresh] = outcomes.emplace(i, *card->outcome);
      ASSERT_TRUE(fresh || at->second == *card->outcome) << step << ": " << at->second << " became " << *card->outcome;
    }
  }
  // Streaming, replacing and reloading have all had a hand in these replies by now; whichever way
  // a reply came about, its blocks must match its text.
  for (const Entry& entry : chat.entries) {
    if (const auto* reply = std::get_if<Entry::Reply>(&entry.value)) {
      EXPECT_EQ(reply->blocks, markdown::parse(reply->text));
    }
  }
  // Guards against a run that ends with a nearly empty chat, in which the check above would prove
  // little.
  EXPECT_GT(chat.entries.size(), 10u);
}

TEST(ConversationMessage, DirectionGoesOnceAndNotesOnce) {
  Conversation chat("Claude");
  const std::string block = "<kit-direction kit=\"k\">\nCalm.\n</kit-direction>";
  chat.direction = block;
  chat.tell_agent("Restored.");
  chat.tell_agent("Read again.");
  // The message is put together in a fixed order, the parts separated by blank lines: the
  // direction, then the notes joined inside one pair of brackets, then the person's text.
  EXPECT_EQ(chat.with_context("one"), block + "\n\n(Restored. Read again.)\n\none");
  EXPECT_EQ(chat.with_context("two"), "two");  // unchanged direction, notes gone
  // The direction is compared as plain text, so a single added space is enough to have it sent
  // again.
  chat.direction = block + " ";
  EXPECT_EQ(chat.with_context("three"), block + " \n\nthree");
  chat.direction.reset();
  // The agent still has the earlier direction, so dropping it has to be said once instead of just
  // leaving the block out.
  EXPECT_EQ(chat.with_context("four"), std::string(kDirectionWithdrawn) + "\n\nfour");
  EXPECT_EQ(chat.with_context("five"), "five");  // the withdrawal goes once
  // With nothing recorded as sent, a direction set later counts as new.
  EXPECT_EQ(chat.direction_sent, std::nullopt);
}

TEST(WaitText, RoundsAndNamesTheUnits) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 s"},
      {59.4, "59 s"},
      {59.5, "1 min"},
      {89, "1 min"},
      {90, "2 min"},
      {3570, "60 min"},
      {3599, "60 min"},
      {3600, "1 h"},
      {5400, "1 h 30 min"},
      {7170, "2 h"},
      {-0.5, "0 s"},
      {-100, "0 s"},
      {std::nan(""), "0 s"},
      {1e300, "2562047788015215 h 30 min"},
      {std::numeric_limits<double>::infinity(), "2562047788015215 h 30 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(wait_text(c.seconds), c.text) << c.seconds;
}

// The phrases are found anywhere in the text and in either letter case. Near misses such as
// "logged in as you" or "login" alone must not send the person to sign in.
TEST(LooksSignedOut, ReadsTheAgentsWords) {
  const struct {
    const char* text;
    bool signed_out;
  } cases[] = {
      {"Not logged in", true},
      {"Please run /login", true},
      {"INVALID API KEY \xc2\xb7 fix it", true},
      {"error: authentication_failed", true},
      {"logged in as you", false},
      {"", false},
      {"login", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_signed_out(c.text), c.signed_out) << c.text;
}

TEST(QuestionsIn, ReadsWhatIsThereAndSkipsTheRest) {
  // Elements that are no objects are dropped from both lists, while objects with unusable fields
  // stay with empty ones. The four options of the first question therefore give three, two of them
  // blank, and a "multiSelect" that is no boolean reads as false.
  const std::vector<Question> read = questions_in(json_value(R"({"questions":[
      {"question":"Which?","header":"Pick","multiSelect":true,
       "options":[{"label":"A","description":"first"},7,{"label":3},{}]},
      "not an object",
      {"question":5,"options":"none","multiSelect":"yes"}]})"));
  const std::vector<Question> expected = {
      {"Which?", "Pick", {{"A", "first"}, {"", ""}, {"", ""}}, true},
      {"", "", {}, false},
  };
  EXPECT_EQ(read, expected);
  // Each of these inputs lacks a usable question list, and all must give an empty result instead
  // of an error.
  for (const char* input : {"null", "[]", R"({"questions":{}})", R"({"questions":"x"})", R"({})"})
    EXPECT_TRUE(questions_in(json_value(input)).empty()) << input;
}

}  // namespace
}  // namespace corvelin::app::agent::conversation_fold_test
