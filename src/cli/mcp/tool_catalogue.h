#pragma once
// The project tools of the command-line tool's MCP server, one row for each tool of MCPToolName in its
// order: the engine operation a call is carried to (none for the tools the engine has no operation for),
// whether a call may change the project, the text an agent reads and the JSON Schema of its arguments.

#include <optional>
#include <span>
#include <string_view>

#include "api/mcp_tool_name.h"
#include "api/service/service_operation.h"
#include "core/json/json_value.h"

namespace corvelin::mcp {

struct ToolRow {
  MCPToolName tool;
  std::optional<ServiceOperation> operation;
  bool changes_project = false;
  std::string_view description;
};

// The 90 rows, in MCPToolName order.
std::span<const ToolRow> tool_rows();
const ToolRow& tool_row(MCPToolName tool);

// The arguments' schema: the edit batch for "apply", the request's own keys where the engine reads a fixed
// few, else an object the engine itself checks.
JSONValue input_schema(MCPToolName tool);

}  // namespace corvelin::mcp
