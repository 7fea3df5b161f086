/*
 * Plays conversations with Codex through a CodexStream without a process: each test feeds in the
 * lines Codex would print and compares the events and outgoing lines that come back. Most tests
 * start from a stream whose handshake is done; the handshake tests and the reply matching test
 * start from a bare one. Table tests build a new stream for every row, because a stream carries
 * its thread, turn, running tools, last error and reset time from line to line. The replies hold
 * literal request numbers, so a request added to or taken from the handshake shifts the ids in
 * nearly every test.
 */
#include "app/agent_model/codex_stream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/json_text.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::agent::codex_stream_test {
namespace {

using namespace codex_stream;
using E = DriverEvent;
using testing::json_value;

// The members are filled by position: project, cli, instructions, variables, resume, model,
// effort. The first three are all strings, so swapping them in ThreadSetup would still compile and
// only show up as wrong values in the requests.
ThreadSetup setup() {
  return {"/home/a/Talk", "/opt/nimbrello", "the note", {}, std::nullopt, std::nullopt, std::nullopt};
}

// A text that doesn't parse is recorded as a failure and becomes a default Json, so the caller
// runs on and its own comparison may fail too. EXPECT is used because gtest's ASSERT macros can't
// be used in a function that returns a value.
Json json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Json();
}

// Every line of the said as JSON, to compare whatever order the writer puts keys in.
std::vector<Json> lines_of(const Said& said) {
  std::vector<Json> out;
  for (const std::string& line : said.lines) {
    // A line break inside a message would split it in two for a reader that takes one object per
    // line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    out.push_back(json(line));
  }
  return out;
}

std::vector<Json> jsons(std::initializer_list<std::string_view> texts) {
  std::vector<Json> out;
  for (std::string_view text : texts) out.push_back(json(text));
  return out;
}

// Feeds the lines in order and gives everything they said.
Said feed(CodexStream& stream, std::initializer_list<std::string_view> lines) {
  // Merges the events and lines of all the calls, each kind in order. What is lost is which input
  // line caused what, so a test that needs that calls line() itself.
  Said all;
  for (std::string_view line : lines) {
    Said said = stream.line(line);
    for (E& event : said.events) all.events.push_back(std::move(event));
    for (std::string& text : said.lines) all.lines.push_back(std::move(text));
  }
  return all;
}

// A stream whose thread "th1" has started: requests 1 to 3 went out, the next is 4.
CodexStream ready(ThreadSetup thread = setup()) {
  CodexStream stream(std::move(thread));
  stream.open();
  // Each reply releases the next request: the one to 1 lets config/read out as 2, the one to 2
  // lets thread/start out as 3, and the one to 3 names the thread. Nothing was queued, so no turn
  // starts here and number 4 stays free.
  feed(stream, {R"({"id":1,"result":{}})", R"({"id":2,"result":{}})", R"({"id":3,"result":{"thread":{"id":"th1"}}})"});
  EXPECT_EQ(stream.thread(), "th1");
  return stream;
}

// Gives the compact JSON of one member of "params", so a string comes back with its quotes:
// "model" gives "gpt-5" in quotes, not the bare word. Missing params, params that are no object
// and a missing key all give an empty text. The line itself must be a JSON object, since that is
// not checked before the lookup.
std::string param(const std::string& line, std::string_view key) {
  const Json message = json(line);
  const Json* params = message.as_object()->find("params");
  const Json* value = params && params->as_object() ? params->as_object()->find(key) : nullptr;
  return value ? to_compact(*value) : "";
}

