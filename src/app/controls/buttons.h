#pragma once
// The kit's ready-made controls: the tinted icon, primary and secondary buttons, chips and tiles, the
// icon buttons of panels, the library rail and the top bar, the marker toggle, the plain tooltip and the
// circled "i" that explains a setting. Each is a stateful element of fixed size and spacing dressed with
// a face, so its colours and its hover, press and focus behaviour come from the look table. Callers add
// click handlers and further children; `pinned` pins the control to one state, none lets it follow the
// pointer.
//
// Icon paths name SVG files of the application's assets ("icons/plus.svg").

#include <optional>
#include <string>

#include "app/controls/look.h"
#include "ui/elements/styled_element.h"
#include "ui/image/svg_icon.h"

namespace corvelin::app::controls {

// A 16 by 16 icon that neither grows nor shrinks, drawn in the colour; resize it by setting its width and
// height.
ui::Svg icon(std::string path, ui::Hsla colour);

// 30 tall with 14 of side padding, radius 9, semibold 12.5 text, centred; primary look.
ui::Div primary_button(ui::ElementId id, std::string label, std::optional<ControlState> pinned);
// 30 tall with 13 of side padding, radius 8, 12 text, centred; secondary look.
ui::Div secondary_button(ui::ElementId id, std::string label, std::optional<ControlState> pinned);
// 30 tall with 12 of side padding, radius 8, 12 text, its label at the left; chip_on when on, else chip.
ui::Div chip(ui::ElementId id, std::string label, bool on, std::optional<ControlState> pinned);
// A column with 6 of padding and gap, radius 12, 12 text and no children: its size is what the caller
// puts in it. chip_on when on, else chip; in the hover group.
ui::Div tile(ui::ElementId id, bool on, std::optional<ControlState> pinned);
// 30 by 30, radius 8, with only its 16 px icon dressed: the square has no background, border or cursor
// of its own, and its icon lights up wherever the pointer is over it.
ui::Div icon_square(ui::ElementId id, std::string icon_path, ControlKind kind, std::optional<ControlState> pinned);
// 40 by 40, radius 11, an 18 px icon: raised when active, else ghost.
ui::Div rail_button(ui::ElementId id, std::string icon_path, bool active, std::optional<ControlState> pinned);
// The given size, radius 7, a 14 px icon, with a tooltip: selected when on, else ghost; always follows
// the pointer.
ui::Div bar_icon(ui::ElementId id, std::string icon_path, bool on, std::string tip_text, float width, float height);
// 28 by 26, radius 7, ghost, with a tooltip: its 14 px icon is the accent orange when on (under the
// pointer too), else it lights up like any ghost icon.
ui::Div marker_toggle(ui::ElementId id, std::string icon_path, bool on, std::string tip_text);

// The plain tooltip showing the text, replacing one set earlier; it goes when the pointer leaves.
ui::Div tip(ui::Div element, std::string text);
// The compact button of tiles, rows and cards: 2 px by 7 px of padding, radius 6, a 1 px border, 10.5 px
// text, dressed as a chip that is on when `strong`, else as one that is off. The caller adds the click.
ui::Div small_button(std::string id, std::string label, bool strong);

// A 16 px circle with a grey "i" in a 0x2E2E2E ring that lighten under the pointer, with the
// explanation as its tooltip.
ui::Div info_tip(ui::ElementId id, std::string tip_text);

// A row box with the id: 30 high, 12 each side, type 12.5 (semibold and rounder when primary), and no
// face: the caller dresses it.
ui::Div button_shape(std::string id, std::string label, bool primary);
// The shape in the accent face when primary, else the standard face; the caller adds the click.
ui::Div button(std::string id, std::string label, bool primary);

}  // namespace corvelin::app::controls
