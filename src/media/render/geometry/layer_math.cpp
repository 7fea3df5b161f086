/*
 * Builds affine maps and sizes for drawing a picture on a canvas, in plain double arithmetic with
 * no shared state. A layout-space map comes from placement, and core_image then re-expresses that
 * map for y-up drawing, so the two run in that order. Cropping, track orientation and viewer size
 * are worked out independently of them.
 */
#include "media/render/geometry/layer_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvelin::layer_math {

namespace {

double unit_clamped(double v) { return v <= 0 ? 0 : (v > 1 ? 1 : v); }

double to_millionths(double v) { return std::round(v * 1'000'000) / 1'000'000; }

}  // namespace

image::Affine placement(const Transform& transform, bool fit, double source_width, double source_height,
                        double canvas_width, double canvas_height) {
  double f = 1;
  if (fit) {
    // The smaller ratio keeps both sides inside: 1920 × 1080 into 1080 × 1920 gives 1080 / 1920 =
    // 0.5625.
    f = source_width > 0 && source_height > 0 ? std::min(canvas_height / source_height, canvas_width / source_width)
                                              : 0;
  }
  const double s = f * transform.scale;
  const double theta = transform.rotation * std::numbers::pi / 180;
  image::Affine t{s * std::cos(theta), s * std::sin(theta), -s * std::sin(theta), s * std::cos(theta), 0, 0};
  // Turn and scale act about the source's origin, so its half size is mapped too and taken off,
  // which leaves the centre on the position.
  t.tx = canvas_width * transform.position.x + t.a * (-source_width / 2) + t.c * (-source_height / 2);
  t.ty = canvas_height * transform.position.y + t.b * (-source_width / 2) + t.d * (-source_height / 2);
  return t;
}

image::Affine core_image(const image::Affine& t, double source_height, double target_height) {
  // Flipping y at both ends negates b and c but keeps a and d; the identity with heights 100 and
  // 400 gets ty = 400 - 100 = 300.
  return {t.a, -t.b, -t.c, t.d, t.c * source_height + t.tx, target_height - (t.d * source_height + t.ty)};
}

Rect crop_rect(const Crop& crop, double width, double height) {
  const double x = width * unit_clamped(crop.left);
  const double y = height * unit_clamped(crop.top);
  const double far_x = width * (1 - unit_clamped(crop.right));
  const double far_y = height * (1 - unit_clamped(crop.bottom));
  return Rect{x, y, std::max(far_x, x) - x, std::max(far_y, y) - y};
}

Oriented orientation(const image::Affine& t, double width, double height) {
  const Rect bounds = image::applying(Rect{0, 0, width, height}, t);
  // A null box (an infinite corner) moves by +infinity, as min_x and min_y report it.
  image::Affine moved = t;
  moved.tx -= image::min_x(bounds);
  moved.ty -= image::min_y(bounds);
  return {moved, to_millionths(std::abs(bounds.width)), to_millionths(std::abs(bounds.height))};
}

std::pair<double, double> viewer_size(double width, double height) {
  constexpr double kLongSide = 1920;
  constexpr double kArea = 1920.0 * 1080.0;
  if (!(width >= 2 && height >= 2 && std::isfinite(width) && std::isfinite(height))) return {width, height};
  // 4000 × 3000 is bound by the area: s is about 0.4157, which gives 1662 × 1246 once rounded down
  // to even sides.
  const double s = std::min({kLongSide / std::max(width, height), 1.0, std::sqrt(kArea / (width * height))});
  if (s >= 1) return {width, height};
  return {std::max(2 * std::floor(width * s / 2), 2.0), std::max(2 * std::floor(height * s / 2), 2.0)};
}

}  // namespace corvelin::layer_math
