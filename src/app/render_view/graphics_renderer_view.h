#pragma once
// The thin line of the graphics renderer's download, under its words on the inspector's card and in settings.

#include "ui/elements/styled_element.h"

namespace corvelin::app::render_view::graphics_renderer_view {

// A full-width track 4 high with 8 below it, in 0x222222, filled from the left to the fraction (held to 0..1;
// not a number fills nothing) in 0xEDEDED.
ui::Div progress_line(double fraction);

}  // namespace corvelin::app::render_view::graphics_renderer_view
