#pragma once
// What the Settings card of agent access shows of a Claude Code check: the status line, whether it is good,
// the overall state, and the main button's label and state.

#include <optional>
#include <string>

#include "app/agent_access_model/claude_code_paths.h"

namespace corvelin::app::agent_access {

enum class SetupState { Unknown, Complete, Nothing, Partial };

SetupState setup_state(const std::optional<claude_code::Status>& status);
// The skill was changed by the person or is not ours: installing means replacing it.
bool skill_needs_replacing(const std::optional<claude_code::Status>& status);

// "Not checked", that Claude Code isn't there, or the three parts joined by " · ".
std::string status_line(const std::optional<claude_code::Status>& status);
bool status_good(const std::optional<claude_code::Status>& status);

// "Working…", "Replace…", "Install", "Reinstall" or "Update".
std::string install_label(bool busy, const std::optional<claude_code::Status>& status);
// Live only when a check found claude and no task runs.
bool install_enabled(bool busy, const std::optional<claude_code::Status>& status);
bool remove_shown(bool busy, const std::optional<claude_code::Status>& status);

}  // namespace corvelin::app::agent_access
