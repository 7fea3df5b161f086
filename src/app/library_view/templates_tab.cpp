// The Graphics tab's Templates body: a muted stand-in until the Templates view is part of the application.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::templates_body(ui::Context<Editor>&) {
  return ui::AnyElement(stand_in("library-templates", "Templates", *this));
}

}  // namespace corvelin::app::editor
