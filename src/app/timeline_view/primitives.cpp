/*
 * Turns points, angles and clock time into the few drawing calls the timeline's shapes share. Each
 * shape checks its numbers before the first call, so bad input leaves neither half a shape nor an
 * open clip. The phase functions are pure and take the time from the clock passed in.
 */
#include "app/timeline_view/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace corvelin::app::timeline_view {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// Beyond a few turns an arc only repeats itself.
constexpr double kMostSegments = 28 * 4;

}  // namespace

void triangle(drawing::Drawing& d, const std::array<drawing::Pt, 3>& points, drawing::Colour colour, float ox,
              float oy) {
  std::vector<drawing::Pt> path;
  path.reserve(3);
  for (const drawing::Pt& p : points) {
    const drawing::Pt at{ox + p.x, oy + p.y};
    // The sum is tested rather than the point, so an overflow while moving it is caught too.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    path.push_back(at);
  }
  d.fill_path(path, colour);
}

void Ring::operator()(drawing::Drawing& d, drawing::Colour colour, double sweep, double from) const {
  if (!std::isfinite(sweep) || !std::isfinite(from) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
    return;
  // Clamping happens before the cast, as converting an oversized double to int is undefined. A
  // sweep of 0.26 gives 1.16, so 2 segments.
  const double segments = std::clamp(std::ceil(sweep / kTurn * 28), 1.0, kMostSegments);
  const int n = static_cast<int>(segments);
  const double x = ox + cx;
  const double y = oy + cy;
  std::vector<drawing::Pt> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = from + sweep * i / n;
    // With y growing downwards, sine for x and minus cosine for y put angle 0 at the top and turn
    // clockwise.
    points.push_back({x + r * std::sin(a), y - r * std::cos(a)});
  }
  d.stroke_path(points, 2, colour);
}

void stripes(drawing::Drawing& d, drawing::Rect rect, drawing::Colour colour, float phase, float ox, float oy) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(rect.w > 0) || !(rect.h > 0) || !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) ||
      !std::isfinite(rect.h)) {
    return;
  }
  const double k = kStripeRepeat;
  const double p = std::isfinite(phase) ? phase : 0.0f;
  d.push_clip({ox + rect.x, oy + rect.y, rect.w, rect.h});
  // Starting one repeat early and being one repeat wider keeps the rectangle covered for any phase
  // from 0 to 1.
  d.quad(drawing::filled({ox + rect.x - k + p * k, oy + rect.y, rect.w + k, rect.h},
                         drawing::slash(colour, 5 * std::numbers::sqrt2_v<float>, 6 * std::numbers::sqrt2_v<float>)));
  d.pop_clip();
}

double phase_1_4(const Clock& clock) { return std::fmod(clock.value(), 1.4) / 1.4; }
double phase_3_2(const Clock& clock) { return std::fmod(clock.value(), 3.2) / 3.2; }

double pulse(const Clock& clock, bool reduce_motion) {
  if (reduce_motion) return 1;
  const double u = std::fmod(clock.value(), 1.1) / 1.1;
  const double v = u < 0.5 ? u : 1 - u;
  // s rises from 0 to 1 and falls back; smoothstep rounds the turns. At 0.275 s, s is 0.5 and the
  // result 0.825.
  const double s = 2 * v;
  return 1 - 0.35 * s * s * (3 - 2 * s);
}

}  // namespace corvelin::app::timeline_view
