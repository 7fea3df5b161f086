/*
 * Feeds raw protocol lines to a CodexStream and compares the events and reply lines that come
 * back. Each test starts from running_turn, which plays the handshake up to a running turn, so
 * request numbers and question numbers are known in advance. The first two tests run tables of
 * cases, each with its own stream; the last two follow a conversation step by step through notes,
 * a refused steer, a stop and a resolved question. Replies are compared as parsed JSON, so the key
 * order of the expected text doesn't matter.
 */
#include "app/agent_model/codex_approvals.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/codex_stream.h"
#include "app/agent_model/testing/json_text.h"
#include "core/json/parse.h"

namespace corvelin::app::agent::codex_approvals_test {
namespace {

using namespace codex_stream;
using E = DriverEvent;
using testing::json_value;

// A text that doesn't parse fails the test but yields null, so the remaining cases still run.
Json json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Json();
}

std::vector<Json> jsons(const std::vector<std::string>& texts) {
  std::vector<Json> out;
  for (const std::string& text : texts) {
    // Wire ends each message with a line feed, so a message with one inside would reach Codex as
    // two.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    out.push_back(json(text));
  }
  return out;
}

// A stream with the thread "th1" and the turn "t1" running; its next request is number 4.
CodexStream running_turn() {
  CodexStream stream({"/p", "/opt/nimbrello", "note", {}, std::nullopt, std::nullopt, std::nullopt});
  // open takes request number 1. The reply to 1 brings out config/read as 2, and the reply to 2
  // the thread request as 3. The last line gives the turn its id, without which a note would not
  // be steered.
  stream.open();
  for (const char* line :
       {R"({"id":1,"result":{}})", R"({"id":2,"result":{}})", R"({"id":3,"result":{"thread":{"id":"th1"}}})",
        R"({"method":"turn/started","params":{"turn":{"id":"t1"}}})"})
    stream.line(line);
  return stream;
}

// The end of a declined elicitation's reply; a case puts the opening brace and the id in front of
// it.
constexpr const char* kDeclined = R"("result":{"_meta":null,"action":"decline","content":null}})";

TEST(CodexApprovals, TurnsCodexRequestsIntoPromptsOrAnswersThemAtOnce) {
  // Starts item c1, so that a request naming only c1 can find its command in running_.
  const std::string bash = R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c1",)"
                           R"("command":"ls -la"}}})";
  // Cut off right after the opening quote of the id; each use appends its own id and arguments.
  const std::string call = R"({"method":"item/started","params":{"item":{"type":"mcpToolCall","server":"nimbrello",)"
                           R"("tool":"kit_apply","id":")";
  // `before` holds the lines fed ahead of the request. The prompts expect number 0, since each
  // case has a fresh stream and asks one question.
  const struct {
    const char* name;
    std::vector<std::string> before;
    std::string request;
    std::vector<E> events;
    std::vector<std::string> lines;
  } cases[] = {
      {"a command with its reason",
       {},
       R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"itemId":"c1","command":"rm x",)"
       R"("reason":"tidy up"}})",
       {{Prompt{"Bash", "c1", json_value(R"({"command":"rm x","description":"tidy up"})"), 0}}},
       {}},
      {"a command named only by its running item",
       {bash},
       R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"itemId":"c1","reason":""}})",
       {{Prompt{"Bash", "c1", json_value(R"({"command":"ls -la"})"), 0}}},
       {}},
      {"a command with neither, nor params",
       {bash},
       R"({"id":"r-8","method":"item/commandExecution/requestApproval"})",
       {{Prompt{"Bash", std::nullopt, json_value(R"({"command":""})"), 0}}},
       {}},
      {"changes of an item that never started",
       {},
       R"({"id":9,"method":"item/fileChange/requestApproval","params":{"itemId":"f9"}})",
       {{Prompt{"ApplyPatch", "f9", json_value(R"({"changes":[]})"), 0}}},
       {}},
      {"changes of a running item",
       {R"({"method":"item/started","params":{"item":{"type":"fileChange","id":"f1","changes":[{"path":"a"}]}}})"},
       R"({"id":9,"method":"item/fileChange/requestApproval","params":{"itemId":"f1","reason":"why"}})",
       {{Prompt{"ApplyPatch", "f1", json_value(R"({"changes":[{"path":"a"}]})"), 0}}},
       {}},
      {"a tool call without a server name, before it started",
       {},
       R"({"id":10,"method":"mcpServer/elicitation/request","params":{"message":"Allow the tool \"kit_apply\" to run?",)"
       R"("_meta":{"codex_approval_kind":"mcp_tool_call","tool_params":{"kit":"k1"}}}})",
       {{Prompt{"mcp__nimbrello__kit_apply", std::nullopt, json_value(R"({"kit":"k1"})"), 0}}},
       {}},
      {"two running calls of the tool: the newer one",
       {call + R"(m1","arguments":{"n":1}}}})", call + R"(m2","arguments":{"n":2}}}})"},
       R"({"id":10,"method":"mcpServer/elicitation/request","params":{"serverName":"nimbrello",)"
       R"("message":"tool \"kit_apply\"","_meta":{"codex_approval_kind":"mcp_tool_call"}}})",
       {{Prompt{"mcp__nimbrello__kit_apply", "m2", json_value(R"({"n":2})"), 0}}},
       {}},
      {"another server's tool",
       {},
       R"({"id":10,"method":"mcpServer/elicitation/request","params":{"serverName":"docs","message":"tool \"find\"",)"
       R"("_meta":{"codex_approval_kind":"mcp_tool_call","tool_params":7}}})",
       {{Prompt{"mcp__docs__find", std::nullopt, JSONValue(7.0), 0}}},
       {}},
      {"an elicitation that is no tool call",
       {},
       R"({"id":11,"method":"mcpServer/elicitation/request","params":{"message":"tool \"x\"","_meta":{}}})",
       {},
       {std::string(R"({"id":11,)") + kDeclined}},
      {"a tool call whose message names no tool",
       {},
       R"({"id":11,"method":"mcpServer/elicitation/request","params":{"message":"tool \"open",)"
       R"("_meta":{"codex_approval_kind":"mcp_tool_call"}}})",
       {},
       {std::string(R"({"id":11,)") + kDeclined}},
      {"an elicitation without params",
       {},
       R"({"id":{"n":1},"method":"mcpServer/elicitation/request","params":[]})",
       {},
       {std::string(R"({"id":{"n":1},)") + kDeclined}},
      {"a method the panel doesn't know",
       {},
       R"({"id":[1],"method":"item/tool/requestUserInput"})",
       {},
       {R"({"id":[1],"error":{"code":-32601,"message":"Nimbrello doesn't answer item/tool/requestUserInput."}})"}},
  };
  for (const auto& c : cases) {
    CodexStream stream = running_turn();
    // Output of the earlier lines is dropped; only what the request itself brings out is compared.
    for (const std::string& line : c.before) stream.line(line);
    const Said said = stream.line(c.request);
    EXPECT_EQ(said.events, c.events) << c.name;
    EXPECT_EQ(jsons(said.lines), jsons(c.lines)) << c.name;
    // A case that expects reply lines was settled at once and leaves no question; one that expects
    // a prompt leaves exactly one waiting.
    EXPECT_EQ(stream.questions().size(), c.lines.empty() ? 1u : 0u) << c.name;
  }
}

