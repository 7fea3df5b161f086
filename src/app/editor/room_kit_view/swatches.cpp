/*
 * Builds the row afresh from the texts on each call, one bordered square per entry in the order
 * given, so an empty list gives an empty row and a repeated colour shows twice.
 */
#include "app/editor/room_kit_view/swatches.h"

#include "app/record/kit_preview.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::room_kit_view {

ui::Div swatches(const std::vector<std::string>& colours, float size) {
  ui::Div row = ui::div().flex().flex_row().flex_none().items_center().gap(3);
  for (const std::string& colour : colours) {
    row.child(ui::div()
                  .w(size)
                  .h(size)
                  .flex_none()
                  .rounded(3)
                  .bg(ui::rgb(record::opaque_rgb(colour)))
                  .border(1)
                  .border_colour(ui::rgba(0xFFFFFF26)));
  }
  return row;
}

}  // namespace corvelin::app::editor::room_kit_view
