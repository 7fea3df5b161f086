#pragma once
// Which of the two coding agents a project's chat uses. A chat already stored keeps the agent it was made with,
// so that its session resumes with the agent that knows it; otherwise the person's setting decides.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_model/driver.h"

namespace corvelin::app::agent {

class AgentChoice {
 public:
  enum Value : std::uint8_t { Claude, Codex };

  constexpr AgentChoice(Value value = Claude) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // The agent of the chat stored in the state folder's "agent" folder when it names one of the two; else
  // Codex for the setting "codex" exactly, and Claude for anything else or no setting.
  static AgentChoice for_project(const std::filesystem::path& state_folder, const std::optional<std::string>& setting);

  // A new driver for the agent, shared by the session and its check threads.
  std::shared_ptr<Driver> driver() const;

 private:
  Value value_;
};

}  // namespace corvelin::app::agent
