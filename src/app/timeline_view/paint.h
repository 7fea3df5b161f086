#pragma once
// The whole timeline surface in one pass, back to front: the lanes (veiled in graphics mode where they are
// not graphics tracks) with a create drag's ghost, the ruler with its ticks, review marks and markers, the
// words band, the snapping guide and blade line, and the playhead.

#include "app/drawing/drawing.h"
#include "app/timeline/geometry.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view {

// `bounds` is the canvas in window coordinates. Empties the action boxes and refills them.
void paint(drawing::Drawing& d, drawing::Rect bounds, const PaintInputs& in);

// The ruler over the lanes: its background (unless on a backdrop), review regions, spans and stops, ticks with
// their times, the focused change, the marker band, and the line above the lanes.
void paint_ruler(drawing::Drawing& d, drawing::Pt origin, const timeline::Viewport& viewport, const PaintInputs& in);

}  // namespace corvelin::app::timeline_view
