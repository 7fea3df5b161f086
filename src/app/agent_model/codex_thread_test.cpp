/*
 * These tests pin the exact keys and values that are sent when a thread starts, by building each
 * result from one small setup and comparing members as compact JSON text. Sizes are checked beside
 * the named keys, so a key added or dropped by accident fails even when no line here names it. The
 * last test compares the request's configuration with the one built directly, which ties both
 * builders together.
 */
#include "app/agent_model/codex_thread.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::agent::codex_thread_test {
namespace {

using namespace codex_stream;

// The fields are filled by position, so a change in the order of the struct's members changes what
// this means. The quotes in the folder name make every test that prints it check the JSON escaping
// as well.
ThreadSetup setup() {
  return {"/home/a/My \"Talk\"", "/opt/n/nimbrello", "the note", {}, std::nullopt, std::nullopt, std::nullopt};
}

// The value must be a JSON object, since the pointer is not checked. The marker for a missing key
// has no quotes, so it cannot equal a JSON string that holds the same word, which would print with
// them.
std::string at(const Json& object, std::string_view key) {
  const Json* value = object.as_object()->find(key);
  return value ? to_compact(*value) : "absent";
}

TEST(CodexThread, TheConfigurationConnectsOnlyTheToolServerWithAModePerTool) {
  const Json config = thread_config(setup(), {});
  const Object& keys = *config.as_object();
  // 64 tools on "approve" and 26 on "prompt" make 90 keys; the table below adds 15 that are
  // present, which gives 105.
  EXPECT_EQ(keys.size(), 105u);
  std::size_t approve = 0, prompt = 0;
  for (const Member& member : keys) {
    // Nesting is expressed by the dots in the keys, so a member that is itself an object, or null,
    // would break the flat form.
    EXPECT_EQ(member.value.kind() == Json::Kind::Object || member.value.kind() == Json::Kind::Null, false)
        << member.key;
    if (!member.key.starts_with("mcp_servers.nimbrello.tools.")) continue;
    EXPECT_TRUE(member.key.ends_with(".approval_mode")) << member.key;
    EXPECT_EQ(member.key.find("agent_prompt"), std::string::npos);
    (to_compact(member.value) == R"("approve")" ? approve : prompt) += 1;
  }
  EXPECT_EQ(approve, 64u);
  EXPECT_EQ(prompt, 26u);
  EXPECT_EQ(at(config, "mcp_servers.nimbrello.tools.timeline.approval_mode"), R"("approve")");
  EXPECT_EQ(at(config, "mcp_servers.nimbrello.tools.kit_delete.approval_mode"), R"("prompt")");

  const struct {
    const char* key;
    const char* value;
  } fixed[] = {
      {"mcp_servers.nimbrello.enabled", "true"},
      {"mcp_servers.nimbrello.required", "true"},
      {"mcp_servers.nimbrello.command", R"("/opt/n/nimbrello")"},
      {"mcp_servers.nimbrello.args", R"(["mcp","--project","/home/a/My \"Talk\"","--agent-panel"])"},
      {"mcp_servers.nimbrello.startup_timeout_sec", "30"},
      {"mcp_servers.nimbrello.tool_timeout_sec", "86400"},
      {"mcp_servers.nimbrello.disabled_tools", R"(["agent_prompt"])"},
      {"mcp_servers.nimbrello.default_tools_approval_mode", R"("prompt")"},
      {"mcp_servers.nimbrello.env_vars", "absent"},
      {"features.apps", "false"},
      {"features.plugins", "false"},
      {"features.computer_use", "false"},
      {"features.multi_agent", "false"},
      {"web_search", R"("disabled")"},
      {"project_doc_max_bytes", "0"},
      {"skills.include_instructions", "false"},
  };
  for (const auto& f : fixed) EXPECT_EQ(at(config, f.key), f.value) << f.key;
}

TEST(CodexThread, ThePersonsOtherServersAreSwitchedOffWhereTheirNamesCanBeKeys) {
  ThreadSetup thread = setup();
  thread.variables = {"CORVELIN_LOG", "SV_ENGINE_PORT"};
  const Json config = thread_config(thread, {"docs", "nimbrello", "my.server", "say\"hi\"", "web search"});
  // One key more for the variables and two for "docs" and "web search". The product's own name
  // among the servers adds nothing and must not switch its own entry off, and the names with a dot
  // or a quote are left out.
  EXPECT_EQ(config.as_object()->size(), 105u + 1 + 2);
  EXPECT_EQ(at(config, "mcp_servers.nimbrello.env_vars"), R"(["CORVELIN_LOG","SV_ENGINE_PORT"])");
  EXPECT_EQ(at(config, "mcp_servers.docs.enabled"), "false");
  EXPECT_EQ(at(config, "mcp_servers.web search.enabled"), "false");
  EXPECT_EQ(at(config, "mcp_servers.nimbrello.enabled"), "true");
  for (const Member& member : *config.as_object()) {
    // Searching for a fragment also catches a dropped name that came through split or escaped.
    EXPECT_EQ(member.key.find("my"), std::string::npos) << member.key;
    EXPECT_EQ(member.key.find("say"), std::string::npos) << member.key;
  }
}

TEST(CodexThread, ServerNamesComeOnlyFromObjects) {
  const struct {
    const char* result;
    std::vector<std::string> names;
  } cases[] = {
      {R"({"config":{"mcp_servers":{"b":{},"a":1}}})", {"a", "b"}},
      {R"({"config":{"mcp_servers":["a","b"]}})", {}},
      {R"({"config":{}})", {}},
      {R"({"config":[]})", {}},
      {"null", {}},
  };
  for (const auto& c : cases) {
    const Json result = *parse(c.result);
    EXPECT_EQ(server_names(&result), c.names) << c.result;
  }
  EXPECT_TRUE(server_names(nullptr).empty());
}

TEST(CodexThread, StartOrResumeWithTheModelOnlyWhenSet) {
  const auto [method, params] = thread_request(setup(), {});
  EXPECT_EQ(method, "thread/start");
  EXPECT_EQ(at(params, "cwd"), R"("/home/a/My \"Talk\"")");
  EXPECT_EQ(at(params, "approvalPolicy"), R"("untrusted")");
  EXPECT_EQ(at(params, "sandbox"), R"("read-only")");
  EXPECT_EQ(at(params, "approvalsReviewer"), R"("user")");
  EXPECT_EQ(at(params, "developerInstructions"), R"("the note")");
  EXPECT_EQ(at(params, "config"), to_compact(thread_config(setup(), {})));
  // Six is the whole request without a model. Resuming adds the thread's id and the flag that
  // excludes its turns, and the model makes nine.
  EXPECT_EQ(params.as_object()->size(), 6u);

  ThreadSetup resumed = setup();
  resumed.resume = "th0";
  resumed.model = "gpt-5";
  const auto [again, more] = thread_request(resumed, {});
  EXPECT_EQ(again, "thread/resume");
  EXPECT_EQ(at(more, "threadId"), R"("th0")");
  EXPECT_EQ(at(more, "excludeTurns"), "true");
  EXPECT_EQ(at(more, "model"), R"("gpt-5")");
  EXPECT_EQ(more.as_object()->size(), 9u);
}

}  // namespace
}  // namespace corvelin::app::agent::codex_thread_test
