#include "core/look/zoom_state.h"

#include <algorithm>
#include <cmath>

#include "core/look/zoom.h"

namespace corvelin {

namespace {

bool usable_extent(double v) { return std::isfinite(v) && v > 0; }

// NaN takes `otherwise`; everything else is clamped.
double clamp_or(double v, double lo, double hi, double otherwise) {
  return std::isnan(v) ? otherwise : std::clamp(v, lo, hi);
}

}  // namespace

Rect ZoomState::window(const Rect& bounds, double width, double height) const {
  const double x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
  if (!usable_extent(w) || !usable_extent(h) || !usable_extent(width) || !usable_extent(height) ||
      !std::isfinite(x) || !std::isfinite(y))
    return bounds;

  double zoom_level;
  double cx, cy;
  if (rect) {
    zoom_level = std::min(w / std::max(width * rect->width, 0.000000001),
                          h / std::max(height * rect->height, 0.000000001));
    cx = rect->x + rect->width / 2;
    cy = rect->y + rect->height / 2;
  } else {
    const Point c = center.value_or(Point{0.5, 0.5});
    cx = clamp_or(c.x, 0, 1, 0.5);
    cy = clamp_or(c.y, 0, 1, 0.5);
    zoom_level = level.value_or(ZoomRegion::kShownLevel);
  }
  // A level or amount that is not a number shows no zoom.
  const double e = (clamp_or(zoom_level, 1, 4, 1) - 1) * clamp_or(amount, 0, 1, 0) + 1;
  if (!(e > 1.000000000001)) return bounds;

  const double ww = w / e, wh = h / e;
  // A rectangle's centre is not clamped; one that is not a number counts as the middle.
  const double ox = std::isnan(cx) ? width * 0.5 - w / (2 * e) : width * cx - w / (2 * e);
  const double oy = std::isnan(cy) ? height * 0.5 - h / (2 * e) : height * cy - h / (2 * e);
  return Rect{std::max(std::min(ox, x + w - ww), x), std::max(std::min(oy, y + h - wh), y), ww, wh};
}

}  // namespace corvelin
