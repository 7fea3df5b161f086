/*
 * Pulls a moved rectangle onto nearby lines and measures the free space to its neighbours.
 * `targets` collects the start, middle and end of the stage and of the other rectangles on each
 * axis. `snap` compares the moved rectangle's own three lines with them, each axis by itself, and
 * then looks for the nearest gap.
 */
#include "app/canvas_view/snap.h"

#include <algorithm>
#include <cmath>

namespace corvelin::app::canvas_view {
namespace {

void add_three(std::vector<double>& out, double start, double length) {
  out.push_back(start);
  out.push_back(start + length * 0.5);
  out.push_back(start + length);
}

struct Found {
  double shift = 0;
  double target = 0;
  double distance = 0;
};

std::optional<Found> nearest(const double (&edges)[3], const std::vector<double>& targets) {
  std::optional<Found> best;
  for (double edge : edges) {
    for (double target : targets) {
      // A NaN distance would pass the reach test below and, once stored, no later candidate could
      // beat it.
      if (!std::isfinite(target) || !std::isfinite(edge)) continue;
      const double distance = std::fabs(target - edge);
      if (distance > kSnapReach) continue;
      // On a tie the first pair found stays, and the stage's lines come before those of the other
      // rectangles.
      if (!best || distance < best->distance) best = Found{target - edge, target, distance};
    }
  }
  return best;
}

// The clear distance from `a` to the nearest rectangle beside it that overlaps it across the axis.
std::optional<Gap> nearest_gap(const Rect& a, const std::vector<Rect>& others) {
  std::optional<Gap> best;
  auto offer = [&](Gap gap) {
    if (!best || gap.length < best->length) best = gap;
  };
  for (const Rect& b : others) {
    const double top = std::max(a.y, b.y), bottom = std::min(a.y + a.height, b.y + b.height);
    // Strict, so rectangles that only share an edge height are not side by side. Overlapping ones
    // offer no gap, and touching ones offer a gap of 0.
    if (top < bottom) {  // side by side
      const double y = (top + bottom) * 0.5;
      if (b.x >= a.x + a.width)
        offer({{a.x + a.width, y}, {b.x, y}, b.x - (a.x + a.width)});
      else if (b.x + b.width <= a.x)
        offer({{b.x + b.width, y}, {a.x, y}, a.x - (b.x + b.width)});
    }
    const double left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    if (left < right) {  // one above the other
      const double x = (left + right) * 0.5;
      if (b.y >= a.y + a.height)
        offer({{x, a.y + a.height}, {x, b.y}, b.y - (a.y + a.height)});
      else if (b.y + b.height <= a.y)
        offer({{x, b.y + b.height}, {x, a.y}, a.y - (b.y + b.height)});
    }
  }
  return best;
}

}  // namespace

Targets targets(const Rect& stage, const std::vector<Rect>& others) {
  Targets out;
  add_three(out.xs, stage.x, stage.width);
  add_three(out.ys, stage.y, stage.height);
  for (const Rect& r : others) {
    add_three(out.xs, r.x, r.width);
    add_three(out.ys, r.y, r.height);
  }
  out.others = others;
  return out;
}

Snap snap(const Rect& moved, const Targets& targets, bool free) {
  Snap out;
  Rect placed = moved;
  // With a target at 600, a left edge at 594 gives a correction of 6. When `free` is set both
  // corrections stay 0.
  if (!free) {
    const double xs[3] = {moved.x, moved.x + moved.width * 0.5, moved.x + moved.width};
    if (const std::optional<Found> x = nearest(xs, targets.xs)) {
      out.x = x->target;
      out.correction.x = x->shift;
    }
    const double ys[3] = {moved.y, moved.y + moved.height * 0.5, moved.y + moved.height};
    if (const std::optional<Found> y = nearest(ys, targets.ys)) {
      out.y = y->target;
      out.correction.y = y->shift;
    }
    placed.x += out.correction.x;
    placed.y += out.correction.y;
  }
  // Measured from the snapped place, so the length fits where the rectangle is shown, and also
  // done when snapping is off.
  out.gap = nearest_gap(placed, targets.others);
  return out;
}

}  // namespace corvelin::app::canvas_view
