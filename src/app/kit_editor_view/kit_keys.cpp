// Esc over the kit sheet, and closing it. Both give back the editor's focus handle instead of focusing it:
// a kit field that loses the keyboard commits through an update of the editor, which must come after the
// update these run in.

#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {

std::optional<ui::FocusHandle> KitEditorView::kit_key(const ui::KeyDownEvent& event, ui::Window& window,
                                                      KitEditorHost& host) {
  // Only a bare Esc: Control, Alt, Shift and Super held each leave it to the rest of the window.
  if (!brands.sheet || event.keystroke.key != "escape" || !event.keystroke.modifiers.none()) return std::nullopt;
  window.stop_propagation();
  if (brands.font_pick) {
    brands.font_pick.reset();
    host.notify();
    return host.focus();
  }
  return kit_close(host);
}

ui::FocusHandle KitEditorView::kit_close(KitEditorHost& host) {
  // The posters were drawn in the sheet's style; the Templates tab makes its cache afresh.
  host.posters().reset();
  kit_editor::close_sheet(brands);
  host.notify();
  return host.focus();
}

}  // namespace corvelin::app::kit_editor_view
