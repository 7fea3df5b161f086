/*
 * Assembles the pieces of a dropdown from plain flex elements. A label goes into a row frame, the
 * line parts groups of rows, and the box takes the finished content and gets its colours, border
 * and shadow from popover_surface. Only the box handles presses itself.
 */
#include "app/controls/menu_rows.h"

#include <utility>

#include "app/controls/popovers.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::controls {

ui::Div menu_row_frame(std::string id, bool enabled) {
  ui::Div row = ui::div()
                    .id(std::move(id))
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .w_full()
                    .padding_y(7)
                    .padding_x(10)
                    .rounded(9)
                    .text_size(12.5f)
                    .text_colour(ui::rgb(enabled ? 0xD4D4D4 : 0x8A8A8A));
  // A row that is not enabled gets neither the hand cursor nor the hover fill, so it looks the
  // same under the pointer.
  if (enabled) {
    row.cursor(ui::CursorStyle::pointing_hand).hover_style(ui::StyleRefinement().bg(ui::rgb(0x262626)));
  }
  return row;
}

ui::Div menu_label(std::string_view label) {
  // The zero basis and zero minimum width let the label shrink below its text's own width;
  // otherwise a long label would push the row wider instead of being cut.
  return ui::div().flex_grow().flex_shrink().flex_basis(0).min_w(0).child(
      ui::text(std::string(label)).no_wrap().truncate());
}

ui::Div menu_line() { return ui::div().h(1).margin_y(4).margin_x(6).bg(ui::rgb(0x222222)); }

ui::Div popover_box(std::string_view id, bool align_right, ui::AnyElement content, float width) {
  ui::Div box = ui::div()
                    .id(std::string(id))
                    .absolute()
                    .w(width)
                    .max_h(420)
                    .overflow_y_scroll()
                    .padding(6)
                    .on_mouse_down(ui::MouseButton::left,
                                   [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); })
                    .child(std::move(content));
  if (align_right) {
    box.right(0);
  } else {
    box.left(0);
  }
  return popover_surface(std::move(box));
}

}  // namespace corvelin::app::controls
