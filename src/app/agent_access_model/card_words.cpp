/*
 * Turns an optional check result into the words and switches of a settings card. The functions
 * keep no state: setup_state folds the three parts into one overall state, from which the good
 * flag, the button label and the remove switch are derived, while status_line spells out the parts
 * through the word helpers. An absent status stands for not checked, and each function that takes
 * a status accepts it.
 */
#include "app/agent_access_model/card_words.h"

#include <fmt/format.h>

namespace corvelin::app::agent_access {
namespace {

using claude_code::CliState;
using claude_code::ServerState;
using claude_code::SkillState;

// No default case, so a compiler that warns about switches can point at a new state without a
// word.
std::string_view cli_word(CliState state) {
  switch (state) {
    case CliState::Missing: return "missing";
    case CliState::Current: return "installed";
    case CliState::Outdated: return "out of date";
  }
  return {};
}

std::string_view skill_word(SkillState state) {
  switch (state) {
    case SkillState::Missing: return "missing";
    case SkillState::Current: return "installed";
    case SkillState::Outdated: return "out of date";
    case SkillState::Changed: return "changed by you";
    case SkillState::Foreign: return "not ours";
  }
  return {};
}

std::string_view server_word(ServerState::Kind kind) {
  switch (kind) {
    case ServerState::Kind::Missing: return "missing";
    case ServerState::Kind::Current: return "installed";
    case ServerState::Kind::Other: return "points elsewhere";
  }
  return {};
}

}  // namespace

SetupState setup_state(const std::optional<claude_code::Status>& status) {
  if (!status) return SetupState::Unknown;
  const auto& s = *status;
  if (s.cli == CliState::Current && s.skill == SkillState::Current && s.server.kind == ServerState::Kind::Current) {
    return SetupState::Complete;
  }
  // Only three Missing parts count as Nothing: an installed command line with no skill and no
  // server comes out as Partial.
  if (s.cli == CliState::Missing && s.skill == SkillState::Missing && s.server.kind == ServerState::Kind::Missing) {
    return SetupState::Nothing;
  }
  return SetupState::Partial;
}

bool skill_needs_replacing(const std::optional<claude_code::Status>& status) {
  return status && (status->skill == SkillState::Changed || status->skill == SkillState::Foreign);
}

std::string status_line(const std::optional<claude_code::Status>& status) {
  if (!status) return "Not checked";
  if (!status->claude_found) return "Claude Code isn't installed on this computer";
  return fmt::format("command line {} · skill {} · server {}", cli_word(status->cli), skill_word(status->skill),
                     server_word(status->server.kind));
}

bool status_good(const std::optional<claude_code::Status>& status) {
  return setup_state(status) == SetupState::Complete;
}

std::string install_label(bool busy, const std::optional<claude_code::Status>& status) {
  if (busy) return "Working…";
  // Comes before the overall state, because a changed or foreign skill makes that Partial, which
  // would read Update and hide the replacement.
  if (skill_needs_replacing(status)) return "Replace…";
  switch (setup_state(status)) {
    case SetupState::Complete: return "Reinstall";
    case SetupState::Partial: return "Update";
    case SetupState::Unknown:
    case SetupState::Nothing: return "Install";
  }
  return "Install";
}

bool install_enabled(bool busy, const std::optional<claude_code::Status>& status) {
  return !busy && status && status->claude_found;
}

bool remove_shown(bool busy, const std::optional<claude_code::Status>& status) {
  // claude_found isn't consulted, so leftovers can still be removed after claude itself is gone.
  const SetupState state = setup_state(status);
  return !busy && (state == SetupState::Complete || state == SetupState::Partial);
}

}  // namespace corvelin::app::agent_access
