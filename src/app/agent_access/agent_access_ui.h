#pragma once
// The bridge through which coding agents reach the person's scripts, and its card. Until agent access is
// part of the application it never opens.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace corvelin::app::agent_access {

struct AgentAccess {
  std::string status;  // the bridge's status words
  std::size_t live_grants = 0;
  std::string claude_code;  // the coding tool's status description; empty without one

  // Re-reads the grants and the status words.
  void refresh();
  // Raises the stop flag, withdraws the published connection record; the words become "Agent access is
  // off.".
  void stop();
};

// Opens the grants in the support folder; none when the bridge can't open.
std::optional<AgentAccess> open(const std::filesystem::path& support, const std::filesystem::path& vault);

struct AgentAccessUi {
  std::optional<AgentAccess> access;
};

}  // namespace corvelin::app::agent_access
