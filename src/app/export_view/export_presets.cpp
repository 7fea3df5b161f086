// The presets column's naming. Only leaving it is here so far: Escape and the sheet's closing end a naming
// the person started; starting, committing and the list itself come with the column.

#include "app/editor/editor.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

void Editor::export_cancel_name(ui::Window* window, ui::Context<Editor>& cx) {
  export_.end_naming();
  if (window) focus.focus(*window);
  cx.notify();
}

}  // namespace corvelin::app::editor
