#pragma once
// The Integrations page's Claude Code and agent access rows as a view of their own: what the card keeps
// (`ui`: the facade, the set-up's paths, the last check and outcome, the write choice) and what it does,
// reaching the rest of the window only through its host (agent_access_host.h). The Settings dialog asks it
// for the control of each of its rows.

#include <string_view>

#include "app/agent_access_model/agent_access_ui.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::agent_access {

class AgentAccessHost;

class AgentAccessCard {
 public:
  AgentAccessUi ui;

  // The control of the row with that key ("cc-status", "cc-write", "cc-install", "ag-grants"), an empty
  // element for another key.
  ui::AnyElement control(std::string_view key, AgentAccessHost& host);
  // Install and removal of the Claude Code set-up, on the background executor with the facade moved into
  // the task; nothing while a task holds it or the paths are unknown.
  void install(bool replace, AgentAccessHost& host);
  void remove(AgentAccessHost& host);
};

}  // namespace corvelin::app::agent_access
