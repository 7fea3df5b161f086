#include "ui/paint/dashed_border.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ui/paint/blend.h"

namespace corvelin::ui {
namespace {

constexpr float kDash = 2.0f / 3.0f;  // of a period
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

float velocity(float width) { return width > 0 ? 1 / (3 * width) : 0; }

// A corner runs at the slower of its two sides' speeds, ignoring a side without a border.
float corner_velocity(float a, float b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// value mod period, from 0 up to the period.
// The angle of (x, y) to within about 1e-5 radians: enough to place a pixel along a corner's arc.
float fast_atan2(float y, float x) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float big = std::max(ax, ay);
  if (big == 0) return 0;
  const float z = std::min(ax, ay) / big;
  const float z2 = z * z;
  float a = z * (0.9998660f + z2 * (-0.3302995f + z2 * (0.1801410f + z2 * (-0.0851330f + z2 * 0.0208351f))));
  if (ay > ax) a = kQuarterTurn - a;
  if (x < 0) a = 2 * kQuarterTurn - a;
  return y < 0 ? -a : a;
}

float positive_mod(float value, float period, float per_period) {
  const float whole = value * per_period;
  float floored = static_cast<float>(static_cast<std::int64_t>(whole));
  if (floored > whole) floored -= 1;
  return value - period * floored;
}

}  // namespace

DashedBorder::Pattern DashedBorder::pattern(float length, bool open) {
  // Dash space is kept short of where floats lose whole periods.
  if (length >= 1 && length < 1e6f) {
    const float period = length / std::floor(length);
    return {period, 1 / period, true};
  }
  // Too short for a whole period: a side still gets a dash at each end when there is room for a gap.
  if (open && length - kDash > 0 && length < 1) return {length, 1 / length, true};
  return {};
}

float DashedBorder::dash_coverage(float t, const Pattern& pattern, float velocity) {
  if (!pattern.dashed || !(velocity > 0)) return 1;
  const float period = pattern.period;
  const float centred = positive_mod(t + period / 2 - kDash / 2, period, pattern.per_period) - period / 2;
  const float distance = std::fabs(centred) - kDash / 2;
  // In pixels: dash space runs at `velocity` periods a pixel.
  return blend::saturate(0.5f - distance / velocity);
}

DashedBorder::DashedBorder(const QuadShape& shape) : shape_(shape), rounded_(shape.rounded()) {
  const Edges<float>& w = shape.borders;
  if (!rounded_) {
    // An open side is shortened by one dash so that it ends with a whole one.
    across_.velocity = velocity(std::max(w.top, w.bottom));
    down_.velocity = velocity(std::max(w.left, w.right));
    if (across_.velocity > 0) across_pattern_ = pattern(shape.width() * across_.velocity - kDash, true);
    if (down_.velocity > 0) down_pattern_ = pattern(shape.height() * down_.velocity - kDash, true);
    return;
  }
  const Corners<float>& r = shape.radii;
  const float top = velocity(w.top);
  const float right = velocity(w.right);
  const float bottom = velocity(w.bottom);
  const float left = velocity(w.left);
  const std::array<float, 8> velocities{top,    corner_velocity(top, right),   right, corner_velocity(right, bottom),
                                        bottom, corner_velocity(bottom, left), left,  corner_velocity(left, top)};
  const std::array<float, 8> pixels{
      std::max(0.0f, shape.width() - r.top_left - r.top_right),       r.top_right * kQuarterTurn,
      std::max(0.0f, shape.height() - r.top_right - r.bottom_right),  r.bottom_right * kQuarterTurn,
      std::max(0.0f, shape.width() - r.bottom_right - r.bottom_left), r.bottom_left * kQuarterTurn,
      std::max(0.0f, shape.height() - r.bottom_left - r.top_left),    r.top_left * kQuarterTurn};
  float start = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    runs_[i] = Run{start, velocities[i]};
    lengths_[i] = pixels[i] * velocities[i];
    start += lengths_[i];
  }
  outline_ = pattern(start, false);
}

