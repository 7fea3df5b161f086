#pragma once
// The record bar's own drawing pieces, for whoever draws a Record/Stop pill or a row of knobs.

#include <optional>
#include <string>

#include "app/controls/look.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::rec_room_view {

// The Record/Stop pill: at least 136 × 54, bold white 17 px text after a 12 px white mark (round, or a square
// with 3 px corners), dressed as a primary control that follows the pointer, or held in `pinned`'s look.
ui::Div record_pill(std::string id, std::string label, bool square, std::optional<controls::ControlState> pinned);

// The 1 × 28 divider between two knobs.
ui::Div knob_divider();

}  // namespace corvelin::app::editor::rec_room_view
