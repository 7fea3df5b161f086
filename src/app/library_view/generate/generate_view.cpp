// Media's Generated body: a muted stand-in until the Generated tab's view is part of the application.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::generate_body(ui::Window&, ui::Context<Editor>&) {
  return ui::AnyElement(stand_in("library-generate", "Generated", *this));
}

}  // namespace corvelin::app::editor