TEST(CodexStream, OpensWithInitializeAsRequestOne) {
  CodexStream stream(setup());
  const std::vector<std::string> lines = stream.open();
  ASSERT_EQ(lines.size(), 1u);
  // Compares the exact text, unlike the tests that go through lines_of, so the order of the keys
  // counts here too; the expected text has them in alphabetical order at every level.
  EXPECT_EQ(lines[0],
            R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":false,)"
            R"("optOutNotificationMethods":["hook/started","hook/completed","thread/tokenUsage/updated",)"
            R"("thread/status/changed","rawResponseItem/completed","rawResponse/completed","turn/diff/updated",)"
            R"("turn/plan/updated","item/reasoning/summaryTextDelta","item/reasoning/summaryPartAdded",)"
            R"("item/reasoning/textDelta","item/commandExecution/outputDelta","item/fileChange/outputDelta",)"
            R"("item/mcpToolCall/progress"],"requestAttestation":false},)"
            R"("clientInfo":{"name":"nimbrello","title":"Nimbrello","version":"0.1.0"}}})");
  // The messages leave out the "jsonrpc" version member that JSON-RPC 2.0 normally has. The
  // comparison above covers this as well, but here the rule has a check of its own.
  EXPECT_EQ(lines[0].find("jsonrpc"), std::string::npos);
}

TEST(CodexStream, HandshakeRunsThroughConfigReadToTheThreadAndSendsWhatWasQueued) {
  ThreadSetup thread = setup();
  thread.model = "gpt-5";
  thread.effort = "high";
  CodexStream stream(thread);
  stream.open();
  ASSERT_TRUE(stream.send("first").has_value());
  const auto queued = stream.send("second");
  ASSERT_TRUE(queued.has_value());
  // Queuing is a success with nothing to say: no event and no line until the thread exists.
  EXPECT_EQ(*queued, Said{});

  Said said = feed(stream, {R"({"id":1,"result":{"userAgent":"x"}})"});
  // One reply gives two lines, and their order matters. "initialized" is a notification without an
  // id, so it uses up no number and config/read is still request 2.
  EXPECT_EQ(lines_of(said), jsons({R"({"method":"initialized"})",
                                   R"({"id":2,"method":"config/read","params":{"cwd":"/home/a/Talk"}})"}));
  EXPECT_TRUE(said.events.empty());

  // The servers found in the person's own configuration decide what thread/start switches off:
  // "mine" is disabled for this thread, while the product's own server is enabled although it is
  // listed there too. The settings are single keys with dots in them, not nested objects.
  said = feed(stream, {R"({"id":2,"result":{"config":{"mcp_servers":{"mine":{},"nimbrello":{}}}}})"});
  ASSERT_EQ(said.lines.size(), 1u);
  const Json start = json(said.lines[0]);
  EXPECT_EQ(to_compact(*start.as_object()->find("method")), R"("thread/start")");
  EXPECT_EQ(to_compact(*start.as_object()->find("id")), "3");
  const std::string config = param(said.lines[0], "config");
  EXPECT_NE(config.find(R"("mcp_servers.mine.enabled":false)"), std::string::npos);
  EXPECT_NE(config.find(R"("mcp_servers.nimbrello.enabled":true)"), std::string::npos);
  // The model goes out with thread/start, whereas the effort is looked for further down, in
  // turn/start.
  EXPECT_EQ(param(said.lines[0], "model"), R"("gpt-5")");

  said = feed(stream, {R"({"id":3,"result":{"thread":{"id":"th1"},"model":"gpt-5-codex"}})"});
  ASSERT_EQ(said.events.size(), 1u);
  // The event carries the model the reply names, "gpt-5-codex", not the "gpt-5" that was asked
  // for.
  EXPECT_EQ(said.events[0], (E{E::Started{{}, {{"nimbrello", "connected"}}, {}, "th1", "gpt-5-codex"}}));
  // Everything queued becomes one turn, its texts joined by a blank line, rather than one turn for
  // each message.
  EXPECT_EQ(lines_of(said), jsons({R"({"id":4,"method":"turn/start","params":{"threadId":"th1","effort":"high",)"
                                   R"("input":[{"type":"text","text":"first\n\nsecond","text_elements":[]}]}})"}));
  // A queue that kept its texts would send them a second time.
  EXPECT_TRUE(stream.queued().empty());

  // With the thread known, a message is a turn at once, also while another runs.
  const auto next = stream.send("third");
  ASSERT_TRUE(next.has_value());
  ASSERT_EQ(next->lines.size(), 1u);
  EXPECT_EQ(param(next->lines[0], "input"), R"([{"text":"third","text_elements":[],"type":"text"}])");
}

