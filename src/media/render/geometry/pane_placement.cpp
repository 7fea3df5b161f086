/*
 * Finds where a pane rests just outside the canvas, changing its rectangle and keeping its height
 * on the canvas.
 */
#include "media/render/geometry/pane_placement.h"

#include <algorithm>
#include <cmath>

#include "media/image/geometry.h"
#include "media/render/geometry/look_geometry.h"

namespace corvelin {

PanePlacement PanePlacement::off_canvas(const PanePlacement& placement, const CanvasStyle& canvas, double width) {
  PanePlacement moved = placement;
  const Rect r = image::standardized(placement.rect);
  moved.rect = r;
  if (image::is_null(r)) return moved;
  const double shadow = framing_of(canvas, placement.source).shadow;
  // One pixel more than the room for the shadow: a 400 by 300 pane with full shadow gets 41.5, so
  // on a 1920 canvas it rests at 1961.5 or -441.5.
  double pad = 1;
  if (r.width > 0 && r.height > 0 && std::isfinite(shadow) && shadow > 0)
    pad += std::min(r.width, r.height) * 0.135 * std::min(shadow, 1.0);
  const double centre = r.x + std::abs(r.width) / 2;
  const double middle = width / 2;
  const bool right = std::abs(centre - middle) >= 0.5 ? centre >= middle : placement.source == LayoutSource::camera;
  moved.rect.x = right ? width + pad : -std::abs(r.width) - pad;
  return moved;
}

}  // namespace corvelin
