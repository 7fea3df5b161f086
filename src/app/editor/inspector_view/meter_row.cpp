/*
 * Draws the loudness meter from a LoudnessView that already holds the figures, so nothing is
 * measured here. The fill and the target arrive as fractions of the bar's width, and share turns
 * both into percentages. The tick and its label are placed from the same target fraction, which
 * keeps them lined up. When the view is dim, the fill and the reading fade while the tick and the
 * scale stay at full strength.
 */
#include "app/editor/inspector_view/meter_row.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/editor/rooms/view_parts.h"
#include "app/inspector/row_words.h"
#include "app/shell/fonts.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

// Turns a fraction into a percentage from 0 to 100: 0.25 gives 25 and 1.4 gives 100. The finite
// test comes first because clamp would let NaN through to the layout; an infinite value also gives
// 0, not 100.
float share(double fraction) {
  return static_cast<float>(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) * 100 : 0);
}

}  // namespace

ui::AnyElement meter_view(const Editor& e, const inspector::sound::LoudnessView& meter) {
  const float dim = meter.dim ? 0.45f : 1.0f;
  // The target is stored as a place on the bar, so it is converted to LUFS for the comparison with
  // the loudness and for the label.
  const double target_lufs = inspector::meter_lufs(meter.target);
  const std::string mono(fonts::kMonospaceFamily);

  ui::Div bar = ui::div().id("sound-meter").relative().h(14).rounded(4).bg(ui::rgb(0x222222));
  if (meter.fill) {
    // The fill is yellow when meter_over finds the loudness over the target, and green otherwise.
    bar.child(ui::div()
                  .absolute()
                  .top(0)
                  .bottom(0)
                  .left(0)
                  .w(ui::percent(share(*meter.fill)))
                  .rounded(4)
                  .opacity(dim)
                  .bg(ui::rgb(inspector::meter_over(meter.loudness, target_lufs) ? 0xD6C54A : 0x2FD17A)));
  }
  // Added after the fill so that it is painted on top, and reaching 2 beyond the bar at both ends:
  // 18 high on a bar of 14.
  bar.child(ui::div().absolute().top(-2).bottom(-2).left(ui::percent(share(meter.target))).w(2).bg(ui::rgb(0xFFFFFF)));

  // The labels are absolutely placed and add no height, so the row sets its own. The target's
  // figure is pulled back by 8 to sit about centred under the tick.
  ui::Div scale = ui::div()
                      .relative()
                      .h(12)
                      .font_family(mono)
                      .text_size(8.5f)
                      .text_colour(ui::rgb(0x8A8A8A))
                      .child(ui::div().absolute().left(0).child(ui::text("\u221260")))
                      .child(ui::div().absolute().right(0).child(ui::text("0")))
                      .child(ui::div()
                                 .absolute()
                                 .left(ui::percent(share(meter.target)))
                                 .margin_left(-8)
                                 .text_colour(ui::rgb(0xFFFFFF))
                                 .child(ui::text(inspector::target_label(target_lufs))));

  ui::Div reading = ui::div()
                        .id("sound-reading")
                        .relative()
                        .font_family(mono)
                        .text_size(20)
                        .text_colour(ui::rgb(0xFFFFFF))
                        .opacity(dim)
                        .child(ui::text(meter.value));
  ui::Div line = ui::div().flex().flex_row().items_end().justify_between().gap(8).child(
      marked(std::move(reading), "sound-reading", e));

  ui::Div column = ui::div()
                       .flex()
                       .flex_col()
                       .gap(4)
                       .w_full()
                       .child(marked(std::move(bar), "sound-meter", e))
                       .child(std::move(scale))
                       .child(std::move(line));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_col()
                            .gap(4)
                            .w_full()
                            .child(std::move(column))
                            .child(ui::div()
                                       .text_size(11)
                                       .text_colour(ui::rgb(meter.dim ? 0xA1A1A1 : 0x8A8A8A))
                                       .child(ui::text(meter.note))));
}

}  // namespace corvelin::app::editor::inspector_view
