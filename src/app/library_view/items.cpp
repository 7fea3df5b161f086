#include "app/library_view/items.h"

#include <utility>

#include "app/controls/face.h"
#include "app/controls/look.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::library_view {

ui::Div small_button(std::string id, std::string label, bool strong) {
  ui::Div button = ui::div()
                       .id(std::move(id))
                       .flex()
                       .flex_none()
                       .items_center()
                       .padding_top(2)
                       .padding_bottom(2)
                       .padding_left(7)
                       .padding_right(7)
                       .rounded(6)
                       .border(1)
                       .text_size(10.5f)
                       .child(ui::text(std::move(label)));
  return controls::face(std::move(button), strong ? controls::ControlKind::chip_on : controls::ControlKind::chip);
}

}  // namespace corvelin::app::library_view
