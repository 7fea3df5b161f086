/*
 * Leaves the zoomed window to the zoom state and builds, as one scale and offset, the map that
 * draws a window onto its box.
 */
#include "media/render/geometry/zoom_resolver.h"

#include <cmath>

#include "media/render/geometry/look_geometry.h"

namespace corvelin::zoom_resolver {

Rect window(const std::optional<ZoomState>& zoom, const Rect& rect, double width, double height) {
  if (!zoom) return rect;
  return zoom->window(image::standardized(rect), width, height);
}

image::Affine pane_map(const Rect& window, const Rect& box) {
  if (!has_area(window)) return image::Affine{};
  const Rect w = image::standardized(window);
  const Rect b = image::standardized(box);
  // One scale serves both axes, so heights match only when window and box share an aspect.
  const double s = std::abs(box.width / window.width);
  return image::Affine{s, 0, 0, s, b.x - w.x * s, b.y - w.y * s};
}

}  // namespace corvelin::zoom_resolver
