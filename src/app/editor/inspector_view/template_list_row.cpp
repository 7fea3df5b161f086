/*
 * Turns a template's list row into a column: a header, one line per item and an add button. Each
 * control names its target by the list's number and the item's position, so the view keeps no
 * state of its own. A click on an item starts an edit in the editor, and the next build finds that
 * edit by its field and puts the text box in the item's place. A locked row gets no item listener,
 * and its buttons are passed as unavailable.
 */
#include "app/editor/inspector_view/template_list_row.h"

#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/inspector_view/action_row.h"
#include "app/editor/inspector_view/rows.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement list_view(Editor& e, const inspector::Row::List& row, const inspector::Panel& panel, bool locked,
                         ui::Window& window, ui::Context<Editor>& cx) {
  using Control = inspector::TemplateControl;
  const std::uint8_t f = row.list;
  ui::Div column = ui::div().flex().flex_col().gap(4).padding_y(3).w_full().child(
      ui::div()
          .text_size(11.5f)
          .text_colour(ui::rgb(0xA1A1A1))
          .child(ui::text(fmt::format("{} \u00B7 {}", row.label, row.detail)).truncate()));
  for (std::size_t n = 0; n < row.items.size(); ++n) {
    const auto i = static_cast<std::uint8_t>(n);
    const inspector::Field field = inspector::Field::template_control(Control{Control::Item{f, i}});
    ui::Div line = ui::div().flex().flex_row().items_center().gap(2).w_full();
    // Only the line whose field matches the running edit shows the input; an edit with fonts set
    // is left out, and the item stays as text.
    if (e.field_edit && !e.field_edit->edit.fonts && e.field_edit->edit.field == field) {
      line.child(ui::div().flex_grow().flex_shrink().min_w(0).child(e.field_input(window, cx)));
    } else {
      const std::string id = field.value_mark();
      ui::Div item = ui::div()
                         .id(id)
                         .relative()
                         .flex_grow()
                         .flex_shrink()
                         .min_w(0)
                         .padding_y(5)
                         .padding_x(8)
                         .rounded(8)
                         .border(1)
                         .border_colour(ui::rgb(0x222222))
                         .text_size(12)
                         .text_colour(ui::rgb(0xEDEDED))
                         .child(ui::text(row.items[n]).truncate());
      if (!locked) {
        // The listener captures its own copies of the field and the text, since row is only a
        // reference and the click comes after this call.
        item.cursor(ui::CursorStyle::ibeam)
            .on_click(on_editor<ui::ClickEvent>(
                cx.weak_entity(), [field, text = row.items[n]](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
                  ed.start_field_edit(field, std::nullopt, text, &w, c);
                }));
      }
      line.child(marked(std::move(item), id, e));
    }
    // With three items, n = 2 is the last: it can move up but not down. A single item can do
    // neither.
    const bool last = n + 1 == row.items.size();
    line.child(list_item_button(e, panel, Control{Control::MoveItem{f, i, true}}, "icons/chevron-up.svg", "Move up",
                                !locked && n > 0, cx));
    line.child(list_item_button(e, panel, Control{Control::MoveItem{f, i, false}}, "icons/chevron-down.svg",
                                "Move down", !locked && !last, cx));
    line.child(list_item_button(e, panel, Control{Control::RemoveItem{f, i}}, "icons/close.svg", "Take it out",
                                !locked && row.can_remove, cx));
    column.child(std::move(line));
  }
  // The flag here is true when adding is not possible, the opposite sense to the enabled argument
  // of list_item_button.
  column.child(action_view(e, inspector::Field::template_control(Control{Control::AddItem{f}}), row.add_label,
                           std::nullopt, locked || !row.can_add, panel, cx));
  if (locked) column.opacity(0.45f);
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::editor::inspector_view
