#include "app/controls/section.h"

#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::controls {

ui::Div section_title(std::string_view title) {
  return ui::div()
      .font_family("Sometype Mono")
      .text_size(10)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(to_upper(title)));
}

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
