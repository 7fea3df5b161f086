/*
 * Checks the line reader from the outside, through parse_line alone. A table pairs raw lines with
 * the exact events expected, covering each line type, its missing or wrongly typed fields and the
 * lines that are dropped. A second test feeds it extreme input: a replacement character, a very
 * long reply and very deep nesting. Rows do not depend on each other's order, as the reader keeps
 * nothing between lines.
 */
#include "app/agent_model/claude_stream.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/agent_model/testing/json_text.h"

namespace corvelin::app::agent::claude_stream_test {
namespace {

using E = DriverEvent;
using testing::json_value;

// Where numbers above the 64-bit range must land: 1e300, which a double can hold, and 1e999, which
// it cannot, take different paths in number() and both end here.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
// The counterpart for -1e999, where only the minus sign in the number's text decides.
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// Many rows mix good and bad entries in one line, to show that a bad entry costs only itself. In
// the init row, capability 3 and the server without a status vanish while "a", "b" and "nimbrello"
// stay. Other rows fix the difference between silence and Ignored: a known type with an unneeded
// subtype gives no event, but the unknown type "keep_alive" gives one with its name.
TEST(ClaudeStream, ReadsEveryLineTypeAndIgnoresWhatTheChatDoesNotNeed) {
  // The expected events are filled by position, so reordering the members of an event type changes
  // what these rows mean. For TurnEnd the order is API status, session, error text, is_error,
  // interrupted and one last flag, which is false in each row that spells it out. The row with
  // "aborted_streaming now" thus expects true, true, false: an error, interrupted, with no text
  // because its only entry starts with a bracket.
  const struct {
    // Printed on failure; since all rows share one expectation, it is the only quick way to tell
    // which one broke.
    const char* name;
    // Some raw literals run over several source lines. Their line breaks fall between JSON tokens,
    // where the parser takes them as white space, so each still counts as one input line.
    std::string line;
    // The full list in order. An empty one demands silence, so a handler that starts sending an
    // extra event fails here as well.
    std::vector<E> events;
  } cases[] = {
      {"blank", "", {}},
      {"white space only", " \t\r\n", {}},
      {"an array", "[1,2]", {{E::Ignored{"no type"}}}},
      {"a number", "42", {{E::Ignored{"no type"}}}},
      {"a type that is a number", R"({"type":7})", {{E::Ignored{"no type"}}}},
      {"cut off", R"({"type":"assistant","message":)", {{E::Ignored{"not JSON"}}}},
      {"plain text", "Loading…", {{E::Ignored{"not JSON"}}}},
      {"an unknown type", R"({"type":"keep_alive"})", {{E::Ignored{"keep_alive"}}}},
      {"padded with white space", "  {\"type\":\"later\"}  \r\n", {{E::Ignored{"later"}}}},

      {"init",
       R"({"type":"system","subtype":"init","session_id":"s1","model":"m","capabilities":["a",3,"b"],
           "mcp_servers":[{"name":"nimbrello","status":"connected"},{"name":"x"},"y"],
           "mcp_server_errors":[{"name":"n","message":"broke"},{},5]})",
       {{E::Started{{"a", "b"}, {{"nimbrello", "connected"}}, {"n: broke", ": ", ": "}, "s1", "m"}}}},
      {"init with empty ids and lists of the wrong kind",
       R"({"type":"system","subtype":"init","session_id":"","model":5,"capabilities":{},"mcp_servers":"x"})",
       {{E::Started{}}}},
      {"status requesting", R"({"type":"system","subtype":"status","status":"requesting"})", {{E::Thinking{}}}},
      {"status compacting",
       R"({"type":"system","subtype":"status","status":"compacting"})",
       {{E::Status{"Tidying its notes…"}}}},
      {"status null", R"({"type":"system","subtype":"status","status":null})", {}},
      {"another subtype", R"({"type":"system","subtype":"hook_response"})", {}},
      {"no subtype", R"({"type":"system"})", {}},
      {"api retry with fraction, negative delay and a huge status",
       R"({"type":"system","subtype":"api_retry","error_status":1e300,"error":"overloaded","attempt":2.9,
           "max_retries":10,"retry_delay_ms":-1500.7})",
       {{E::Retrying{kMost, "overloaded", 2, 10, -1500}}}},
      {"api retry with nothing",
       R"({"type":"system","subtype":"api_retry","error_status":"500"})",
       {{E::Retrying{std::nullopt, "unknown", 0, 0, 0}}}},
      {"api retry beyond every double",
       R"({"type":"system","subtype":"api_retry","attempt":-1e999,"max_retries":1e999})",
       {{E::Retrying{std::nullopt, "unknown", kLeast, kMost, 0}}}},
      {"permission denied",
       R"({"type":"system","subtype":"permission_denied","tool_name":"Bash","message":"no","tool_use_id":""})",
       {{E::Denied{"Bash", "no", std::nullopt}}}},
      {"a sub-agent's system line is read",
       R"({"type":"system","subtype":"status","status":"requesting","parent_tool_use_id":"t9"})",
       {{E::Thinking{}}}},

      {"assistant: thinking, text, tool use in order",
       R"({"type":"assistant","parent_tool_use_id":null,"message":{"content":[{"type":"thinking","thinking":"h"},
           {"type":"text","text":"Done."},{"type":"tool_use","id":"t1","name":"mcp__nimbrello__timeline",
           "input":{"at":1}},7,{"type":"tool_use"}]}})",
       {{E::ReplyText{"Done."}},
        {E::ToolUse{"t1", "mcp__nimbrello__timeline", json_value(R"({"at":1})")}},
        {E::ToolUse{"", "", JSONValue()}}}},
      {"assistant of a sub-agent",
       R"({"type":"assistant","parent_tool_use_id":"t1","message":{"content":[{"type":"text","text":"x"}]}})",
       {}},
      {"assistant with an error",
       R"({"type":"assistant","error":"rate_limit","message":{"content":
           [{"type":"text","text":"x"}]}})",
       {}},
      {"assistant without content", R"({"type":"assistant","message":{"content":"x"}})", {}},

      {"tool results: a string, a list with an image, a failure",
       R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"},
           {"type":"tool_result","tool_use_id":"t2","content":[{"type":"text","text":"a"},{"type":"image"},
           {"type":"text","text":"b"}],"is_error":true},{"type":"tool_result","content":5,"is_error":"yes"},
           {"type":"text","text":"not a result"}]}})",
       {{E::ToolResult{"t1", "ok", false}}, {E::ToolResult{"t2", "a\nb", true}}, {E::ToolResult{"", "", false}}}},
      {"tool result of a sub-agent",
       R"({"type":"user","parent_tool_use_id":"t0","message":{"content":[{"type":"tool_result"}]}})",
       {}},

      {"result",
       R"({"type":"result","session_id":"s2","is_error":false,"result":"fine"})",
       {{E::TurnEnd{std::nullopt, "s2", std::nullopt, false, false, false}}}},
      {"result error from the result text",
       R"({"type":"result","is_error":true,"result":"Boom","api_error_status":401,"parent_tool_use_id":"t"})",
       {{E::TurnEnd{401, std::nullopt, "Boom", true, false, false}}}},
      {"result error from the plain errors",
       R"({"type":"result","is_error":true,"result":"","errors":["[ede_diagnostic] x",4,"Plain one","Two"]})",
       {{E::TurnEnd{std::nullopt, std::nullopt, "Plain one\nTwo", true, false, false}}}},
      {"result error with no usable entry",
       R"({"type":"result","is_error":true,"errors":["[x]"],"terminal_reason":"aborted_streaming now"})",
       {{E::TurnEnd{std::nullopt, std::nullopt, std::nullopt, true, true, false}}}},
      {"a reason not beginning with aborted",
       R"({"type":"result","terminal_reason":"not aborted","result":"x","is_error":1})",
       {{E::TurnEnd{}}}},

      {"text block starts",
       R"({"type":"stream_event","event":{"type":"content_block_start",
           "content_block":{"type":"text"}}})",
       {{E::ReplyStarted{}}}},
      {"thinking block starts",
       R"({"type":"stream_event","event":{"type":"content_block_start",
           "content_block":{"type":"thinking"}}})",
       {{E::Thinking{}}}},
      {"tool block starts",
       R"({"type":"stream_event","event":{"type":"content_block_start",
           "content_block":{"type":"tool_use","name":"Read"}}})",
       {{E::ToolStarting{"Read"}}}},
      {"a text delta",
       R"({"type":"stream_event","event":{"type":"content_block_delta",
           "delta":{"type":"text_delta","text":"Hel"}}})",
       {{E::ReplyDelta{"Hel"}}}},
      {"an input delta",
       R"({"type":"stream_event","event":{"type":"content_block_delta",
           "delta":{"type":"input_json_delta","partial_json":"{"}}})",
       {}},
      {"message start", R"({"type":"stream_event","event":{"type":"message_start"}})", {}},
      {"no event", R"({"type":"stream_event","event":[]})", {}},
      {"a sub-agent's delta",
       R"({"type":"stream_event","parent_tool_use_id":"t","event":
           {"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}}})",
       {}},

      {"rate limit allowed", R"({"type":"rate_limit_event","rate_limit_info":{"status":"allowed"}})", {}},
      {"rate limit warning", R"({"type":"rate_limit_event","rate_limit_info":{"status":"allowed_warning"}})", {}},
      {"rate limit reached",
       R"({"type":"rate_limit_event","rate_limit_info":{"status":"rejected",
           "resetsAt":1767000000.5},"parent_tool_use_id":"t"})",
       {{E::PlanLimit{1767000000}}}},
      {"rate limit without a time",
       R"({"type":"rate_limit_event","rate_limit_info":{"status":"x"}})",
       {{E::PlanLimit{}}}},
      {"rate limit with a status that is no text", R"({"type":"rate_limit_event","rate_limit_info":{"status":1}})", {}},
  };
  for (const auto& c : cases) {
    // Compares whole vectors, and as an EXPECT it lets the remaining rows run after a mismatch.
    EXPECT_EQ(claude_stream::parse_line(c.line), c.events) << c.name;
  }
}

