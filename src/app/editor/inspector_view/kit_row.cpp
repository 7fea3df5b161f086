/*
 * Builds a single flex row that says how a value stands against the brand kit, with words on the
 * left and an optional button on the right. Whether there is a button, and its text, comes from
 * inspector::kit_button. A click goes through Editor::inspector_commit with a follow field made
 * from the mark's prop. A locked card keeps the same layout but gets a faded button with no click
 * handler.
 */
#include "app/editor/inspector_view/kit_row.h"

#include <optional>
#include <string>
#include <utility>

#include "app/controls/face.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/inspector/field_input.h"
#include "app/inspector/row_words.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement kit_view(Editor& e, const inspector::KitMark& mark, const inspector::Panel& panel, bool locked,
                        ui::Context<Editor>& cx) {
  ui::Div left = ui::div().flex().flex_row().items_center().gap(6).flex_shrink().min_w(0).text_size(11).text_colour(
      ui::rgb(0x8A8A8A));
  if (mark.state == 1) {
    left.child(ui::div()
                   .flex_none()
                   .padding_x(5)
                   .rounded(4)
                   .border(1)
                   .border_colour(ui::rgb(0x2E2E2E))
                   .text_size(10)
                   .text_colour(ui::rgb(0xA1A1A1))
                   .child(ui::text("Kit")));
  }
  // min_w(0) here and on the left group lets long words shrink and truncate, so the flex_none
  // button keeps its width in a narrow column.
  left.child(ui::div().min_w(0).child(ui::text(mark.words()).truncate()));
  ui::Div row =
      ui::div().flex().flex_row().items_center().justify_between().gap(8).min_h(22).margin_bottom(2).w_full().child(
          std::move(left));
  if (const std::optional<std::string> text = inspector::kit_button(mark)) {
    const inspector::Field field = inspector::Field::kit_follow(mark.prop);
    const std::string id = field.action_mark();
    ui::Div button =
        ui::div().id(id).relative().flex_none().padding_x(8).h(22).flex().items_center().rounded(8).text_size(11).child(
            ui::text(*text));
    if (locked) {
      button = controls::forced(std::move(button), controls::ControlKind::secondary, controls::ControlState::rest);
    } else {
      button = controls::face(std::move(button), controls::ControlKind::secondary);
      // The click comes after this function has returned, so the handler holds its own copies of
      // the field and the targets, not a reference to the panel.
      button.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(), [field, targets = panel.targets](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            ed.inspector_commit(field, targets, inspector::FieldInput::flag(true), c);
          }));
    }
    ui::Div wrapper = ui::div().flex_none().child(marked(std::move(button), id, e));
    if (locked) wrapper.opacity(0.45f);
    row.child(std::move(wrapper));
  }
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::editor::inspector_view
