/*
 * Turns a snap into elements to draw: a one pixel line across the stage for each snapped axis, and
 * for a gap a line with its length in a tag. Snap and stage come in window pixels, and the
 * parent's origin is subtracted from each place. The list is empty when nothing snapped and there
 * is no gap.
 */
#include "app/canvas_view/guides.h"

#include <cmath>
#include <string>

#include "core/json/number_text.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::canvas_view {
namespace {

constexpr std::uint32_t kGuide = 0xFF3D71;

// A NaN or infinite value becomes 0 so that it can't reach the layout.
float f(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

ui::Div line(double left, double top, double width, double height) {
  return ui::div().absolute().left(f(left)).top(f(top)).w(f(width)).h(f(height)).bg(ui::rgb(kGuide));
}

}  // namespace

std::vector<ui::Div> guides(Point origin, const Rect& stage, const Snap& snap, double scale) {
  std::vector<ui::Div> out;
  // Half a pixel back centres the line: a guide at 600 covers 599.5 to 600.5.
  if (snap.x) out.push_back(line(*snap.x - 0.5 - origin.x, stage.y - origin.y, 1, stage.height));
  if (snap.y) out.push_back(line(stage.x - origin.x, *snap.y - 0.5 - origin.y, stage.width, 1));
  if (snap.gap) {
    const Gap& gap = *snap.gap;
    // A side by side gap gives both ends the same y value, so comparing exactly is enough.
    const bool across = gap.from.y == gap.to.y;
    if (across)
      out.push_back(line(gap.from.x - origin.x, gap.from.y - 0.5 - origin.y, gap.length, 1));
    else
      out.push_back(line(gap.from.x - 0.5 - origin.x, gap.from.y - origin.y, 1, gap.length));
    const double mid_x = (gap.from.x + gap.to.x) * 0.5, mid_y = (gap.from.y + gap.to.y) * 0.5;
    // At scale 1.92 a gap of 200 window pixels reads 384. A scale that isn't finite counts as 1.
    const double canvas_length = std::round(gap.length * (std::isfinite(scale) ? scale : 1));
    // The tag is 28 wide, so 14 back centres it on the gap. It sits above a horizontal line and
    // over the middle of a vertical one.
    out.push_back(ui::div()
                      .absolute()
                      .left(f(mid_x - 14 - origin.x))
                      .top(f(mid_y - (across ? 18 : 7) - origin.y))
                      .w(28)
                      .flex()
                      .flex_row()
                      .justify_center()
                      .child(ui::div()
                                 .padding_x(5)
                                 .rounded(3)
                                 .bg(ui::rgb(kGuide))
                                 .font_family("Sometype Mono")
                                 .text_size(9.5f)
                                 .text_colour(ui::rgb(0xFFFFFF))
                                 .no_wrap()
                                 .child(ui::text(display_double_text(canvas_length == 0 ? 0.0 : canvas_length)))));
  }
  return out;
}

}  // namespace corvelin::app::canvas_view
