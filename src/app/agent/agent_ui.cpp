#include "app/agent/agent_ui.h"

#include <algorithm>

namespace corvelin::app::agent {

AgentUi AgentUi::create(float width, bool open, Side side) {
  AgentUi agent;
  agent.width = width;
  agent.open = open;
  agent.side = side;
  return agent;
}

void clip_action(AgentUi& agent, ClipAction action, const std::string& clip,
                 std::optional<std::pair<double, double>> span, double playhead) {
  agent.focus_composer = true;
  const refs::Link link{refs::Link::Clip{clip}};
  if (std::find(agent.pills.begin(), agent.pills.end(), link) == agent.pills.end()) agent.pills.push_back(link);
  if (action == ClipAction::ask_about) agent.composer_offer = kAskAboutText;
  if (action == ClipAction::comment && span) {
    agent.comment = span->first <= playhead && playhead < span->second ? playhead : span->first;
  }
}

}  // namespace corvelin::app::agent
