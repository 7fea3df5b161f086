/*
 * Styles popover surfaces, divider handles and status lines, and runs the pulse. Each pulse frame
 * is the primary button's resting shadows plus one ring computed from the eased progress;
 * pulse_shadows gives the same list for a single progress without an animation.
 */
#include "app/controls/popovers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/controls/grooves.h"
#include "app/controls/look.h"
#include "app/shell/model/motion.h"
#include "ui/elements/text_element.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::controls {
namespace {

constexpr std::uint32_t kPulseRing = 0xE34611;
constexpr double kPulseSeconds = 2;

std::vector<ui::BoxShadow> with_ring(std::vector<ui::BoxShadow> shadows, float p) {
  // std::clamp would hand a NaN straight through, so it is turned into 0, the start of the cycle.
  const float at = std::isnan(p) ? 0 : std::clamp(p, 0.0f, 1.0f);
  ui::Hsla ring = ui::rgb(kPulseRing);
  // At 0.75 the alpha is 0.25 * 0.4 = 0.1 and the spread 7.5; at 1 the ring is widest and fully
  // transparent.
  ring.a = (1 - at) * 0.4f;
  shadows.push_back(ui::BoxShadow{.colour = ring, .offset = {0, 0}, .spread = 10 * at});
  return shadows;
}

}  // namespace

ui::Div popover_surface(ui::Div element) {
  element.rounded(12)
      .bg(ui::rgb(0x171717))
      .border(1)
      .border_colour(ui::rgb(0x232323))
      .shadow({ui::BoxShadow{.colour = ui::rgba(0x000000A6), .offset = {0, 14}, .blur = 36}});
  return element;
}

ui::ResizeHandle flush_handle(ui::ResizeHandle handle) { return std::move(handle).drawer(flush_divider); }

ui::ResizeHandle flush_handle_tinted(ui::ResizeHandle handle, ui::Hsla tint) {
  // The tint is captured by value because the drawer can run after this call has returned.
  return std::move(handle).drawer(
      [tint](const ui::HandleContext& context) { return flush_tinted_divider(context, tint); });
}

ui::Div status_line(ui::Hsla colour, std::string text) {
  return ui::div()
      .flex_row()
      .items_center()
      .gap(7)
      .text_size(12)
      .text_colour(ui::rgb(0xA1A1A1))
      .child(ui::div().w(6).h(6).flex_none().rounded(9999).bg(colour))
      .child(ui::text(std::move(text)));
}

std::vector<ui::BoxShadow> pulse_shadows(float p) {
  return with_ring(live(ControlKind::primary, ControlState::rest).shadows(), p);
}

ui::AnyElement pulsing(ui::Div element, ui::ElementId id, bool on) {
  return pulsing(std::move(element), std::move(id), on, motion::reduce_motion());
}

ui::AnyElement pulsing(ui::Div element, ui::ElementId id, bool on, bool reduce_motion) {
  if (reduce_motion || !on) return element;
  return ui::with_animation(
      std::move(id), std::move(element), ui::Animation(kPulseSeconds).repeat().with_easing(motion::ease_out_quad),
      [base = live(ControlKind::primary, ControlState::rest).shadows()](ui::Div&& shown, float p) -> ui::Div {
        // with_ring takes its list by value, so base stays without a ring and each frame adds just
        // one.
        return std::move(shown).shadow(with_ring(base, p));
      });
}

}  // namespace corvelin::app::controls
