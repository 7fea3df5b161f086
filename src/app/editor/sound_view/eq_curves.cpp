/*
 * Picks a curve function by the preset's value and samples it into points for a thumbnail. The
 * curves start from the flat 0.5 and add or subtract shelves, ramps and bells.
 */
#include "app/editor/sound_view/eq_curves.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::editor::sound_view {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A bell of width w around c.
float bell(float x, float c, float w) {
  // The result is 1 at c and about 0.37 at a distance of w.
  const float d = (x - c) / w;
  return std::exp(-(d * d));
}

// A low shelf that lifts the curve below `corner`.
float low_lift(float x, float corner) { return 1.0f - std::min(x / corner, 1.0f); }

// Gives 0.8 at x = 0, 0.5 from 0.15 to 0.7 and 0.32 at x = 1; the clamp keeps the ramp at zero
// before 0.7.
float clear(float x) { return 0.5f + 0.3f * low_lift(x, 0.15f) - 0.18f * clamp01((x - 0.7f) / 0.3f); }
float warm(float x) { return 0.5f - 0.18f * bell(x, 0.2f, 0.15f) + 0.15f * clamp01(4.0f * (x - 0.75f)); }
float broadcast(float x) {
  return 0.5f + 0.3f * low_lift(x, 0.12f) - 0.12f * bell(x, 0.25f, 0.1f) - 0.2f * bell(x, 0.62f, 0.12f);
}
float thin_mic_fix(float x) { return 0.5f - 0.25f * bell(x, 0.18f, 0.16f); }
float flat(float) { return 0.5f; }

}  // namespace

EqCurve eq_curve(std::string_view preset) {
  if (preset == "clear") return clear;
  if (preset == "warm") return warm;
  if (preset == "broadcast") return broadcast;
  if (preset == "thinMicFix") return thin_mic_fix;
  return flat;
}

std::vector<ui::Point> eq_points(EqCurve curve, const ui::Bounds& bounds) {
  constexpr int kSteps = 24;
  std::vector<ui::Point> points;
  points.reserve(kSteps + 1);
  // The end is inclusive, so t reaches exactly 1 and the last point lies on the right edge.
  for (int i = 0; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    points.push_back({bounds.origin.x + bounds.size.width * t, bounds.origin.y + bounds.size.height * curve(t)});
  }
  return points;
}

std::string eq_label(std::string_view preset, std::string_view label) {
  return std::string(preset == "thinMicFix" ? std::string_view("Thin mic") : label);
}

}  // namespace corvelin::app::editor::sound_view