TEST(CodexStream, AFailedHandshakeEndsOnceAndRefusesEveryMessageAfter) {
  // Each row fails one step of the handshake. The tool server rows show how the message is
  // rewritten: whatever stands before "required MCP servers failed to initialize: " is dropped and
  // the rest goes into the brackets, so "nimbrello: timed out" is kept whole. The last row pairs a
  // resume with a missing rollout and is the one that expects the session to be reported as lost.
  const struct {
    const char* name;
    int failing;  // the request that gets the error reply
    const char* error;
    bool resume;
    std::string shown;
    bool lost;
  } cases[] = {
      {"initialize", 1, "boom", false, "boom", false},
      {"config/read with the tool server down", 2, "required MCP servers failed to initialize: nimbrello", false,
       "The project's tools wouldn't start (nimbrello).", false},
      {"the text around the tool server's failure", 3,
       "thread/start failed: required MCP servers failed to initialize: nimbrello: timed out", false,
       "The project's tools wouldn't start (nimbrello: timed out).", false},
      {"a resume of a thread that is gone", 3, "no rollout found for thread id th0", true,
       "no rollout found for thread id th0", true},
  };
  for (const auto& c : cases) {
    ThreadSetup thread = setup();
    if (c.resume) thread.resume = "th0";
    CodexStream stream(thread);
    stream.open();
    ASSERT_TRUE(stream.send("waiting").has_value());
    Said said;
    // Requests before the failing one get an empty success, which moves the handshake on. With
    // failing = 3, requests 1 and 2 succeed and 3 gets the error. Only the Said of the last reply
    // is kept, so the checks below see the failure alone.
    for (int n = 1; n <= c.failing; ++n) {
      const std::string reply =
          n == c.failing ? R"({"id":)" + std::to_string(n) + R"(,"error":{"code":-1,"message":")" + c.error + "\"}}"
                         : R"({"id":)" + std::to_string(n) + R"(,"result":{}})";
      said = stream.line(reply);
    }
    // The members not set here keep their defaults, so the expected end also has no thread: none
    // was started.
    TurnEnd end;
    end.error = c.shown;
    end.is_error = true;
    end.session_lost = c.lost;
    EXPECT_EQ(said.events, (std::vector<E>{{end}})) << c.name;
    // A failed step stops the handshake, so the request that would have come next is not sent.
    EXPECT_TRUE(said.lines.empty()) << c.name;
    // The waiting message is dropped together with the start that failed, not kept for a later
    // try.
    EXPECT_TRUE(stream.queued().empty()) << c.name;
    // Later messages get a fixed text, not the failure's own, which was already shown once in the
    // turn's end.
    const auto refused = stream.send("again");
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error(), "It didn't start properly.") << c.name;
  }
}

TEST(CodexStream, MatchesRepliesByTheirNumberOnly) {
  const struct {
    const char* name;
    const char* reply;
    bool matched;
  } cases[] = {
      {"the number", R"({"id":1,"result":{}})", true},
      {"1.0", R"({"id":1.0,"result":{}})", true},
      {"1.9 truncated", R"({"id":1.9})", true},
      {"the text \"1\"", R"({"id":"1","result":{}})", false},
      {"null", R"({"id":null,"result":{}})", false},
      {"a request never made", R"({"id":2,"result":{}})", false},
      {"a huge number", R"({"id":1e300,"result":{}})", false},
      {"an error without a message is a success", R"({"id":1,"error":{"code":5}})", true},
      {"an error that is no object", R"({"id":1,"error":"bad"})", true},
  };
  for (const auto& c : cases) {
    CodexStream stream(setup());
    stream.open();
    const Said said = stream.line(c.reply);
    EXPECT_TRUE(said.events.empty()) << c.name;
    // The two lines of a match are "initialized" and config/read, the same as after any good reply
    // to request 1.
    EXPECT_EQ(said.lines.size(), c.matched ? 2u : 0u) << c.name;
    // A matched request is done: its number answered again does nothing.
    if (c.matched) {
      EXPECT_EQ(stream.line(c.reply), Said{}) << c.name;
    }
  }
}

