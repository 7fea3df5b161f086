#pragma once
// The kit's recessed surfaces and separators: the groove behind segmented controls and steppers with its
// segments, the sunken well behind text and key fields, the tick box, and the 1 px dividers drawn for the
// handles of resizable panel groups.

#include <optional>
#include <string>

#include "app/controls/look.h"
#include "ui/elements/styled_element.h"
#include "ui/widgets/resizable.h"

namespace corvelin::app::controls {

// The groove look with a 1 px border (0x1C1C1C on 0x0B0B0B); the corners are the caller's.
ui::Div track(ui::Div container);

// A groove row to hold segments, neither growing nor shrinking, with a gap of 2: compact, 2 of padding
// and radius 9; else 3 and 10, so the corners run parallel to the segments' radius of 7.
ui::Div track_of(bool compact);

// One segment: radius 7, 10 of side padding, its label centred; 20 tall with 11.5 text when compact, else
// 26 and 12. Selected when selected, else a segment that lights up under the pointer.
ui::Div track_item(ui::ElementId id, bool compact, std::string label, bool selected,
                   std::optional<ControlState> pinned);

// The static sunken well (0x222222 border on 0x0B0B0B, radius 7) behind a field with states of its own.
ui::Div field_well(ui::Div container);

// The box of a tick box, ticked (0x1C1C1C, no visible border) or not (sunken); both keep a 1 px border so
// they are the same size. The caller sizes it and adds the tick.
ui::Div tick_paint(ui::Div container, bool ticked);

// The divider of one handle: a 1 px 0x181818 line across the handle (a vertical one for a horizontal
// axis), with a 3 by 44 pill-shaped grip straddling it when `grip` is set.
ui::AnyElement panel_divider(bool horizontal_axis, bool grip);
// The same in an accent: the line takes the tint when `tinted`, and the grip is always the tint.
ui::AnyElement tinted_divider(bool horizontal_axis, bool tinted, bool grip, ui::Hsla tint);

// How the kit draws a handle from its context: the plain divider, with its grip once the handle is
// pressed (level 2 and up); the tinted one takes its tint from level 1.
ui::AnyElement flush_divider(const ui::HandleContext& handle);
ui::AnyElement flush_tinted_divider(const ui::HandleContext& handle, ui::Hsla tint);

// Draws every handle of the group with `flush_divider`.
ui::ResizableGroup flush_group(ui::ResizableGroup group);

}  // namespace corvelin::app::controls
