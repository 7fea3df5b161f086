#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
namespace corvelin::app::editor {
ui::AnyElement Editor::agent_card(const agent::Card&, bool, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
}  // namespace corvelin::app::editor
