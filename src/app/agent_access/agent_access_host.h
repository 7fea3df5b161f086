#pragma once
// What the Integrations page's Claude Code and agent access rows need of the window around them: only the
// named marks. The editor implements it for one update at a time; the card keeps nothing of it but the reach
// back, through which its tasks land.

#include <memory>

#include "app/controls/view_reach.h"
#include "app/drive/named_marks.h"

namespace corvelin::app::agent_access {

class AgentAccessCard;

class AgentAccessHost : public controls::ViewHost<AgentAccessCard, AgentAccessHost> {
 public:
  // Where every control records its bounds, so a driver script can aim at it by name.
  virtual std::shared_ptr<drive::NamedMarks> marks() = 0;

 protected:
  AgentAccessHost() = default;
};

}  // namespace corvelin::app::agent_access
