#include "core/look/transform_showing.h"

#include <algorithm>
#include <cmath>

namespace corvelin {

namespace {

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

// Keeps the centre where the zoomed picture still covers the canvas along one axis; a picture smaller
// than the canvas (half extent below 0.5) is left where it is.
double kept_covering(double centre, double half_extent) {
  if (half_extent >= 0.5) {
    centre = std::max(centre, 1 - half_extent);
    centre = std::min(centre, half_extent);
  }
  return centre;
}

}  // namespace

Transform transform_showing(const Rect& rect, double sw, double sh, double cw, double ch) {
  if (!positive_finite(sw) || !positive_finite(sh) || !positive_finite(cw) || !positive_finite(ch)) return {};
  const double fit = std::min(cw / sw, ch / sh);
  const double fw = sw * fit;
  const double fh = sh * fit;
  double scale = std::min(cw / (fw * rect.width), ch / (fh * rect.height));
  if (!(scale >= 1)) scale = 1;
  const double hx = fw * scale / cw * 0.5;
  const double hy = fh * scale / ch * 0.5;
  const double x = 0.5 - fw * (rect.width * 0.5 + rect.x - 0.5) * scale / cw;
  const double y = 0.5 - fh * (rect.height * 0.5 + rect.y - 0.5) * scale / ch;
  Transform t;
  t.position = Point{kept_covering(x, hx), kept_covering(y, hy)};
  t.scale = scale;
  t.rotation = 0;
  // A rectangle so small that the zoom overflows a double cannot be shown; never hand out a NaN.
  if (!std::isfinite(t.scale) || !std::isfinite(t.position.x) || !std::isfinite(t.position.y)) return {};
  return t;
}

}  // namespace corvelin
