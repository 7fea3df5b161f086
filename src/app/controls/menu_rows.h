#pragma once
// The rows of the kit's dropdown menus and the surface that holds them, which the rooms' menus and the main
// window's menu button share. Pure drawing: each takes plain values and returns an element without a click
// handler; the caller adds its handler and tooltip.

#include <string>
#include <string_view>

#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

// A dropdown row's frame with the element id: full width, rounded, 12.5 px text, grey when not enabled,
// lighter under the pointer when it is; the caller fills it.
ui::Div menu_row_frame(std::string id, bool enabled);
// A row's label: takes the room the row leaves and ends in an ellipsis when it doesn't fit.
ui::Div menu_label(std::string_view label);
// The thin line between groups of rows.
ui::Div menu_line();

// The dropdown surface holding `content`, `width` wide, at its anchor's right or left edge, scrolling past
// 420 high; presses stop in it. Its vertical place is the caller's.
ui::Div popover_box(std::string_view id, bool align_right, ui::AnyElement content, float width);

}  // namespace corvelin::app::controls
