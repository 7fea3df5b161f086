#pragma once
// The JSON-RPC 2.0 side of an MCP server over standard input and output: one message a line in, at most one
// answer line out. Faults of the protocol (a line that is no JSON, an unknown method, a call of an unknown
// tool, parameters of the wrong shape) are JSON-RPC errors; everything a tool says, its failures included,
// is a tools/call result.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/mcp/tool_set.h"

namespace corvelin::mcp {

inline constexpr std::string_view kServerName = "nimbrello";
// The protocol versions this server speaks, newest first; a client asking for another gets the newest.
inline constexpr std::string_view kProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// The JSON-RPC error codes used here.
enum class RpcError : int {
  parse = -32700,
  invalid_request = -32600,
  method_not_found = -32601,
  invalid_params = -32602,
};

class Server {
 public:
  Server(ToolSet& tools, std::string version, std::optional<std::string> instructions = std::nullopt);

  // The answer to one line, without its line break; none for a notification or a client's reply. Safe to
  // call from several threads at once.
  std::optional<std::string> handle(std::string_view line);

  // The answer to a line longer than `limit` bytes, which was not read.
  static std::string too_long(std::size_t limit);

  // Whether the line is a tools/call, which may take long and so is best answered off the reading thread.
  static bool is_tool_call(std::string_view line);

  bool initialized() const { return initialized_.load(); }

 private:
  Json initialize(const Object& params);

  ToolSet& tools_;
  std::string version_;
  std::optional<std::string> instructions_;
  std::atomic<bool> initialized_{false};
};

}  // namespace corvelin::mcp
