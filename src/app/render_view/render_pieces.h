#pragma once
// The small drawing pieces the render queue and the render card share: the progress bar, the swatch of a
// graphic's colour, the card's small buttons, and the words and colours of the row states and actions.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/render_view/render_ui.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::render_view {

// A full-width track 4 high in 0x262626, filled from the left to the fraction (held to 0..1; not a
// number fills nothing) in 0xA1A1A1.
ui::Div progress_bar(double fraction);
// A 10 px rounded square in the colour.
ui::Div swatch(std::uint32_t rgb);
// A 26 px button with the id: the accent look when primary, else the secondary one.
ui::Div small_button(std::string id, std::string label, bool primary);

// "READY", "QUEUED", "RENDERING", "DONE", "FAILED", "STOPPED", and their colours.
std::string_view state_word(RowState state);
std::uint32_t state_colour(RowState state);

// An action's button: its id ("card-" and its name lower-cased, spaces as "-"), label and accent look.
struct ActionButton {
  std::string id;
  std::string label;
  bool accent = false;
  friend bool operator==(const ActionButton&, const ActionButton&) = default;
};
ActionButton action_button(timeline::RenderAction action);

}  // namespace corvelin::app::render_view
