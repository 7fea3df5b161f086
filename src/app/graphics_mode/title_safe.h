#pragma once
// Graphics mode's title-safe frame over a picture: what the viewer draws and the state dump reports.

#include "core/geometry/rect.h"

namespace corvelin::app::graphics_mode {

// 10 % in from each edge of the canvas, cut to whole canvas pixels.
Rect title_safe(const Rect& picture, double canvas_width, double canvas_height);

}  // namespace corvelin::app::graphics_mode
