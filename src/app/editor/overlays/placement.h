#pragma once
// Where the popovers of the main view go and which presses close them, from the bounds the named marks
// recorded in the frame before: the chip popovers of the top bar, the render queue under its button and
// the kit update popover under the project chip. A control not laid out yet has no bounds.

#include <optional>
#include <string_view>

#include "app/drive/named_marks.h"
#include "ui/style/geometry.h"

namespace corvelin::app::editor::placement {

// The top of every chip popover.
inline constexpr float kChipPopoverTop = 46;

// The left of a popover `width` wide under the chip: its right edge on the chip's, never nearer than 8 to
// the window's left edge; 8 without the chip.
float chip_popover_left(const drive::NamedMarks& marks, std::string_view chip, float width);

// Whether the point lies in the control's recorded bounds (left and top edges in, right and bottom out);
// false without bounds, so every press outside a popover closes it.
bool inside(const drive::NamedMarks& marks, std::string_view id, ui::Point at);

// The render queue's top-left corner: 340 wide, right-aligned under the button and 8 below it; none
// without the button's bounds.
std::optional<ui::Point> render_queue_origin(const drive::NamedMarks& marks);

// The kit update popover's top-left corner: under the project chip, held between 8 and the viewport's
// width less 368; (84, 52) without the chip.
ui::Point kit_update_origin(const drive::NamedMarks& marks, float viewport_width);

// The render card's anchor in the window: the clip box's top-left corner on the timeline surface, 8 above
// it and never left of 8.
ui::Point render_card_anchor(ui::Point surface_origin, double box_x, double box_y);

}  // namespace corvelin::app::editor::placement
