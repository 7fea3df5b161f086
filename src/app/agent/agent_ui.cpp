#include "app/agent/agent_ui.h"

namespace corvelin::app::agent {

AgentUi AgentUi::create(float width, bool open, Side side) { return {width, open, side, false, 0, std::nullopt}; }

}  // namespace corvelin::app::agent
