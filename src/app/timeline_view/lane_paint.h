#pragma once
// One lane row of the timeline: the wash of a locked lane, the hint of an empty zoom or layout lane, every
// block in view with its waveform or thumbnails, name, alternates and matte badges, render layer, review
// marks, selection, trim handles and flash, and the review's removal notches.

#include "app/drawing/drawing.h"
#include "app/timeline/geometry.h"
#include "app/timeline/lanes.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view {

// `y` and `h` are the row's top and height in panel pixels; the viewport has the panel's width and height.
void paint_lane(drawing::Drawing& d, drawing::Pt origin, const timeline::Lane& lane, const timeline::Viewport& viewport,
                const PaintInputs& in, double y, double h);

// The range of blocks in view: the first whose end is after `start` up to the last that starts before `end`.
std::pair<std::size_t, std::size_t> visible_blocks(const timeline::Lane& lane, double start, double end);

}  // namespace corvelin::app::timeline_view
