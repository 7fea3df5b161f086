/*
 * Builds the renderer download's progress line from two nested boxes, with the fill's width set as
 * a percentage of the track's.
 */
#include "app/render_view/graphics_renderer_view.h"

#include <algorithm>
#include <cmath>

#include "ui/style/colour.h"

namespace corvelin::app::render_view::graphics_renderer_view {

ui::Div progress_line(double fraction) {
  // The finite test comes first because std::clamp would hand a NaN back; infinity fails it too
  // and gives an empty line.
  const double held = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return ui::div()
      .relative()
      .w(ui::percent(100))
      .h(4)
      .margin_bottom(8)
      .rounded(2)
      .bg(ui::rgb(0x222222))
      .child(ui::div()
                 .absolute()
                 .left(0)
                 .top(0)
                 .h(4)
                 .rounded(2)
                 .w(ui::percent(static_cast<float>(held * 100)))
                 .bg(ui::rgb(0xEDEDED)));
}

}  // namespace corvelin::app::render_view::graphics_renderer_view
