/*
 * Keeps agent access off: opening it yields nothing, refreshing changes nothing, and stopping only
 * sets the status words.
 */
#include "app/agent_access/agent_access_ui.h"

namespace corvelin::app::agent_access {

void AgentAccess::refresh() {}

void AgentAccess::stop() { status = "Agent access is off."; }

std::optional<AgentAccess> open(const std::filesystem::path&, const std::filesystem::path&) { return std::nullopt; }

}  // namespace corvelin::app::agent_access