// The reason in Ignored tells how far a line got: "not JSON" when it didn't parse, "no method"
// when it parsed but has no text under "method", and the method's own name when the stream has no
// use for it. Blank lines give nothing at all. Spaces and a carriage return around a message do no
// harm, and turn/started works without params.
TEST(CodexStream, SortsLinesThatAreNoMessages) {
  const struct {
    const char* line;
    std::vector<E> events;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"Starting codex…", {{E::Ignored{"not JSON"}}}},
      {R"({"id":1,)", {{E::Ignored{"not JSON"}}}},
      {"[1,2]", {{E::Ignored{"no method"}}}},
      {"42", {{E::Ignored{"no method"}}}},
      {"{}", {{E::Ignored{"no method"}}}},
      {R"({"method":7,"params":{}})", {{E::Ignored{"no method"}}}},
      {R"({"method":"thread/archived"})", {{E::Ignored{"thread/archived"}}}},
      {"  {\"method\":\"turn/started\"}\r\n", {{E::Thinking{}}}},
  };
  for (const auto& c : cases) {
    CodexStream stream = ready();
    const Said said = stream.line(c.line);
    EXPECT_EQ(said.events, c.events) << c.line;
    EXPECT_TRUE(said.lines.empty()) << c.line;
  }
}

// Covers what a notification turns into, with missing and oddly typed members in many rows. A
// message that names another thread is dropped, while one that names none is taken as this
// thread's. A missing command becomes an empty text, missing changes an empty list, and a missing
// server and tool leave the bare name "mcp____". A completion still gives a result when its start
// was never seen, as with "m9".
TEST(CodexStream, TurnsNotificationsAndItemsIntoEvents) {
  using Fail = E::ToolResult;
  // Fail stands for every tool result, also the good ones; its last member tells whether the tool
  // failed. A command fails on exit code 1 even though its status is "completed", while 0.5 is cut
  // to 0 and passes. A declined file change counts as failed. The texts of a tool's result are
  // joined by line breaks, skipping entries that have none: "one", an image, 7 and "two" give
  // "one\ntwo".
  const struct {
    const char* name;
    // All lines of a row go to one stream, so a later line can rest on an earlier one. In the rate
    // limit row the first line stores 1700000000.7 as 1700000000 without an event; the second has
    // the unusable time "soon" but says that the limit is reached, so the event carries the stored
    // time.
    std::vector<std::string_view> lines;
    // Retrying holds the service's status, a kind word, and the attempt and its maximum read from
    // the message. The first pair of whole numbers around a slash wins: "2/5" followed by "6/7"
    // gives 2 and 5, and "try 2/x then -3/+4" passes over the broken pair and gives -3 and 4.
    // Without a pair both are 0, and an error detail with no word of its own gives "unknown".
    std::vector<E> events;
  } cases[] = {
      {"another thread's", {R"({"method":"turn/started","params":{"threadId":"th9","turn":{"id":"t1"}}})"}, {}},
      {"this thread's",
       {R"({"method":"turn/started","params":{"threadId":"th1","turn":{"id":"t1"}}})"},
       {{E::Thinking{}}}},
      {"a delta", {R"({"method":"item/agentMessage/delta","params":{"delta":"Hel"}})"}, {{E::ReplyDelta{"Hel"}}}},
      {"a delta without params", {R"({"method":"item/agentMessage/delta"})"}, {{E::ReplyDelta{""}}}},
      {"quiet ones",
       {R"({"method":"thread/started"})", R"({"method":"account/updated","params":[]})",
        R"({"method":"mcpServer/startupStatus/updated"})", R"({"method":"warning","params":{"message":"m"}})",
        R"({"method":"configWarning"})"},
       {}},
      {"reasoning, compaction, reply and the person's own message",
       {R"({"method":"item/started","params":{"item":{"type":"reasoning"}}})",
        R"({"method":"item/started","params":{"item":{"type":"contextCompaction"}}})",
        R"({"method":"item/started","params":{"item":{"type":"agentMessage","id":"m"}}})",
        R"({"method":"item/started","params":{"item":{"type":"userMessage"}}})",
        R"({"method":"item/completed","params":{"item":{"type":"agentMessage","text":"Done."}}})",
        R"({"method":"item/completed","params":{"item":{"type":"contextCompaction"}}})"},
       {{E::Thinking{}},
        {E::Status{"Tidying its notes\u2026"}},
        {E::ReplyStarted{}},
        {E::ReplyText{"Done."}},
        {E::Thinking{}}}},
      {"items without a type, of another type, or with no item",
       {R"({"method":"item/started","params":{"item":{"type":5}}})",
        R"({"method":"item/started","params":{"item":{"type":"webSearch"}}})",
        R"({"method":"item/started","params":{"item":[]}})", R"({"method":"item/started"})",
        R"({"method":"item/completed","params":{"item":{"type":"webSearch","id":"w"}}})",
        R"({"method":"item/completed","params":{"item":{"id":"w"}}})"},
       {{E::Ignored{"no type"}}, {E::Ignored{"webSearch"}}}},
      {"a command that fails with exit code 1",
       {R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c1","command":"ls"}}})",
        R"({"method":"item/completed","params":{"item":{"type":"commandExecution","id":"c1","status":"completed",
            "exitCode":1,"aggregatedOutput":"no such file"}}})"},
       {{E::ToolUse{"c1", "Bash", json_value(R"({"command":"ls"})")}}, {Fail{"c1", "no such file", true}}}},
      {"a command that works, with a fraction of an exit code",
       {R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c1"}}})",
        R"({"method":"item/completed","params":{"item":{"type":"commandExecution","id":"c1","status":"completed",
            "exitCode":0.5}}})"},
       {{E::ToolUse{"c1", "Bash", json_value(R"({"command":""})")}}, {Fail{"c1", "", false}}}},
      {"file changes, declined",
       {R"({"method":"item/started","params":{"item":{"type":"fileChange","id":"f1","changes":[{"path":"a"}]}}})",
        R"({"method":"item/started","params":{"item":{"type":"fileChange","id":"f2"}}})",
        R"({"method":"item/completed","params":{"item":{"type":"fileChange","id":"f1","status":"declined"}}})"},
       {{E::ToolUse{"f1", "ApplyPatch", json_value(R"({"changes":[{"path":"a"}]})")}},
        {E::ToolUse{"f2", "ApplyPatch", json_value(R"({"changes":[]})")}},
        {Fail{"f1", "", true}}}},
      {"a tool call with its result's texts",
       {R"({"method":"item/started","params":{"item":{"type":"mcpToolCall","id":"m1","server":"nimbrello",
            "tool":"timeline","arguments":{"at":3}}}})",
        R"({"method":"item/completed","params":{"item":{"type":"mcpToolCall","id":"m1","status":"completed",
            "result":{"content":[{"text":"one"},{"type":"image"},7,{"text":"two"}]}}}})"},
       {{E::ToolUse{"m1", "mcp__nimbrello__timeline", json_value(R"({"at":3})")}}, {Fail{"m1", "one\ntwo", false}}}},
      {"a tool call that failed, nameless, completed without a start",
       {R"({"method":"item/started","params":{"item":{"type":"mcpToolCall"}}})",
        R"({"method":"item/completed","params":{"item":{"type":"mcpToolCall","id":"m9","status":"failed",
            "result":null,"error":{"message":"no project"}}}})"},
       {{E::ToolUse{"", "mcp____", JSONValue()}}, {Fail{"m9", "no project", true}}}},
      {"retrying with 2/5 in the message",
       {R"({"method":"error","params":{"willRetry":true,"error":{"message":"Reconnecting... 2/5 [stream]",
            "codexErrorInfo":"serverOverloaded"}}})"},
       {{E::Retrying{std::nullopt, "overloaded", 2, 5, 0}}}},
      {"retrying without counts, and with 2/x",
       {R"({"method":"error","params":{"willRetry":true,"error":{"message":"Reconnecting"}}})",
        R"({"method":"error","params":{"willRetry":true,"error":{"message":"try 2/x then -3/+4",
            "codexErrorInfo":{"responseStreamDisconnected":{"httpStatusCode":502}}}}})",
        R"({"method":"error","params":{"willRetry":true,"error":{"message":"2/5\u00a0then 6/7",
            "codexErrorInfo":"unauthorized"}}})"},
       {{E::Retrying{std::nullopt, "unknown", 0, 0, 0}},
        {E::Retrying{502, "unknown", -3, 4, 0}},
        {E::Retrying{401, "authentication_failed", 2, 5, 0}}}},
      {"the other kind words",
       {R"({"method":"error","params":{"willRetry":true,"error":{"codexErrorInfo":"internalServerError"}}})",
        R"({"method":"error","params":{"willRetry":true,"error":{"codexErrorInfo":{"rateLimitExceeded":null}}}})",
        R"({"method":"error","params":{"willRetry":true,"error":{"codexErrorInfo":"usageLimitExceeded"}}})",
        R"({"method":"error","params":{"willRetry":true,"error":{"codexErrorInfo":"badRequest"}}})"},
       {{E::Retrying{std::nullopt, "server_error", 0, 0, 0}},
        {E::Retrying{std::nullopt, "rate_limit", 0, 0, 0}},
        {E::Retrying{std::nullopt, "rate_limit", 0, 0, 0}},
        {E::Retrying{std::nullopt, "unknown", 0, 0, 0}}}},
      {"an error Codex will not retry waits for the turn's end",
       {R"({"method":"error","params":{"willRetry":false,"error":{"message":"quota"}}})"},
       {}},
      {"rate limits: a reset time, then the limit reached",
       {R"({"method":"account/rateLimits/updated","params":{"rateLimits":{"primary":{"resetsAt":1700000000.7}}}})",
        R"({"method":"account/rateLimits/updated","params":{"rateLimits":{"primary":{"resetsAt":"soon"},
            "rateLimitReachedType":"primary"}}})",
        R"({"method":"account/rateLimits/updated","params":{"rateLimits":[]}})"},
       {{E::PlanLimit{1700000000}}}},
  };
  for (const auto& c : cases) {
    CodexStream stream = ready();
    Said all;
    for (std::string_view line : c.lines) {
      Said said = stream.line(line);
      // None of these notifications may make the stream write to the process.
      EXPECT_TRUE(said.lines.empty()) << c.name << ": " << line;
      for (E& event : said.events) all.events.push_back(std::move(event));
    }
    EXPECT_EQ(all.events, c.events) << c.name;
  }
}

