#pragma once
// What the Settings card of agent access keeps in the editor: the facade (absent while an install or removal
// task holds it), where the Claude Code set-up lives, the last check, the last task's outcome, and the "Let
// it edit scripts" choice that the next install passes on.

#include <optional>
#include <string>

#include "app/agent_access_model/agent_access.h"
#include "app/agent_access_model/claude_code_paths.h"

namespace corvelin::app::agent_access {

struct AgentAccessUi {
  std::optional<AgentAccess> access;
  std::optional<claude_code::Paths> paths;
  std::optional<claude_code::Status> status;
  std::optional<std::string> message;
  bool busy = false;
  bool write = false;
};

}  // namespace corvelin::app::agent_access
