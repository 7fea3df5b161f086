#pragma once
// The paint inputs of a timeline's own state: its view, rows, lanes, review marks, selection, playhead,
// pointer, the blade line, a drag's snap line, the ghost of a region being drawn and the flashed clip. What
// belongs to other panels (the words band, sound mode, graphics mode, render states, mattes, the clock)
// is left for the caller to add.

#include <chrono>

#include "app/timeline/timeline.h"
#include "app/timeline_view/paint_inputs.h"

namespace corvelin::app::timeline_view {

// The flash shows for the timeline's flash time after its start: fully for the first 40 %, then fading out
// linearly.
inline constexpr double kFlashSeconds = std::chrono::duration<double>(timeline::Timeline::flash_time).count();
float flash_strength(double seconds_since);

PaintInputs timeline_inputs(const timeline::Timeline& t, timeline::Instant now);

}  // namespace corvelin::app::timeline_view
