#pragma once
// The editor's side of the agent access card's host, made from the editor and its context for one update;
// the Settings dialog's Integrations page builds one to ask the card for a row's control.

#include <memory>
#include <string_view>

#include "app/agent_access/agent_access_card.h"
#include "app/agent_access/agent_access_host.h"
#include "app/editor/view_host_of.h"

namespace corvelin::app::editor {

class AgentAccessHostOf final : public EditorViewHost<AgentAccessHostOf, agent_access::AgentAccessHost,
                                                      agent_access::AgentAccessCard, &Editor::agent_access> {
 public:
  using EditorViewHost::EditorViewHost;

  std::shared_ptr<drive::NamedMarks> marks() override { return editor_.marks; }
};

}  // namespace corvelin::app::editor