TEST(CodexStream, KeepsTrackOfTheTurnAndTheRunningTools) {
  CodexStream stream = ready();
  // The first command completes without a status or exit code, which is enough to take it off the
  // list; the match goes by item id, so "c2" stays.
  feed(stream, {R"({"method":"turn/started","params":{"turn":{"id":"t1"}}})",
                R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c1","command":"ls"}}})",
                R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c2","command":"pwd"}}})",
                R"({"method":"item/completed","params":{"item":{"type":"commandExecution","id":"c1"}}})"});
  EXPECT_EQ(stream.turn(), "t1");
  ASSERT_EQ(stream.running().size(), 1u);
  EXPECT_EQ(stream.running()[0].item_id, "c2");
  // The end of the turn also clears tools that never reported completion, here "c2", so they can't
  // linger into the next turn.
  feed(stream, {R"({"method":"turn/completed","params":{"turn":{"id":"t1","status":"completed"}}})"});
  EXPECT_EQ(stream.turn(), std::nullopt);
  EXPECT_TRUE(stream.running().empty());
}

// TurnEnd is filled by position: the service's status, the thread, the error text, whether it is
// an error, whether it was interrupted, and a last flag that is false throughout. An empty error
// message falls back on the last "error" notification, but a turn that completed reports no error
// even if one came before. A usage or rate limit puts a PlanLimit ahead of the end, with the reset
// time if one was seen earlier. A turn that is null still ends, without an error.
TEST(CodexStream, EndsTurnsWithTheirStatusAndError) {
  const struct {
    const char* name;
    std::vector<std::string_view> before;
    const char* turn;
    std::vector<E> events;
  } cases[] = {
      {"completed",
       {},
       R"({"status":"completed"})",
       {{TurnEnd{std::nullopt, "th1", std::nullopt, false, false, false}}}},
      {"interrupted",
       {},
       R"({"status":"interrupted"})",
       {{TurnEnd{std::nullopt, "th1", std::nullopt, false, true, false}}}},
      {"failed with its message",
       {},
       R"({"status":"failed","error":{"message":"It broke"}})",
       {{TurnEnd{std::nullopt, "th1", "It broke", true, false, false}}}},
      {"failed with an empty message takes the last error",
       {R"({"method":"error","params":{"error":{"message":"stream closed"}}})"},
       R"({"status":"failed","error":{"message":""}})",
       {{TurnEnd{std::nullopt, "th1", "stream closed", true, false, false}}}},
      {"failed with nothing said",
       {},
       R"({"status":"failed"})",
       {{TurnEnd{std::nullopt, "th1", std::nullopt, true, false, false}}}},
      {"the last error goes with the turn that did not fail",
       {R"({"method":"error","params":{"error":{"message":"blip"}}})"},
       R"({"status":"completed"})",
       {{TurnEnd{std::nullopt, "th1", std::nullopt, false, false, false}}}},
      {"over the plan's limit, the reset time known",
       {R"({"method":"account/rateLimits/updated","params":{"rateLimits":{"primary":{"resetsAt":1800}}}})"},
       R"({"status":"failed","error":{"message":"Usage limit","codexErrorInfo":"usageLimitExceeded"}})",
       {{E::PlanLimit{1800}}, {TurnEnd{std::nullopt, "th1", "Usage limit", true, false, false}}}},
      {"rate limited, as an object",
       {},
       R"({"status":"failed","error":{"codexErrorInfo":{"rateLimitExceeded":{"httpStatusCode":429}}}})",
       {{E::PlanLimit{std::nullopt}}, {TurnEnd{429, "th1", std::nullopt, true, false, false}}}},
      {"signed out",
       {},
       R"({"status":"failed","error":{"message":"401","codexErrorInfo":"unauthorized"}})",
       {{TurnEnd{401, "th1", "401", true, false, false}}}},
      {"no turn at all", {}, "null", {{TurnEnd{std::nullopt, "th1", std::nullopt, false, false, false}}}},
  };
  for (const auto& c : cases) {
    CodexStream stream = ready();
    // What these lines give is thrown away; they only set up the last error or the reset time that
    // the end of the turn draws on.
    for (std::string_view line : c.before) stream.line(line);
    const Said said = stream.line(R"({"method":"turn/completed","params":{"turn":)" + std::string(c.turn) + "}}");
    EXPECT_EQ(said.events, c.events) << c.name;
  }
}

