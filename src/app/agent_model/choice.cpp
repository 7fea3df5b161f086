/*
 * Picks the agent for a project from its stored chat or, failing that, from the setting, and makes
 * the driver that goes with the choice.
 */
#include "app/agent_model/choice.h"

#include "app/agent_model/claude.h"
#include "app/agent_model/codex.h"
#include "app/agent_model/conversation.h"
#include "app/agent_model/session.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"

namespace corvelin::app::agent {

AgentChoice AgentChoice::for_project(const std::filesystem::path& state_folder,
                                     const std::optional<std::string>& setting) {
  const std::filesystem::path store = state_folder / "agent" / AgentSession::kStore;
  // A store that can't be read within the limit, doesn't parse or names neither agent falls
  // through to the setting. An empty setting never equals "codex", so it gives Claude.
  if (auto bytes = read_file_within(store, AgentSession::kLargestStore)) {
    if (auto document = parse_bytes(*bytes)) {
      const std::optional<std::string> agent = Conversation::agent_in_store(*document);
      if (agent == "Codex") return Codex;
      if (agent == "Claude") return Claude;
    }
  }
  return setting == "codex" ? Codex : Claude;
}

std::shared_ptr<Driver> AgentChoice::driver() const {
  if (value_ == Codex) return codex::CodexDriver::standard();
  return claude::ClaudeDriver::standard();
}

}  // namespace corvelin::app::agent
