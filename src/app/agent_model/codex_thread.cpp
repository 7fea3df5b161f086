/*
 * Builds the JSON request that opens or resumes a Codex thread. The server names found in a
 * configuration answer go, with the setup, into a flat set of dotted keys that turn this program's
 * own tool server on and others off. The request then wraps those keys with the sandbox and
 * approval settings. Nothing is kept between calls, so the names have to be fetched before the
 * request is built.
 */
#include "app/agent_model/codex_thread.h"

#include <map>

#include <fmt/format.h>

#include "api/mcp_tool_name.h"
#include "app/agent_model/tool_server.h"
#include "app/agent_model/tools.h"
#include "core/log/log.h"

namespace corvelin::app::agent::codex_stream {

namespace {

Json strings(const std::vector<std::string>& texts) {
  Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return Json(std::move(array));
}

// For example, "theirs" and "enabled" give "mcp_servers.theirs.enabled". Nothing is quoted or
// escaped.
std::string server_key(std::string_view server, std::string_view setting) {
  return fmt::format("mcp_servers.{}.{}", server, setting);
}

}  // namespace

// Each step down gives null when a level is absent or isn't an object, so a null, failed or oddly
// shaped answer yields an empty list and no error.
std::vector<std::string> server_names(const Json* result) {
  std::vector<std::string> names;
  const Object* answer = result ? result->as_object() : nullptr;
  const Json* config = answer ? answer->find("config") : nullptr;
  const Object* settings = config ? config->as_object() : nullptr;
  const Json* servers = settings ? settings->find("mcp_servers") : nullptr;
  const Object* named = servers ? servers->as_object() : nullptr;
  if (!named) return names;
  for (const Member& member : *named) names.push_back(member.key);
  return names;
}

Json thread_config(const ThreadSetup& setup, const std::vector<std::string>& names) {
  const std::string_view ours = tool_server::kServer;
  // The map keeps one value per key, a later write replacing an earlier one, and gives the keys a
  // sorted, repeatable order.
  std::map<std::string, Json> keys;
  keys[server_key(ours, "enabled")] = Json(true);
  keys[server_key(ours, "required")] = Json(true);
  keys[server_key(ours, "command")] = Json(setup.cli);
  keys[server_key(ours, "args")] = strings(tool_server::panel_arguments(setup.project));
  keys[server_key(ours, "startup_timeout_sec")] = Json(30);
  keys[server_key(ours, "tool_timeout_sec")] = Json(86400);
  keys[server_key(ours, "disabled_tools")] = strings({std::string(tool_server::kPromptTool)});
  keys[server_key(ours, "default_tools_approval_mode")] = Json("prompt");
  // Each tool gets its own mode over the server's "prompt" default: tier 5 runs without asking,
  // and other tiers ask.
  for (const tools::ToolWords& row : tools::table()) {
    keys[server_key(ours, fmt::format("tools.{}.approval_mode", raw(row.tool)))] =
        Json(row.tier == 5 ? "approve" : "prompt");
  }
  if (!setup.variables.empty()) keys[server_key(ours, "env_vars")] = strings(setup.variables);

  for (const std::string& name : names) {
    // Without this, a configuration that already lists our server would overwrite the "enabled"
    // set above with false.
    if (name == ours) continue;
    // A dotted key has no quoting here: such a name would switch off some other setting, or none.
    if (name.find('.') != std::string::npos || name.find('"') != std::string::npos) {
      log::info(kLogTarget,
                fmt::format("Codex's MCP server \"{}\" is left on: its name can't be written as a key", name));
      continue;
    }
    keys[server_key(name, "enabled")] = Json(false);
  }

  for (std::string_view feature : {"apps", "plugins", "computer_use", "multi_agent"})
    keys[fmt::format("features.{}", feature)] = Json(false);
  keys["web_search"] = Json("disabled");
  keys["project_doc_max_bytes"] = Json(0);
  keys["skills.include_instructions"] = Json(false);

  std::vector<Member> members;
  members.reserve(keys.size());
  for (auto& [key, value] : keys) members.push_back({key, std::move(value)});
  return Json(Object::from_members(std::move(members)));
}

// The setup's resume id alone decides the method: without one a new thread starts, and with one
// the same parameters go out plus the thread's id.
std::pair<std::string_view, Json> thread_request(const ThreadSetup& setup, const std::vector<std::string>& names) {
  Object params;
  params.set("cwd", Json(setup.project));
  params.set("approvalPolicy", Json("untrusted"));
  params.set("sandbox", Json("read-only"));
  params.set("approvalsReviewer", Json("user"));
  params.set("developerInstructions", Json(setup.instructions));
  params.set("config", thread_config(setup, names));
  // With no model set the key is left out altogether, not sent as null.
  if (setup.model) params.set("model", Json(*setup.model));
  if (!setup.resume) return {"thread/start", Json(std::move(params))};
  params.set("threadId", Json(*setup.resume));
  params.set("excludeTurns", Json(true));
  return {"thread/resume", Json(std::move(params))};
}

}  // namespace corvelin::app::agent::codex_stream
