#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
namespace corvelin::app::editor {
void Editor::agent_composer_state(ui::Window*, ui::Context<Editor>&) {}
ui::AnyElement Editor::agent_composer(agent::AgentSession&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
void Editor::agent_send_composer(ui::Context<Editor>&) {}
void Editor::agent_send_text(std::string, ui::Context<Editor>&) {}
}  // namespace corvelin::app::editor
