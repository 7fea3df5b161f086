#pragma once
// How a Codex thread is started for the project: asking before it acts, read-only, with the standing note, and
// with a flat configuration of dotted keys that connects exactly one MCP server (the product's command-line
// tool, with a mode per tool) and switches off the person's other servers and the Codex features the panel
// does not want in a project.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/agent_model/codex_stream.h"
#include "core/json/json.h"

namespace corvelin::app::agent::codex_stream {

// The names of the person's MCP servers in a "config/read" result: the keys of "config" → "mcp_servers"; none
// when a level is missing or no object.
std::vector<std::string> server_names(const Json* result);

// The configuration object, one member per dotted key, keys in byte order. A name of the person's that holds
// "." or a double quote cannot be one key segment: it is left out (and logged).
Json thread_config(const ThreadSetup& setup, const std::vector<std::string>& names);

// "thread/start", or "thread/resume" when the setup names a thread, and its params.
std::pair<std::string_view, Json> thread_request(const ThreadSetup& setup, const std::vector<std::string>& names);

}  // namespace corvelin::app::agent::codex_stream
