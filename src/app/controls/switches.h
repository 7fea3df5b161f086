#pragma once
// The on/off switch, the numeric stepper and the sunken text field. The kit makes none of them
// focusable and handles none of their keys or clicks: callers attach the handlers that change the value.

#include <optional>
#include <string>

#include "app/controls/look.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
class TextFieldElement;
}

namespace corvelin::app::controls {

// A 28 by 16 track (radius 8) with a 12 px round knob at top 2, left 14 when on and 2 when off. On: a
// raised track with a plain 0xEDEDED knob, darkening while pressed. Off: a groove with a raised grey
// knob, which does not change under the pointer but shows the pointing hand.
ui::Div switch_(ui::ElementId id, bool on, std::optional<ControlState> pinned);

// The parts of a switch for views that lay out their own, with no hover or press styles: the caller
// gives size, shape and position.
ui::Div switch_track(ui::Div container, bool on);
ui::Div switch_knob(ui::Div container, bool on);

// A groove row (padding 3, gap 2, radius 10) of the minus button, the value centred in Sometype Mono 11.5
// in a box at least `value_min_width` wide, and the plus button.
ui::Div stepper(ui::Div minus, std::string value, ui::Div plus, float value_min_width);

// A square ghost button of side `size` (radius 7) in the hover group, with a plus or minus glyph half its
// side; a disabled one is pinned to the disabled look, its glyph dimmed with it.
ui::Div stepper_button(ui::ElementId id, bool plus, bool is_enabled, float size);

struct GlyphColours {
  ui::Hsla colour{};
  ui::Hsla hover{};
  float opacity = 1;
};
// The glyph's colour at rest and under the pointer, and the opacity its button is drawn at.
GlyphColours stepper_glyph(bool is_enabled);

// Dresses the single-line input's or the text area's element as a sunken field (radius 7). Its border
// width, padding, height, caret, selection and focus are the input's own; the kit adds no state styles.
ui::TextFieldElement sunken(ui::TextFieldElement input);

}  // namespace corvelin::app::controls