TEST(CodexApprovals, AnswersGoBackOnceWithTheirDecision) {
  // One id is a string and the other a number; both must come back in the type they were sent.
  const std::string elicitation =
      R"({"id":"e1","method":"mcpServer/elicitation/request","params":{"message":"tool \"timeline\"",)"
      R"("_meta":{"codex_approval_kind":"mcp_tool_call"}}})";
  const std::string approval = R"({"id":5,"method":"item/commandExecution/requestApproval","params":{"command":"ls"}})";
  // The steer is request 4, the first number free after the handshake's three.
  const struct {
    const char* name;
    std::string request;
    PromptAnswer answer;
    std::vector<std::string> lines;
  } cases[] = {
      {"allowing a command",
       approval,
       {PromptAnswer::Allow{json_value(R"({"command":"other"})")}},
       {R"({"id":5,"result":{"decision":"accept"}})"}},
      {"the standard refusal",
       approval,
       {PromptAnswer::Deny{std::string(kPersonSaidNo)}},
       {R"({"id":5,"result":{"decision":"decline"}})"}},
      {"a refusal with a note steers the turn",
       approval,
       {PromptAnswer::Deny{"Use the timeline instead."}},
       {R"({"id":5,"result":{"decision":"decline"}})",
        R"({"id":4,"method":"turn/steer","params":{"threadId":"th1","expectedTurnId":"t1",)"
        R"("input":[{"type":"text","text":"Use the timeline instead.","text_elements":[]}]}})"}},
      {"accepting a tool call",
       elicitation,
       {PromptAnswer::Allow{}},
       {R"({"id":"e1","result":{"_meta":null,"action":"accept","content":{}}})"}},
      {"refusing a tool call",
       elicitation,
       {PromptAnswer::Deny{std::string(kPersonSaidNo)}},
       {std::string(R"({"id":"e1",)") + kDeclined}},
  };
  for (const auto& c : cases) {
    CodexStream stream = running_turn();
    const Said asked = stream.line(c.request);
    ASSERT_EQ(asked.events.size(), 1u) << c.name;
    // Answered by the number from the prompt, not by Codex's id.
    const std::uint64_t n = std::get<Prompt>(asked.events[0].value).id;
    const Said said = stream.answer(n, c.answer);
    EXPECT_TRUE(said.events.empty()) << c.name;
    EXPECT_EQ(jsons(said.lines), jsons(c.lines)) << c.name;
    // The first answer removed the question, so the same number gives neither lines nor events.
    EXPECT_EQ(stream.answer(n, c.answer), Said{}) << c.name;
  }
}

