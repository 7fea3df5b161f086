#pragma once
// What the agent panel and agent access fix about the product's command-line tool, which the coding agents
// start as their MCP server: its names, where its tools and its prompt tool are named, and its arguments.

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::agent::tool_server {

// The MCP server's name in every entry the agents are given, so its tools reach them as "mcp__nimbrello__{}".
inline constexpr std::string_view kServer = "nimbrello";
// An earlier server name, still understood in the tool names agents give, never written.
inline constexpr std::string_view kOlderServer = "corvelin";
// The tool that carries a permission prompt to the open project's engine server.
inline constexpr std::string_view kPromptTool = "agent_prompt";
// The engine server's route for those prompts.
inline constexpr std::string_view kPromptRoute = "/v1/agentPrompt";

// The program's file names, newer first, and the variable that names it outright.
inline constexpr std::string_view kProgram = "nimbrello";
inline constexpr std::string_view kOlderProgram = "corvelin";
inline constexpr std::string_view kProgramVariable = "CORVELIN_CLI";

// "mcp__nimbrello__{tool}": a tool of the server as the agents name it.
std::string agent_tool_name(std::string_view tool);

// How the panel's agents start it: "mcp", "--project", the project folder, "--agent-panel".
std::vector<std::string> panel_arguments(std::string_view project);
// How Claude Code outside the panel starts it: "mcp", "--connection", a grant's connection file.
std::vector<std::string> connection_arguments(std::string_view connection_file);

}  // namespace corvelin::app::agent::tool_server
