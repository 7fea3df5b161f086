#pragma once
// The rest of the kit: the surface of popovers and menus, the resize handles of the main window's side
// panels, the one-line coloured status, and the pulse that draws attention to a control.

#include <string>
#include <vector>

#include "ui/elements/styled_element.h"
#include "ui/widgets/resizable.h"

namespace corvelin::app::controls {

// Radius 12, 0x171717 with a 1 px 0x232323 border and one soft shadow 14 below (black at 0xA6, blur
// 36), which replaces any shadows the element had. Size, padding, place and layering are the caller's.
ui::Div popover_surface(ui::Div element);

// A single handle a view places itself, drawn as the kit's plain divider, or as the tinted one.
ui::ResizeHandle flush_handle(ui::ResizeHandle handle);
ui::ResizeHandle flush_handle_tinted(ui::ResizeHandle handle, ui::Hsla tint);

// A row of a 6 px dot in the colour (its alpha kept) and the text, 7 apart, in 12 px 0xA1A1A1.
ui::Div status_line(ui::Hsla colour, std::string text);

// The element with an orange ring that grows from its edge to 10 px out while fading from 0.4 to
// nothing, fast at first, every 2 seconds; its phase is kept under `id` across frames. While it pulses
// its shadows are the primary button's at rest and the ring. Off, or with motion reduced for the
// process, the element comes back as it was and asks for no frames.
ui::AnyElement pulsing(ui::Div element, ui::ElementId id, bool on);
// The same with the motion preference given.
ui::AnyElement pulsing(ui::Div element, ui::ElementId id, bool on, bool reduce_motion);

// The shadows of a pulse at eased progress p of its cycle (0 at the start, 1 at the end).
std::vector<ui::BoxShadow> pulse_shadows(float p);

}  // namespace corvelin::app::controls
