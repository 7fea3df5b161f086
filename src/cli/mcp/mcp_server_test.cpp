/*
 * Checks `Server` by the exact text of its answers, so the order of the keys and the wording of
 * the errors count as well as the values. Lines go straight into `handle` with a small tool set
 * behind it, without any process or pipe. One test covers the protocol's faults and plain methods,
 * one the agreement on a version, and one the sorting of tool calls from other lines.
 */
#include "cli/mcp/mcp_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::mcp {
namespace {

// One tool, "echo", answering with its arguments; "fail" answers with an error result.
class EchoTools : public ToolSet {
 public:
  // Lists only "echo", though `call` also knows "fail": the server passes calls on without
  // comparing the name with this list.
  Array list() const override {
    Array tools;
    tools.push_back(Json::from(ObjOut().put("name", "echo")));
    return tools;
  }
  // Gives the three outcomes the server must tell apart: a success, a failure that is still a
  // result, and none for an unknown name, which becomes a JSON-RPC error.
  std::optional<ToolReply> call(std::string_view name, const Object& arguments) override {
    // The arguments come back as JSON text inside a JSON string, so {"n":1.5} appears in the
    // answer as "{\"n\":1.5}".
    if (name == "echo") return ToolReply{to_compact(Json(arguments)), false};
    if (name == "fail") return ToolReply{"The clip isn't there.", true};
    return std::nullopt;
  }
};

// The reply is optional so that a row can demand silence: none equals only none, not an empty
// string.
struct Exchange {
  std::string line;
  std::optional<std::string> reply;  // none: no answer at all
};

TEST(McpServerTest, AnswersEachLineAsTheProtocolAsks) {
  // Rows differ in small ways to pin down single checks. An object as id is answered under null,
  // since it can't be echoed, while a missing "jsonrpc" is answered under the id 1 that came with
  // it. The row with id 7 has a result and no method, so it is taken as a client's reply and gets
  // nothing.
  const std::vector<Exchange> table = {
      {"not json",
       R"({"error":{"code":-32700,"message":"Parse error: unexpected word at byte 0"},"id":null,"jsonrpc":"2.0"})"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"({"error":{"code":-32600,"message":"Invalid request: send one message a line, not a batch."},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\"."},"id":1,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid request: \"id\" must be a string or a number."},"id":null,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":"p-1","method":"ping"})", R"({"id":"p-1","jsonrpc":"2.0","result":{}})"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":7,"result":{}})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})",
       R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":2,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":[]})",
       R"({"error":{"code":-32602,"message":"Invalid params: tools/list takes an object."},"id":3,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
       R"({"id":3,"jsonrpc":"2.0","result":{"tools":[{"name":"echo"}]}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"arguments":{}}})",
       R"({"error":{"code":-32602,"message":"Invalid params: tools/call needs \"name\", a string."},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"cut"}})",
       R"({"error":{"code":-32602,"message":"Unknown tool: cut"},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
       R"({"error":{"code":-32602,"message":"Invalid params: the arguments of echo must be an object."},"id":4,"jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"echo","arguments":{"n":1.5}}})",
       R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"{\"n\":1.5}","type":"text"}],"isError":false}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"fail"}})",
       R"({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"The clip isn't there.","type":"text"}],"isError":true}})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{}})",
       R"({"error":{"code":-32602,"message":"Invalid params: initialize needs \"protocolVersion\", a string."},"id":8,"jsonrpc":"2.0"})"},
  };
  EchoTools tools;
  // One server takes every row in turn, so no row may depend on a fresh one.
  Server server(tools, "9.9");
  for (const Exchange& row : table) EXPECT_EQ(server.handle(row.line), row.reply) << row.line;
  // The table ends with an initialize that lacks its version. A refused handshake must not set the
  // flag, and neither may any of the other rows.
  EXPECT_FALSE(server.initialized());
}

TEST(McpServerTest, InitializeAgreesOnAVersionItSpeaks) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"2024-11-05", "2024-11-05"},
      {"2025-06-18", "2025-06-18"},
      {"2031-01-01", std::string(kProtocolVersions[0])},  // a version it doesn't know gets its newest
  };
  EchoTools tools;
  for (const auto& [asked, agreed] : table) {
    // A new server for each row, so the flag checked at the end can't be left over from the row
    // before.
    Server server(tools, "9.9", "Edit the open project.");
    const auto reply = server.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":")" +
                                     asked + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
    ASSERT_TRUE(reply.has_value());
    // Pins the whole result, with the instructions included because this server was given some.
    EXPECT_EQ(*reply, R"({"id":0,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
                      R"("instructions":"Edit the open project.","protocolVersion":")" +
                          agreed + R"(","serverInfo":{"name":"nimbrello","version":"9.9"}}})");
    EXPECT_TRUE(server.initialized());
  }
}

TEST(McpServerTest, TellsToolCallsFromOtherLines) {
  EXPECT_TRUE(Server::is_tool_call(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"x"}})"));
  EXPECT_FALSE(Server::is_tool_call(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"));
  // An unfinished line is simply not a tool call; its parse error is for `handle` to give.
  EXPECT_FALSE(Server::is_tool_call("{"));
}

}  // namespace
}  // namespace corvelin::mcp
