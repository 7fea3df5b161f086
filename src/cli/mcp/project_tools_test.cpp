/*
 * Drives ProjectTools from outside through list, call, close and refusal, on a project file that
 * the fixture makes for each test. The tools run inside the test process, so a lock file next to
 * the project shows whether a session was opened, and reading the project back after close shows
 * what was saved. Replies are judged by their text and their error flag. The bool given to the
 * constructor decides whether agent_prompt is offered as well.
 */
#include "cli/mcp/project_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/host/api_host.h"
#include "api/mcp_tool_name.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"

namespace corvelin::mcp {
namespace {

namespace fs = std::filesystem;

// Text that isn't a JSON object records a failure and gives an empty Object, so the calling test
// runs on instead of dereferencing nothing.
Object object_of(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed && parsed->is_object()) << text;
  return parsed && parsed->is_object() ? *parsed->as_object() : Object();
}

// A missing key, a value that isn't a string and a Json that isn't an object all come back as the
// empty string.
std::string text_at(const Json& object, std::string_view key) {
  const Json* value = object.as_object() ? object.as_object()->find(key) : nullptr;
  return value && value->is_string() ? std::string(std::string_view(*value->as_string())) : std::string();
}

// Each test's project, held by nobody until the tools take it.
class ProjectToolsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Runs after the base SetUp, and lets go of the project so that a lock file found later can
    // only be the tools' own.
    close();
  }
};

TEST_F(ProjectToolsTest, ListsEveryToolInItsOrderWithAnObjectSchema) {
  ProjectTools plain(file_, false);
  const Array tools = plain.list();
  // Has to hold before the loop, which turns each index into an MCPToolName.
  ASSERT_EQ(tools.size(), kMCPToolNameCount);
  for (std::size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(text_at(tools[i], "name"), raw(static_cast<MCPToolName>(i)));
    EXPECT_FALSE(text_at(tools[i], "description").empty()) << i;
    const Json* schema = tools[i].as_object()->find("inputSchema");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(text_at(*schema, "type"), "object") << raw(static_cast<MCPToolName>(i));
  }
  const Array panel = ProjectTools(file_, true).list();
  ASSERT_EQ(panel.size(), kMCPToolNameCount + 1);
  // The extra tool comes last, so the catalogue's tools keep the same indexes with and without it.
  EXPECT_EQ(text_at(panel.back(), "name"), "agent_prompt");
}

TEST_F(ProjectToolsTest, ArgumentsOfTheWrongShapeAreNamedAndNothingIsSent) {
  // The last field is the part of the reply that shows which argument was refused.
  struct Row {
    std::string_view tool;
    std::string_view arguments;
    std::string_view named;
  };
  // The rows cover a wrong type, a required key left out and, for "status", a key that a closed
  // schema doesn't know. In the last row 1 passes as a time and {} doesn't, so the reply has to
  // point at index 1, counted from zero.
  const std::vector<Row> table = {
      {"undo", R"({"count":"two"})", "count"},
      {"redo", R"({"expectedRevision":1.5})", "expectedRevision"},
      {"diff", "{}", "since"},
      {"media", R"({"refresh":"yes"})", "refresh"},
      {"status", R"({"verbose":true})", "verbose"},
      {"apply", R"({"commands":{"addTrack":{"kind":"audio"}}})", "commands"},
      {"apply", R"({"label":"x"})", "commands"},
      {"search", R"({"limit":3})", "phrase"},
      {"frame", R"({"time":true})", "time"},
      {"tighten", R"({"protect":[1,{}]})", "protect[1]"},
  };
  ProjectTools tools(file_, false);
  for (const Row& row : table) {
    const std::optional<ToolReply> reply = tools.call(row.tool, object_of(row.arguments));
    ASSERT_TRUE(reply.has_value()) << row.tool;
    EXPECT_TRUE(reply->error) << row.tool << " " << row.arguments;
    EXPECT_NE(reply->text.find(row.named), std::string::npos) << row.tool << ": " << reply->text;
  }
  // Nothing reached the engine: the project was never opened.
  EXPECT_FALSE(fs::exists(lock_url(file_)));
  // An unknown name gives no reply at all, unlike a known tool with bad arguments, which gives a
  // reply marked as an error.
  EXPECT_FALSE(tools.call("no_such_tool", {}).has_value());
}

// What the schemas let through, the engine reads: times as seconds and as text, lists as arrays and as text.
TEST_F(ProjectToolsTest, ArgumentsTheSchemasTakeAreOnesTheEngineReads) {
  // Times appear here as the number 0.3, as "1s" and as "0:03.5", which is three and a half
  // seconds. The "join" row leaves out "apply", so it asks only for a preview.
  const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"timeline", R"({"from":0,"to":"0:03.5","words":true})"},
      {"pauses", R"({"min":0.3,"from":"1s"})"},
      {"clips", R"({"track":"Screen","ids":true,"from":0})"},
      {"history", R"({"limit":2})"},
      {"keyframes", R"({"clipIDs":["a"]})"},
      {"join", R"({"from":0,"to":6})"},
  };
  ProjectTools tools(file_, false);
  for (const auto& [tool, arguments] : table) {
    const std::optional<ToolReply> reply = tools.call(tool, object_of(arguments));
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->error) << tool << " " << arguments << ": " << reply->text;
  }
  tools.close();
}

