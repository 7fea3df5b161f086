/*
 * Builds two small pieces of a Settings card and hands each back by value, for the caller to place
 * or extend.
 */
#include "app/settings_view/settings_pieces.h"

#include <utility>

#include "app/controls/face.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::settings_view {

ui::Div small_button(std::string id, std::string label) {
  ui::Div button = ui::div()
                       .id(ui::ElementId(std::move(id)))
                       .relative()
                       .flex()
                       .items_center()
                       .justify_center()
                       .h(22)
                       .padding_x(8)
                       .rounded(6)
                       .text_size(11)
                       .child(ui::text(std::move(label)).no_wrap());
  // The secondary look is applied last, to the finished button.
  return controls::face(std::move(button), controls::ControlKind::secondary);
}

ui::Div status_text(std::string text, bool good) {
  ui::Div row = ui::div().flex_row().items_center().gap(7).text_size(12).text_colour(ui::rgb(0xD4D4D4));
  // Added before the text, so it stands on the left. Its radius is half of its 7 px side, which
  // makes it round.
  if (good) row.child(ui::div().size(7).flex_none().rounded(3.5f).bg(ui::rgb(0x2FD17A)));
  return std::move(row).child(ui::text(std::move(text)));
}

}  // namespace corvelin::app::settings_view
