// Esc over the kit sheet, and closing it. Both give back the editor's focus handle instead of focusing it:
// a kit field that loses the keyboard commits through an update of the editor, which must come after the
// update these run in.

#include "app/editor/editor.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "ui/core/context.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

std::optional<ui::FocusHandle> Editor::kit_key(const ui::KeyDownEvent& event, ui::Window& window,
                                               ui::Context<Editor>& cx) {
  // Only a bare Esc: Control, Alt, Shift and Super held each leave it to the rest of the window.
  if (!brands.sheet || event.keystroke.key != "escape" || !event.keystroke.modifiers.none()) return std::nullopt;
  window.stop_propagation();
  if (brands.font_pick) {
    brands.font_pick.reset();
    cx.notify();
    return focus;
  }
  return kit_close(cx);
}

ui::FocusHandle Editor::kit_close(ui::Context<Editor>& cx) {
  // The posters were drawn in the sheet's style; the Templates tab makes its cache afresh.
  library_view.library.posters.reset();
  kit_editor::close_sheet(brands);
  cx.notify();
  return focus;
}

}  // namespace corvelin::app::editor
