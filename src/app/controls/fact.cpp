/*
 * Builds one row whose two ends are pushed apart: the label keeps its full width and the value
 * alone gives way, its zero minimum width letting it shrink until it is truncated.
 */
#include "app/controls/fact.h"

#include <utility>

#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::controls {

ui::Div fact(std::string label, std::string value) {
  return ui::div()
      .flex()
      .flex_row()
      .justify_between()
      .items_center()
      .gap(10)
      .min_h(26)
      .text_size(12)
      .child(ui::div().flex_none().text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::move(label))))
      .child(ui::text(std::move(value)).text_colour(ui::rgb(0xEDEDED)).truncate().flex_shrink().min_w(0));
}

}  // namespace corvelin::app::controls
