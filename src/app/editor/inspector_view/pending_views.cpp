/*
 * Builds two plain boxes for the column: a dimmed one-line label registered under its id, and an
 * empty rounded frame of a given height.
 */
#include "app/editor/inspector_view/pending_views.h"

#include <utility>

#include "app/editor/rooms/view_parts.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {

ui::Div pending(std::string id, std::string label, const Editor& e) {
  ui::Div element = ui::div()
                        .id(id)
                        .relative()
                        .flex()
                        .flex_row()
                        .items_center()
                        .min_h(22)
                        .w_full()
                        .text_size(11)
                        .text_colour(ui::rgb(0x5C5C5C))
                        .child(ui::text(std::move(label)).truncate());
  // The id is needed again here, so the element above got a copy of it; only the label is moved.
  return marked(std::move(element), id, e);
}

// Only the height shapes the result; the other four arguments are accepted and ignored.
ui::Div caption_frame(const std::string&, std::int64_t, double, double, float height) {
  return ui::div().relative().w_full().h(height).rounded(8).overflow_hidden().bg(ui::rgb(0x1F1F1F));
}

}  // namespace corvelin::app::editor::inspector_view
