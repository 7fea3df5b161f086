// The Script tab's Lines body. Until the Lines view is part of the application it is its empty column, with
// a muted label while a project is open.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::lines_body(ui::Context<Editor>&) {
  if (!state.is_open()) return ui::AnyElement(ui::div().id("library-lines").flex().flex_col().size_full());
  return ui::AnyElement(stand_in("library-lines", "Lines", *this));
}

}  // namespace corvelin::app::editor