TEST(CodexApprovals, ANoteWithoutATurnOrARefusedSteerWaitsInFrontOfTheNextMessage) {
  CodexStream stream = running_turn();
  stream.line(R"({"id":5,"method":"item/commandExecution/requestApproval","params":{"command":"ls"}})");
  // turn_completed clears turn_ and the questions, and sends no reply for them.
  stream.line(R"({"method":"turn/completed","params":{"turn":{"status":"completed"}}})");
  // The turn's end dropped the question unanswered.
  EXPECT_TRUE(stream.questions().empty());
  EXPECT_EQ(stream.answer(0, {PromptAnswer::Allow{}}), Said{});

  // Numbering goes on after the dropped question, so this one is 1. With no turn running, the note
  // in the refusal below can't be steered and goes to notes_.
  stream.line(R"({"id":6,"method":"item/fileChange/requestApproval","params":{}})");
  const Said said = stream.answer(1, {PromptAnswer::Deny{"Not that file."}});
  EXPECT_EQ(jsons(said.lines), jsons({R"({"id":6,"result":{"decision":"decline"}})"}));
  EXPECT_EQ(stream.notes(), std::vector<std::string>{"Not that file."});

  // The thread is known, so the message goes out at once as a turn/start instead of being queued.
  const auto sent = stream.send("Now the intro.");
  ASSERT_TRUE(sent.has_value());
  ASSERT_EQ(sent->lines.size(), 1u);
  // The waiting note goes in parentheses with a blank line after it, then the message.
  EXPECT_NE(sent->lines[0].find(R"("text":"(Not that file.)\n\nNow the intro.")"), std::string::npos) << sent->lines[0];
  EXPECT_TRUE(stream.notes().empty());

  // A steer Codex refuses keeps its note for the next turn.
  CodexStream steering = running_turn();
  steering.line(R"({"id":5,"method":"item/commandExecution/requestApproval","params":{"command":"ls"}})");
  // The decline and the steer, which is request 4.
  ASSERT_EQ(steering.answer(0, {PromptAnswer::Deny{"Smaller."}}).lines.size(), 2u);
  // Refusing the steer brings out no event; reply only moves the note from the asked request into
  // notes_.
  EXPECT_EQ(steering.line(R"({"id":4,"error":{"message":"no active turn"}})"), Said{});
  EXPECT_EQ(steering.notes(), std::vector<std::string>{"Smaller."});
}

TEST(CodexApprovals, StopCancelsEveryQuestionInOrderBeforeTheInterruptAndResolvedOnesGoQuietly) {
  CodexStream stream = running_turn();
  // The ids b and a run against the alphabet, so the order expected below holds only if questions
  // are cancelled by their number.
  stream.line(R"({"id":"b","method":"item/commandExecution/requestApproval","params":{"command":"ls"}})");
  stream.line(R"({"id":"a","method":"mcpServer/elicitation/request","params":{"message":"tool \"open\"",)"
              R"("_meta":{"codex_approval_kind":"mcp_tool_call"}}})");
  stream.line(R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"command":"pwd"}})");
  // Sent as 7.0 and asked as 7: the two must compare equal for question 2 to go.
  EXPECT_EQ(stream.line(R"({"method":"serverRequest/resolved","params":{"threadId":"th1","requestId":7.0}})"), Said{});
  EXPECT_EQ(stream.questions().size(), 2u);
  EXPECT_EQ(stream.answer(2, {PromptAnswer::Allow{}}), Said{});

  const Said said = stream.stop();
  EXPECT_TRUE(said.events.empty());
  // Cancels use Codex's own ids and take no request number, so the interrupt is still 4. It comes
  // last, after the waiting requests are settled.
  EXPECT_EQ(jsons(said.lines),
            jsons({R"({"id":"b","result":{"decision":"cancel"}})",
                   R"({"id":"a","result":{"_meta":null,"action":"cancel","content":null}})",
                   R"({"id":4,"method":"turn/interrupt","params":{"threadId":"th1","turnId":"t1"}})"}));
  EXPECT_TRUE(stream.questions().empty());
  // Question numbers are never used twice.
  const Said next = stream.line(R"({"id":8,"method":"item/fileChange/requestApproval"})");
  ASSERT_EQ(next.events.size(), 1u);
  // Numbers 0, 1 and 2 are used up, though none of those questions remains, so this is 3.
  EXPECT_EQ(std::get<Prompt>(next.events[0].value).id, 3u);
}

}  // namespace
}  // namespace corvelin::app::agent::codex_approvals_test
