// The Script tab's vault panel, a stand-in until it is drawn.

#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::script_panel(ui::Window&, ui::Context<Editor>&) {
  return ui::AnyElement(ui::div().w_full().h(120).flex_none().child(stand_in("script-panel", "Script vault", *this)));
}

}  // namespace corvelin::app::editor
