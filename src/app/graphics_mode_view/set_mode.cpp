// Switching the Editing room's mode. Leaving Graphics mode commits the words being typed on the canvas and
// entering it brings the Library's Graphics tab up; until typing on the canvas and the Library's tabs are
// part of the application, a switch changes the mode alone.

#include "app/editor/editor.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

void Editor::set_mode(Mode next, ui::Context<Editor>& cx) {
  if (next == mode) return;
  mode = next;
  cx.notify();
}

}  // namespace corvelin::app::editor
