/*
 * Upper-cases the text itself before building the element, so callers can pass a heading in
 * whatever case they have.
 */
#include "app/controls/group_title.h"

#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::controls {

ui::Div group_title(std::string_view text) {
  return ui::div().padding_top(8).padding_bottom(4).child(
      ui::text(to_upper(text)).text_size(10).text_colour(ui::rgb(0x8A8A8A)));
}

}  // namespace corvelin::app::controls
