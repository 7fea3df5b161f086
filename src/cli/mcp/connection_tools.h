#pragma once
// The script tools served over a grant's connection file: each call goes to the application's agent bridge
// at the port and with the bearer token the file holds, read afresh for every call since the application
// writes it again whenever its bridge starts. The bridge's answer is the tool's reply.

#include <filesystem>

#include "cli/mcp/tool_set.h"

namespace corvelin::mcp {

class ConnectionTools : public ToolSet {
 public:
  explicit ConnectionTools(std::filesystem::path connection_file);

  Array list() const override;
  std::optional<ToolReply> call(std::string_view name, const Object& arguments) override;

 private:
  std::filesystem::path connection_file_;
  Array listed_;
};

}  // namespace corvelin::mcp
