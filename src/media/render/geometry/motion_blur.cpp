/*
 * Blurs a moving window in two steps. First windows asks the callback where the window stands at
 * both ends of the shutter, measures the move with displacement, and samples positions around the
 * frame's time if the move is large enough. Then render turns each sampled rectangle into a scale
 * and offset relative to the current one and hands the list to the image engine, working on a
 * shrunken picture when it is shown small.
 */
#include "media/render/geometry/motion_blur.h"

#include <algorithm>
#include <cmath>

#include "media/image/geometry.h"
#include "media/render/geometry/look_geometry.h"

namespace corvelin::motion_blur {
namespace {

constexpr double kLeastDisplacement = 1.5;  // pixels of corner movement worth blurring
constexpr double kLeastScale = 0.001;
constexpr double kReducedBelow = 0.75;  // pictures shown smaller than this are blurred at their shown size

Time offset_by(Time t, double seconds) {
  return t + Time{static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(Time::per_second)))};
}

}  // namespace

double displacement(const Rect& a, const Rect& b, double width, double height) {
  if (!has_area(a) || !has_area(b)) return 0;
  const Rect p = image::standardized(a), q = image::standardized(b);
  double largest = 0;
  for (const auto& [fx, fy] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
    // Dividing by q's size makes the shift a fraction of the view, which width and height then
    // turn into pixels.
    const double dx = ((p.x + fx * p.width) - (q.x + fx * q.width)) / q.width;
    const double dy = ((p.y + fy * p.height) - (q.y + fy * q.height)) / q.height;
    largest = std::max(largest, std::hypot(width * dx, height * dy));
  }
  return largest;
}

std::optional<std::vector<Rect>> windows(Time time, const WindowAt& window, double shutter, double amount, double width,
                                         double height) {
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(width) || !positive(height) || !positive(shutter) || !positive(amount)) return std::nullopt;
  const std::optional<Rect> a = window(offset_by(time, -shutter / 2));
  const std::optional<Rect> b = window(offset_by(time, shutter / 2));
  if (!a || !b) return std::nullopt;
  const double d = displacement(*a, *b, width, height);
  if (!(d > kLeastDisplacement) || !std::isfinite(d)) return std::nullopt;
  // One window for each two pixels moved over the full shutter, so 10 pixels give 5; at least 2
  // keeps the division by count - 1 valid.
  const auto count = static_cast<std::size_t>(std::clamp(std::ceil(d / 2), 2.0, double{image::kMotionBlurSamples}));
  const double span = shutter * amount * 0.5;
  const double step = span / static_cast<double>(count - 1);
  std::vector<Rect> sampled;
  sampled.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Runs from half the span before the frame to half after it; one missing window cancels the
    // whole blur.
    const std::optional<Rect> w = window(offset_by(time, step * static_cast<double>(i) - span / 2));
    if (!w) return std::nullopt;
    sampled.push_back(*w);
  }
  return sampled;
}

image::Image render(const image::Image& picture, const std::vector<Rect>& rectangles, const Rect& current,
                    double scale) {
  if (rectangles.size() < 2 || !(current.width > 0) || !(current.height > 0)) return picture.cropped(current);
  // A zero or negative scale is raised to the least one so that 1 / s below stays finite, and a
  // NaN scale works at full size.
  const double s = std::isfinite(scale) && scale < kReducedBelow ? std::max(scale, kLeastScale) : 1;
  const image::Affine shrink{s, 0, 0, s, 0, 0};
  const image::Image working = s < 1 ? picture.transform(shrink, false).inserting_intermediate() : picture;
  const Rect c = image::applying(picture.cropped(current).extent(), shrink);
  std::vector<image::Vec4d> mappings;
  const std::size_t n = std::min(rectangles.size(), image::kMotionBlurSamples);
  mappings.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Rect r = image::applying(picture.cropped(rectangles[i]).extent(), shrink);
    const double sx = std::abs(r.width / c.width), sy = std::abs(r.height / c.height);
    // Takes a point of c to the matching point of r: at full size, a current window at 50, 100
    // wide, and a sampled one at 0, 200 wide, give scale 2 and offset 0 - 50 * 2 = -100.
    mappings.push_back({sx, sy, image::min_x(r) - image::min_x(c) * sx, image::min_y(r) - image::min_y(c) * sy});
  }
  image::Image blurred = working.engine_motion_blur(mappings, c);
  if (s < 1) blurred = blurred.transform(image::Affine{1 / s, 0, 0, 1 / s, 0, 0});
  return blurred.cropped(current);
}

}  // namespace corvelin::motion_blur
