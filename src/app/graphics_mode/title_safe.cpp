/*
 * Works out the inset in whole canvas pixels, then scales it onto the picture as a fraction of the
 * canvas.
 */
#include "app/graphics_mode/title_safe.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::graphics_mode {

Rect title_safe(const Rect& picture, double canvas_width, double canvas_height) {
  // A side of at least 1 keeps the divisions below finite; NaN and infinity count as 1.
  const double w = std::isfinite(canvas_width) ? std::max(std::floor(canvas_width), 1.0) : 1.0;
  const double h = std::isfinite(canvas_height) ? std::max(std::floor(canvas_height), 1.0) : 1.0;
  const double ix = std::trunc(w * 0.1), iy = std::trunc(h * 0.1);
  return {picture.x + picture.width * (ix / w), picture.y + picture.height * (iy / h),
          picture.width * ((w - 2 * ix) / w), picture.height * ((h - 2 * iy) / h)};
}

}  // namespace corvelin::app::graphics_mode
