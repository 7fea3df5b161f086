#pragma once
// What an MCP server offers: the list of its tools and a call of one of them. A call's failure is part of its
// reply (an error result the agent reads), never a protocol error.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace corvelin::mcp {

struct ToolReply {
  std::string text;
  bool error = false;

  friend bool operator==(const ToolReply&, const ToolReply&) = default;
};

class ToolSet {
 public:
  virtual ~ToolSet() = default;
  // The "tools" array of a tools/list result: each with "name", "description" and "inputSchema".
  virtual Array list() const = 0;
  // None when no tool has the name. Called from several threads at once.
  virtual std::optional<ToolReply> call(std::string_view name, const Object& arguments) = 0;
};

}  // namespace corvelin::mcp
