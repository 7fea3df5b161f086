/*
 * Builds a section's column with the title as its first child, so rows appended later fall beneath
 * it.
 */
#include "app/controls/section.h"

#include "ui/style/colour.h"

namespace corvelin::app::controls {

ui::Div section(std::string_view title) {
  return ui::div()
      .flex()
      .flex_col()
      .gap(2)
      .padding_y(14)
      .padding_x(2)
      .border_bottom(1)
      .border_colour(ui::rgb(0x181818))
      .child(section_title(title).margin_bottom(6));
}

}  // namespace corvelin::app::controls