TEST_F(ProjectToolsTest, HoldsAHeadlessSessionFromTheFirstCallUntilClosed) {
  ProjectTools tools(file_, false);
  const std::optional<ToolReply> status = tools.call("status", {});
  ASSERT_TRUE(status.has_value());
  ASSERT_FALSE(status->error) << status->text;
  EXPECT_NE(status->text.find(R"("revision":1)"), std::string::npos) << status->text;
  const std::optional<SessionLock> held = read_lock(file_);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->owner, SessionOwner::cli);
  // The session lives in this process, not in a child, so the lock carries the test's own pid.
  EXPECT_EQ(held->pid, ::getpid());

  const std::optional<ToolReply> edit =
      tools.call("apply", object_of(R"({"label":"Add","commands":[{"addTrack":{"kind":"audio"}}]})"));
  ASSERT_FALSE(edit->error) << edit->text;
  // The whole batch counts as one step, taking the revision from 1 to 2.
  EXPECT_NE(edit->text.find(R"("revision":2)"), std::string::npos) << edit->text;
  // A command of the wrong shape is the engine's to name.
  const std::optional<ToolReply> wrong = tools.call("apply", object_of(R"({"commands":[{"addTrack":{"kind":7}}]})"));
  EXPECT_TRUE(wrong->error);
  EXPECT_NE(wrong->text.find("commands[0]"), std::string::npos) << wrong->text;
  tools.close();
  EXPECT_FALSE(fs::exists(lock_url(file_)));
  // The final save holds the edit.
  auto loaded = ProjectFile::load(file_);
  ASSERT_TRUE(loaded.has_value());
  // Still 2 after the refused batch: a command that can't be read adds no revision.
  EXPECT_EQ(loaded->second, 2);
}

TEST_F(ProjectToolsTest, ToolsWithoutAnEngineOperationRefuseOrSayWhy) {
  ProjectTools tools(file_, false);
  // Both elements must be std::string for the braced list to have one type, hence the spelled-out
  // "{}". Naming the served project and naming none are answered alike, and opening leaves the
  // revision at 1.
  for (const std::string& arguments : {std::string("{}"), R"({"path":")" + file_.string() + R"("})"}) {
    const std::optional<ToolReply> open = tools.call("open", object_of(arguments));
    ASSERT_FALSE(open->error) << open->text;
    EXPECT_NE(open->text.find(R"("revision":1)"), std::string::npos) << arguments;
  }
  const std::optional<ToolReply> other = tools.call("open", object_of(R"({"path":"/elsewhere/q.vantle"})"));
  // Compares text and error flag together, through ToolReply's operator==.
  EXPECT_EQ(*other, (ToolReply{"This server serves " + file_.string() +
                                   "; /elsewhere/q.vantle needs a server "
                                   "started on it.",
                               true}));
  // These rows of the catalogue carry no engine operation. So does script_read below, but its
  // reply points to an option instead.
  for (std::string_view name : {"assets_search", "kit_list", "segments_insert"}) {
    const std::optional<ToolReply> reply = tools.call(name, {});
    EXPECT_TRUE(reply->error) << name;
    EXPECT_EQ(reply->text, std::string(name) + " isn't available from this build's command line, so nothing was done.");
  }
  const std::optional<ToolReply> script = tools.call("script_read", object_of(R"({"id":"x"})"));
  EXPECT_TRUE(script->error);
  EXPECT_NE(script->text.find("--connection"), std::string::npos) << script->text;
}

TEST_F(ProjectToolsTest, APlaceThatIsNoProjectIsSaidOnEveryCall) {
  for (const fs::path& place : {dir_ / "missing.vantle", dir_}) {
    ProjectTools tools(place, true);
    // The refusal is there before any call is made; each call below then repeats it word for word.
    ASSERT_TRUE(tools.refusal().has_value());
    EXPECT_EQ(*tools.refusal(),
              project_folder::path_text(place) + " isn't a project: give the project's package or its project file.");
    for (std::string_view name : {"status", "agent_prompt"}) {
      const std::optional<ToolReply> reply = tools.call(name, {});
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(*reply, (ToolReply{*tools.refusal(), true}));
    }
    // Listing doesn't depend on the project, so a refused place still shows the full set.
    EXPECT_EQ(tools.list().size(), kMCPToolNameCount + 1);
  }
}

TEST_F(ProjectToolsTest, APromptWithNoApplicationToAskIsRefused) {
  // The application's side of a prompt is in the end-to-end test: a holder in this process doesn't count.
  ProjectTools alone(file_, true);
  const std::optional<ToolReply> nobody =
      alone.call("agent_prompt", object_of(R"({"tool_name":"mcp__nimbrello__export","input":{}})"));
  EXPECT_EQ(*nobody, (ToolReply{"Nobody can be asked: the app doesn't have p.vantle open.", true}));
  // Asking for a prompt must not open a session: no lock file is left behind by the refused call.
  EXPECT_FALSE(fs::exists(lock_url(file_)));
}

}  // namespace
}  // namespace corvelin::mcp
