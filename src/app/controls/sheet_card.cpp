/*
 * Builds an empty card column; being positioned, it is also what a named mark added as its child
 * covers and reports the bounds of.
 */
#include "app/controls/sheet_card.h"

#include "ui/style/colour.h"

namespace corvelin::app::controls {

ui::Div sheet_card(const std::string& id, float width, float gap) {
  return ui::div()
      .id(ui::ElementId(id))
      .relative()
      .w(width)
      .max_w(ui::percent(96))
      .padding(22)
      .flex()
      .flex_col()
      .gap(gap)
      .rounded(16)
      .border(1)
      .border_colour(ui::rgb(0x262626))
      .bg(ui::rgb(0x111111));
}

}  // namespace corvelin::app::controls
