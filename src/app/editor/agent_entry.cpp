#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/agent_model/choice.h"
#include "app/agent_model/environment.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/prompts.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"

namespace corvelin::app::editor {

// The session is made once per open project, the first time the panel is open with it: the chat stored in
// the project's state folder picks its agent, else the person's setting does.
void Editor::ensure_agent(ui::Context<Editor>&) {
  if (!agent.open) return;
  OpenProject* open = state.open_project();
  if (open == nullptr || open->agent || !open->host) return;
  EngineHost& host = *open->host;
  const agent::Environment environment = agent::environment_snapshot();
  const std::filesystem::path state_folder = host.state_folder();
  const agent::AgentChoice choice = agent::AgentChoice::for_project(state_folder, settings.agentDriver);
  std::optional<std::string> cli = agent::locate::corvelin_cli(environment);
  auto session = std::make_unique<agent::AgentSession>(host.package(), state_folder, choice.driver(), std::move(cli),
                                                       host.activity());
  // Prompts that agents outside raise through the project's API reach this chat.
  host.set_agent_prompts(agent::PromptDesk::hook(session->prompts()));
  session->check();
  open->agent = std::move(session);
  open->agent_kit_seen.reset();  // a new session has told the agent nothing of the kit yet
}

}  // namespace corvelin::app::editor
