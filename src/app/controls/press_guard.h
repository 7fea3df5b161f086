#pragma once
// What keeps presses on a popover or a sheet's field from reaching what lies beneath it.

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

// Nothing beneath is hovered, and left and right presses end here.
ui::Div stops_presses(ui::Div element);
// Left presses end here (a field on a sheet's backdrop).
ui::Div stops_left_presses(ui::Div element);

}  // namespace corvelin::app::controls
