/*
 * Turns a box into overlay handles: for each corner it picks the matching edges of the box, shifts
 * that point into the overlay parent's coordinates and centres a square with a dot on it.
 */
#include "app/editor/viewer/corner_handles.h"

#include <cmath>
#include <string>

#include "app/canvas_view/source_drag.h"
#include "app/editor/widgets/named_mark.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

std::vector<ui::Div> corner_handles(Point origin, const Rect& rect, const std::shared_ptr<drive::NamedMarks>& marks) {
  // A position that is not finite becomes 0, so a NaN does not reach the layout.
  const auto px = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
  std::vector<ui::Div> handles;
  for (const canvas_view::Corner corner : canvas_view::kCorners) {
    const bool right = corner == canvas_view::Corner::top_right || corner == canvas_view::Corner::bottom_right;
    const bool bottom = corner == canvas_view::Corner::bottom_left || corner == canvas_view::Corner::bottom_right;
    // With x 100, width 200 and origin.x 20, a right corner is at 300 and its square starts at 300
    // - 7 - 20 = 273; 7 is half the square's side.
    const double x = right ? rect.x + rect.width : rect.x, y = bottom ? rect.y + rect.height : rect.y;
    const std::string name = "canvas-handle-" + std::string(canvas_view::corner_name(corner));
    handles.push_back(
        ui::div()
            .id(name)
            .absolute()
            .left(px(x - 7 - origin.x))
            .top(px(y - 7 - origin.y))
            .w(14)
            .h(14)
            .flex()
            .items_center()
            .justify_center()
            .child(named_mark(name, marks))
            .child(ui::div().w(9).h(9).bg(ui::rgb(0xFFFFFF)).border(1).border_colour(ui::rgb(0xF0562A)).rounded(2)));
  }
  return handles;
}

}  // namespace corvelin::app::editor
