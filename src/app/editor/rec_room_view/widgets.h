#pragma once
// The Recording room's shared building blocks: its rising dropdown, the rows and titles of its menus (on the
// kit's row frame and surface), the inputs column's selectable rows and the two framed sections. Pure drawing:
// each takes plain values and returns an element without a click handler; the caller adds its handler and tooltip.

#include <optional>
#include <string>
#include <string_view>

#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::rec_room_view {

// The shell of a top-bar chip of the room (the kit and the destination): a 30 px row in the bezel group with a
// clear border, for the chip to fill and face.
ui::Div room_chip(std::string id);

ui::Div menu_title(std::string_view title);
// Element id "menu-{id}": a tick ring, the label and, when not empty, the detail.
ui::Div menu_row(std::string_view id, std::string_view label, std::string_view detail, bool ticked, bool enabled);
// Element id "menu-{id}": the label, the detail when not empty and a switch at the right end.
ui::Div menu_switch(std::string_view id, std::string_view label, std::string_view detail, bool on, bool enabled);
// The element id is `id`: a radio ring, the label and, when not empty, the detail.
ui::Div panel_row(std::string_view id, std::string_view label, std::string_view detail, bool ticked, bool enabled);

// The popover's vertical offset at eased progress `p`: it slides 6 px into place (top 38 below its
// anchor, or bottom 66 above it); under reduced motion it stays put and only fades in.
float popover_offset(bool below, float p, bool reduced);
// The kit's dropdown surface (controls::popover_box), rising in each time `id` is first drawn.
ui::AnyElement popover(std::string_view id, bool below, bool align_right, ui::AnyElement content, float width);

// A section box with a header row (the title, and `trailing` at its right); the caller appends the body.
ui::Div rec_section(std::string_view title, std::optional<ui::AnyElement> trailing);
ui::Div rec_section_plain();

}  // namespace corvelin::app::editor::rec_room_view
