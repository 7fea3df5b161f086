#include "app/kit_editor_view/kit_section_parts.h"

#include <utility>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "ui/core/context.h"

namespace corvelin::app::kit_editor_view {

ui::Div kit_row(std::string label) {
  return ui::div().flex().flex_row().flex_wrap().items_center().gap(10).child(row_label(std::move(label)));
}

ui::Div kit_marked(editor::Editor& e, ui::Div element, const std::string& id) {
  return std::move(element).relative().child(editor::named_mark(id, e.marks));
}

ui::Div kit_pressable(editor::Editor& e, ui::Div element, const std::string& id,
                      std::function<void(kit_editor::KitEditor&)> change, ui::Context<editor::Editor>& cx) {
  element.id(ui::ElementId(id)).cursor(ui::CursorStyle::pointing_hand);
  element.on_click(editor::on_editor<ui::ClickEvent>(
      cx.weak_entity(),
      [change = std::move(change)](editor::Editor& ed, ui::Window&, ui::Context<editor::Editor>& c) {
        if (!ed.brands.sheet) return;
        change(*ed.brands.sheet);
        c.notify();
      }));
  return kit_marked(e, std::move(element), id);
}

ui::Div kit_file_button(editor::Editor& e, std::string label, const std::string& id, std::string confirm,
                        std::function<void(kit_editor::KitEditor&, const std::filesystem::path&)> action,
                        ui::Context<editor::Editor>& cx) {
  ui::Div button = controls::secondary_button(ui::ElementId(id), std::move(label), std::nullopt);
  button.on_click(editor::on_editor<ui::ClickEvent>(
      cx.weak_entity(), [confirm = std::move(confirm), action = std::move(action)](
                            editor::Editor& ed, ui::Window&, ui::Context<editor::Editor>& c) {
        ed.kit_choose_file(confirm, action, c);
      }));
  return kit_marked(e, std::move(button), id);
}

}  // namespace corvelin::app::kit_editor_view
