/*
 * Builds a heading whose text element holds the result of to_upper, so the change is in the text,
 * not the styling.
 */
#include "app/controls/section_title.h"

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

}  // namespace corvelin::app::controls
