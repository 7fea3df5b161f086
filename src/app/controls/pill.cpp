/*
 * Puts the label in a padded, rounded box and hands it to face with the chip kind that matches the
 * selection.
 */
#include "app/controls/pill.h"

#include <utility>

#include "app/controls/face.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::controls {

ui::Div pill(std::string id, std::string label, bool selected) {
  return face(
      ui::div().id(std::move(id)).padding_y(5).padding_x(12).text_size(12).rounded(7).child(ui::text(std::move(label))),
      selected ? ControlKind::chip_on : ControlKind::chip);
}

}  // namespace corvelin::app::controls
