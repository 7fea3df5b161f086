#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
namespace corvelin::app::editor {
ui::AnyElement Editor::agent_entry(std::size_t, const agent::Entry&, std::optional<std::uint64_t>, agent::AgentSession&,
                                   const agent_view::Pills&, ui::Context<Editor>&) { return ui::AnyElement(ui::div()); }
void Editor::agent_restore(std::size_t, ui::Context<Editor>&) {}
}  // namespace corvelin::app::editor
