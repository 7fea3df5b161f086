// Picking a Library item for the inspector's card and landing one on the timeline. Until placing is part of
// the application, a pick only remembers the item and a landing changes nothing.

#include "app/editor/editor.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

void Editor::pick_item(const std::string& id, ui::Context<Editor>& cx) {
  library.library_item = id;
  cx.notify();
}

void Editor::land_item(const library_tabs::Item&, const library_tabs::place::DropSpot&, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor
