#include "app/editor/inspector_view/pending_views.h"

#include <algorithm>
#include <cmath>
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
  return marked(std::move(element), id, e);
}

ui::Div slider_bar(const Editor& e, const inspector::Slider& slider, bool has_value, bool locked, double shown) {
  const double range = slider.max - slider.min;
  const bool filled = has_value && std::isfinite(shown) && std::isfinite(range) && range > 0;
  const double share = filled ? std::clamp((shown - slider.min) / range, 0.0, 1.0) : 0.0;
  ui::Div fill = ui::div().h_full().rounded(2).bg(ui::rgb(locked ? 0x5C5C5C : 0xD4D4D4));
  fill.w(ui::percent(static_cast<float>(share * 100)));
  ui::Div bar = ui::div()
                    .id(slider.field.slider_mark())
                    .relative()
                    .flex_grow()
                    .flex_shrink()
                    .flex_basis(0)
                    .min_w(0)
                    .h(4)
                    .rounded(2)
                    .bg(ui::rgb(0x222222))
                    .child(std::move(fill));
  return marked(std::move(bar), slider.field.slider_mark(), e);
}

}  // namespace corvelin::app::editor::inspector_view
