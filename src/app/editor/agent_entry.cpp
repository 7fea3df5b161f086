#include "app/editor/editor.h"

namespace corvelin::app::editor {

// The agent session starts with the agent views; until they are part of the application there is nothing
// to start.
void Editor::ensure_agent(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
