// The Effects tab's Overlays body: a muted stand-in until the Overlays list is part of the application.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::overlays_body(ui::Context<Editor>&) {
  return ui::AnyElement(stand_in("library-overlays", "Overlays", *this));
}

}  // namespace corvelin::app::editor