// "unauthorized" gives 401 both as a plain text and as a key. In the fourth row the search passes
// over 5, which is no object, and "503", which is a text, then takes 503.9 and cuts it to 503. An
// array is not searched, so [401] gives none.
TEST(CodexStream, ReadsTheServiceStatusOfAnErrorDetail) {
  const struct {
    const char* info;
    std::optional<std::int64_t> status;
  } cases[] = {
      {R"("unauthorized")", 401},
      {R"({"unauthorized":{}})", 401},
      {R"({"responseStreamDisconnected":{"httpStatusCode":502}})", 502},
      {R"({"a":5,"b":{"httpStatusCode":"503"},"c":{"httpStatusCode":503.9}})", 503},
      {R"("serverOverloaded")", std::nullopt},
      {R"({"other":{}})", std::nullopt},
      {"[401]", std::nullopt},
  };
  for (const auto& c : cases) {
    const Json info = json(c.info);
    EXPECT_EQ(error_status(&info), c.status) << c.info;
  }
  // A null pointer stands for an error without a detail, so callers can hand on a failed lookup as
  // it is.
  EXPECT_EQ(error_status(nullptr), std::nullopt);
}

// Each block is one moment at which a stop can come: the turn's id is known, the turn was asked
// for but has no id yet, the turn fails to start, and there is no thread yet.
TEST(CodexStream, StopInterruptsNowWhenTheTurnIsKnownLaterWhenItStartsAndOtherwiseEndsTheTurn) {
  {
    CodexStream stream = ready();
    feed(stream, {R"({"method":"turn/started","params":{"turn":{"id":"t1"}}})"});
    // With the id known the interrupt goes out at once, as request 4, the first number after the
    // handshake.
    EXPECT_EQ(lines_of(stream.stop()),
              jsons({R"({"id":4,"method":"turn/interrupt","params":{"threadId":"th1","turnId":"t1"}})"}));
  }
  {
    CodexStream stream = ready();
    ASSERT_EQ(stream.send("go")->lines.size(), 1u);
    // turn/start is on its way as request 4, but turn/interrupt needs a turn id, so the stop is
    // only remembered and says nothing yet.
    EXPECT_EQ(stream.stop(), Said{});
    // A reply without the turn's id leaves the stop waiting; the one with it lets the interrupt go.
    EXPECT_EQ(stream.line(R"({"id":4,"result":{"turn":{}}})"), Said{});
    ASSERT_TRUE(stream.send("more").has_value());
    // The waiting stop is spent on the first turn id that arrives, even though it belongs to a
    // message sent after the stop. "more" was request 5, which makes the interrupt 6.
    EXPECT_EQ(lines_of(stream.line(R"({"id":5,"result":{"turn":{"id":"t2"}}})")),
              jsons({R"({"id":6,"method":"turn/interrupt","params":{"threadId":"th1","turnId":"t2"}})"}));
  }
  {
    CodexStream stream = ready();
    ASSERT_TRUE(stream.send("go").has_value());
    stream.stop();
    const Said failed = stream.line(R"({"id":4,"error":{"message":"busy"}})");
    // A turn/start that is refused ends the turn as an error with Codex's message, not as
    // interrupted, although a stop was waiting.
    EXPECT_EQ(failed.events, (std::vector<E>{{TurnEnd{std::nullopt, "th1", "busy", true, false, false}}}));
    // The failed start took the waiting stop with it: the next turn's id interrupts nothing.
    ASSERT_TRUE(stream.send("again").has_value());
    EXPECT_EQ(stream.line(R"({"id":5,"result":{"turn":{"id":"t3"}}})"), Said{});
  }
  {
    CodexStream stream(setup());
    stream.open();
    ASSERT_TRUE(stream.send("queued").has_value());
    const Said said = stream.stop();
    // There is no turn that Codex could report as ended, so the stream ends it itself as
    // interrupted and without a thread. The queue is emptied too, or the stopped message would go
    // out once the thread starts.
    EXPECT_EQ(said.events, (std::vector<E>{{TurnEnd{std::nullopt, std::nullopt, std::nullopt, false, true, false}}}));
    EXPECT_TRUE(said.lines.empty());
    EXPECT_TRUE(stream.queued().empty());
  }
}

}  // namespace
}  // namespace corvelin::app::agent::codex_stream_test
