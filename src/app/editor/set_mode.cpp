// Switching the Editing room's mode: Graphics mode hears of it when it is left and when it is entered (it
// commits the words being typed and moves the Library), then the room draws in the new mode.

#include "app/editor/editor.h"
#include "app/editor/graphics_mode_host_of.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

void Editor::set_mode(Mode next, ui::Context<Editor>& cx) {
  if (next == mode) return;
  GraphicsModeHostOf host(*this, cx);
  if (mode == Mode::graphics) graphics_mode.leave(host);
  if (next == Mode::graphics) graphics_mode.enter(host);
  mode = next;
  cx.notify();
}

}  // namespace corvelin::app::editor
