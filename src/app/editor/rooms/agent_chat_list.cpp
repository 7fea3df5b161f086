#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
namespace corvelin::app::editor {
ui::AnyElement Editor::agent_chat(agent::AgentSession&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
void Editor::agent_follow() {}
}  // namespace corvelin::app::editor
