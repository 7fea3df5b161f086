/*
 * Builds the pieces that section bodies are put together from and ties their clicks to the open
 * kit editor. Handlers are made through host.reach(), so a click gets the view and host as they
 * are at that moment instead of keeping references from the draw. The same id names both the
 * element and its mark, which lets a driver find what it presses.
 */
#include "app/kit_editor_view/kit_section_parts.h"

#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"

namespace corvelin::app::kit_editor_view {

ui::Div kit_row(std::string label) {
  return ui::div().flex().flex_row().flex_wrap().items_center().gap(10).child(row_label(std::move(label)));
}

ui::Div kit_marked(KitEditorHost& host, ui::Div element, const std::string& id) {
  return std::move(element).relative().child(controls::named_mark(id, host.marks()));
}

ui::Div kit_pressable(ui::Div element, const std::string& id, std::function<void(kit_editor::KitEditor&)> change,
                      KitEditorHost& host) {
  element.id(ui::ElementId(id)).cursor(ui::CursorStyle::pointing_hand);
  element.on_click(
      host.reach().on<ui::ClickEvent>([change = std::move(change)](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        // The sheet is an optional that may be empty by the time of the click; leaving here also
        // skips the redraw.
        if (!v.brands.sheet) return;
        change(*v.brands.sheet);
        h.notify();
      }));
  return kit_marked(host, std::move(element), id);
}

ui::Div kit_file_button(std::string label, const std::string& id, std::string confirm,
                        std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                        KitEditorHost& host) {
  ui::Div button = controls::secondary_button(ui::ElementId(id), std::move(label), std::nullopt);
  button.on_click(host.reach().on<ui::ClickEvent>(
      [confirm = std::move(confirm), action = std::move(action)](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        // Both captures are passed on without being moved out, so the button works again on the
        // next press.
        v.kit_choose_file(confirm, action, h);
      }));
  return kit_marked(host, std::move(button), id);
}

}  // namespace corvelin::app::kit_editor_view
