/*
 * Builds the tool names and argument lists that join the agents to the MCP server; each argument
 * is its own string, so a folder with spaces stays one argument.
 */
#include "app/agent_model/tool_server.h"

namespace corvelin::app::agent::tool_server {

std::string agent_tool_name(std::string_view tool) {
  std::string name = "mcp__";
  name.append(kServer).append("__").append(tool);
  return name;
}

std::vector<std::string> panel_arguments(std::string_view project) {
  return {"mcp", "--project", std::string(project), "--agent-panel"};
}

std::vector<std::string> connection_arguments(std::string_view connection_file) {
  return {"mcp", "--connection", std::string(connection_file)};
}

}  // namespace corvelin::app::agent::tool_server
