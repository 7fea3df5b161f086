/*
 * Builds a div that fills its parent's width and centres one truncated label; the label is moved
 * into its text child, while the id is copied.
 */
#include "app/editor/widgets/wide_button.h"

#include <utility>

#include "ui/elements/text_element.h"

namespace corvelin::app::editor {

ui::Div wide_button_shape(const std::string& id, std::string label) {
  return ui::div()
      .id(id)
      .relative()
      .flex()
      .flex_row()
      .items_center()
      .justify_center()
      .w_full()
      .h(30)
      .rounded(8)
      .text_size(12)
      .child(ui::text(std::move(label)).truncate());
}

}  // namespace corvelin::app::editor
