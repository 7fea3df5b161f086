#pragma once
// The clip transform that zooms a source so that a chosen rectangle of it fills the canvas: what a
// "zoom to this region" framing stores in a clip.

#include "core/geometry/rect.h"
#include "core/geometry/transform.h"

namespace corvelin {

// The position and scale (rotation 0) at which `rect` (fractions of the source: x and y of its top-left
// corner, width and height) fills the canvas, never zoomed out below the fitted picture (scale 1). The
// picture's centre is kept where no canvas edge would show past the zoomed picture. Sizes are in pixels;
// the caller has checked that the rectangle has a size and lies inside the source. A source or canvas
// side that is not a positive finite number, or a rectangle so small that the zoom overflows, gives the
// fitted, centred transform.
Transform transform_showing(const Rect& rect, double source_width, double source_height, double canvas_width,
                            double canvas_height);

}  // namespace corvelin