void DashedBorder::along_edge(bool top, int x0, int x1, std::uint8_t* coverage) const {
  const QuadShape& s = shape_;
  const float first = static_cast<float>(x0) + 0.5f;
  float t = 0;
  float velocity = 0;
  float step = 0;
  Pattern dashes;
  if (!rounded_) {
    velocity = across_.velocity;
    t = (first - s.left) * velocity;
    step = velocity;
    dashes = across_pattern_;
  } else {
    // The bottom edge runs backwards.
    const Run& run = runs_[top ? 0 : 4];
    velocity = run.velocity;
    t = run.start + (top ? first - (s.left + s.radii.top_left) : (s.right - s.radii.bottom_right) - first) * velocity;
    step = top ? velocity : -velocity;
    dashes = outline_;
  }
  if (!dashes.dashed || !(velocity > 0)) {
    std::fill(coverage, coverage + (x1 - x0), std::uint8_t{255});
    return;
  }
  // Where each pixel lies within its period, moved along pixel by pixel.
  const float period = dashes.period;
  float at = positive_mod(t + period / 2 - kDash / 2, period, dashes.per_period);
  const float per_pixel = 1 / velocity;
  for (int i = 0; i < x1 - x0; ++i) {
    const float distance = std::fabs(at - period / 2) - kDash / 2;
    coverage[i] = static_cast<std::uint8_t>(blend::to_byte(0.5f - distance * per_pixel));
    at += step;
    if (at >= period) at -= period;
    if (at < 0) at += period;
  }
}

float DashedBorder::coverage(float x, float y) const {
  const QuadShape& s = shape_;
  const float vx = x - (s.left + s.right) / 2;
  const float vy = y - (s.top + s.bottom) / 2;
  const bool left = vx < 0;
  const bool up = vy < 0;
  const float qx = std::fabs(vx) - s.width() / 2;
  const float qy = std::fabs(vy) - s.height() / 2;
  const auto effective = [](float width) { return width == 0 ? -0.5f : width; };
  // Which of the two sides meeting here the pixel belongs to: the one it lies deeper in.
  const bool horizontal =
      qy + effective(up ? s.borders.top : s.borders.bottom) >= qx + effective(left ? s.borders.left : s.borders.right);

  if (!rounded_) {
    if (horizontal) return dash_coverage((x - s.left) * across_.velocity, across_pattern_, across_.velocity);
    return dash_coverage((y - s.top) * down_.velocity, down_pattern_, down_.velocity);
  }

  const Corners<float>& r = s.radii;
  const float radius = up ? (left ? r.top_left : r.top_right) : (left ? r.bottom_left : r.bottom_right);
  if (radius > 0 && qx + radius >= 0 && qy + radius >= 0) {
    // On a corner: placed along its arc by the angle from the corner's centre, clockwise.
    const std::size_t corner = up ? (left ? 7 : 1) : (left ? 5 : 3);
    const float centre_x = left ? s.left + radius : s.right - radius;
    const float centre_y = up ? s.top + radius : s.bottom - radius;
    float angle = fast_atan2(y - centre_y, x - centre_x);
    if (corner == 7 && angle < 0) angle += 2 * std::numbers::pi_v<float>;
    const float begins = corner == 1 ? -kQuarterTurn : corner == 3 ? 0 : corner == 5 ? kQuarterTurn : 2 * kQuarterTurn;
    const float along = std::clamp((angle - begins) / kQuarterTurn, 0.0f, 1.0f);
    const Run& run = runs_[corner];
    return dash_coverage(run.start + along * lengths_[corner], outline_, run.velocity);
  }
  // On a straight side; the bottom and left sides run backwards.
  float t = 0;
  std::size_t side = 0;
  if (horizontal && up) {
    side = 0;
    t = x - (s.left + r.top_left);
  } else if (horizontal) {
    side = 4;
    t = (s.right - r.bottom_right) - x;
  } else if (!left) {
    side = 2;
    t = y - (s.top + r.top_right);
  } else {
    side = 6;
    t = (s.bottom - r.bottom_left) - y;
  }
  const Run& run = runs_[side];
  return dash_coverage(run.start + t * run.velocity, outline_, run.velocity);
}

}  // namespace corvelin::ui
