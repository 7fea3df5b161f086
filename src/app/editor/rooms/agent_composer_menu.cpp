#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
namespace corvelin::app::editor {
std::vector<agent_view::MenuRow> Editor::agent_menu_rows() const { return {}; }
std::vector<agent_view::MenuRow> Editor::agent_menu_rows_for(std::string_view) const { return {}; }
bool Editor::agent_menu_move(int, ui::Context<Editor>&) { return false; }
void Editor::agent_menu_pick(agent_view::MenuRow, ui::Context<Editor>&) {}
}  // namespace corvelin::app::editor
