#include "core/look/camera_window.h"

#include <algorithm>
#include <cmath>

namespace corvelin {

Rect window_at(double scale, double cx, double cy) {
  // The callers keep the scale at 1 or more; outside numbers must still give a window without NaN.
  const double s = scale >= 1 ? scale : 1;
  const double side = 1 / s;
  const double half = 1 / (2 * s);
  const auto place = [half](double c) { return std::isfinite(c) ? std::clamp(c, half, 1 - half) : 0.5; };
  return Rect{place(cx) - half, place(cy) - half, side, side};
}

}  // namespace corvelin