// The reader is given text whose invalid bytes were already replaced, so the first check uses the
// three bytes EF BF BD, the UTF-8 form of the replacement character, and not a broken sequence.
// They must come out of the delta unchanged.
TEST(ClaudeStream, BadBytesAndHugeLinesNeverBreakTheReader) {
  // A reply with invalid UTF-8 arrives replaced; the reader keeps the replacement character.
  EXPECT_EQ(claude_stream::parse_line("{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\","
                                      "\"delta\":{\"type\":\"text_delta\",\"text\":\"a\xEF\xBF\xBD\"}}}"),
            std::vector<E>{{E::ReplyDelta{"a\xEF\xBF\xBD"}}});
  // The reply is 10 << 20 = 10,485,760 bytes long. That stays below the driver's kLongestLine of
  // 16 << 20 = 16,777,216, so it stands for a line that is still kept whole.
  const std::string big =
      R"({"type":"assistant","message":{"content":[{"type":"text","text":")" + std::string(10 << 20, 'x') + R"("}]}})";
  const auto events = claude_stream::parse_line(big);
  // Has to be an ASSERT: the next line indexes the first event, which would be undefined on an
  // empty vector.
  ASSERT_EQ(events.size(), 1u);
  // Comparing sizes shows that nothing was cut, and keeps a failure from printing ten megabytes of
  // text. std::get throws if the event is of another kind.
  EXPECT_EQ(std::get<E::ReplyText>(events[0].value).text.size(), std::size_t{10 << 20});
  // The brackets are never closed, so this is invalid JSON at any depth. The point is how it
  // fails: a parser recursing once per bracket without a limit could exhaust the stack and end the
  // whole test program, whereas here an ordinary Ignored event must come back.
  EXPECT_EQ(claude_stream::parse_line(std::string(100000, '[')), std::vector<E>{{E::Ignored{"not JSON"}}});
}

}  // namespace
}  // namespace corvelin::app::agent::claude_stream_test
