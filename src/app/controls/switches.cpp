/*
 * Builds the kit's switch, its stepper and the sunken text field, mostly by painting looks onto
 * elements. A switch is a knob placed in a track, each styled by whether it is on; a stepper is a
 * value between two buttons the caller passes in. A pinned switch or a disabled button goes
 * through forced with a given state, the others through face.
 */
#include "app/controls/switches.h"

#include <cmath>
#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/kit_length.h"
#include "ui/elements/text_element.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::controls {
namespace {

constexpr std::uint32_t kKnobOn = 0xEDEDED;
// The monospace face the application registers at start.
constexpr const char* kValueFamily = "Sometype Mono";

}  // namespace

ui::Div switch_knob(ui::Div container, bool on) {
  if (on) {
    container.bg(ui::rgb(kKnobOn));
  } else {
    // The knob has no border width, so the look's border colour is not seen; but its highlight still
    // sits 2 px down, as on every bordered look.
    live(ControlKind::knob, ControlState::rest).paint(container.style());
  }
  return container;
}

ui::Div switch_track(ui::Div container, bool on) {
  if (on) {
    live(ControlKind::raised, ControlState::rest).paint(container.style());
  } else {
    // Painting a look sets a border colour but no width, so the groove's edge needs its width set
    // here; the raised look has no border.
    container.border(1);
    live(ControlKind::groove, ControlState::rest).paint(container.style());
  }
  return container;
}

ui::Div switch_(ui::ElementId id, bool on, std::optional<ControlState> pinned) {
  // When on, the 12 px knob at left 14 ends at 26 of the track's 28, which leaves the same 2 px as
  // above it.
  ui::Div knob = switch_knob(ui::div().absolute().top(2).left(on ? 14 : 2).w(12).h(12).rounded(9999), on);
  ui::Div track = ui::div().id(std::move(id)).relative().w(28).h(16).flex_none().rounded(8).child(std::move(knob));
  const ControlKind kind = on ? ControlKind::raised : ControlKind::groove;
  if (pinned) return forced(std::move(track), kind, *pinned);
  track = face(std::move(track), kind);
  // A groove face has no cursor, but an off switch is still pressed to turn it on.
  if (kind == ControlKind::groove) track.cursor(ui::CursorStyle::pointing_hand);
  return track;
}

ui::Div stepper(ui::Div minus, std::string value, ui::Div plus, float value_min_width) {
  // Only a minimum width, so short values keep the buttons in place while a longer one may widen
  // the box.
  ui::Div box = ui::div()
                    .min_w(kit_length(value_min_width))
                    .flex_row()
                    .justify_center()
                    .font_family(kValueFamily)
                    .text_size(11.5f)
                    .text_colour(ui::rgb(0xEDEDED))
                    .child(ui::text(std::move(value)));
  ui::Div row = ui::div().flex_row().flex_none().padding(3).gap(2).rounded(10);
  return track(std::move(row)).items_center().child(std::move(minus)).child(std::move(box)).child(std::move(plus));
}

GlyphColours stepper_glyph(bool is_enabled) {
  // The disabled look keeps the rest text colour and lowers the opacity. The hover colour is
  // filled in either way, but stepper_button uses it only for an enabled button.
  const Look at_rest = look(ControlKind::ghost, is_enabled ? ControlState::rest : ControlState::disabled);
  return {.colour = ui::rgb(at_rest.text),
          .hover = ui::rgb(live(ControlKind::ghost, ControlState::hover).text),
          .opacity = at_rest.opacity};
}

ui::Div stepper_button(ui::ElementId id, bool plus, bool is_enabled, float size) {
  const float side = kit_length(size);
  const GlyphColours colours = stepper_glyph(is_enabled);
  ui::Svg glyph = icon(plus ? "icons/plus.svg" : "icons/minus.svg", colours.colour);
  // Rounded to a whole number after halving: a side of 25 gives 12.5 and so 13.
  glyph.size(std::round(side * 0.5f));
  if (is_enabled) {
    // Tied to the button's group, so the glyph lightens when the pointer is anywhere on the
    // button, not just on the glyph.
    glyph.group_hover_style(std::string(kBezelGroup), ui::StyleRefinement().text_colour(colours.hover));
  }
  ui::Div button = ui::div()
                       .id(std::move(id))
                       .group(std::string(kBezelGroup))
                       .w(side)
                       .h(side)
                       .flex()
                       .flex_none()
                       .items_center()
                       .justify_center()
                       .rounded(7)
                       .child(std::move(glyph));
  if (is_enabled) return face(std::move(button), ControlKind::ghost);
  return forced(std::move(button), ControlKind::ghost, ControlState::disabled);
}

ui::TextFieldElement sunken(ui::TextFieldElement input) {
  // Just the rest state is painted; the look's hover border is not applied here.
  live(ControlKind::sunken, ControlState::rest).paint(input.style());
  input.rounded(7);
  return input;
}

}  // namespace corvelin::app::controls
