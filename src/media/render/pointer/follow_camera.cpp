/*
 * Turns pointer moves into one window centre per frame, as fractions of the picture, and looks
 * them up by time. `build` replays the moves in time order: a target gives way only when the
 * pointer leaves a dead zone, and the camera eases towards it. Sample i belongs to `start` + i /
 * `fps`, which both lookups invert; they need at least one sample, and `build` always stores one.
 */
#include "media/render/pointer/follow_camera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/numeric/saturating.h"
#include "media/render/pointer/pointer_track.h"

namespace corvelin {

namespace {

// The half extent of the window, or none when it covers the whole axis.
std::optional<double> movable_half(double extent) {
  // NaN counts as an extent of 0. An extent of 1 gives 0.5 < 0.5, so there is no room to move.
  const double half = (std::isnan(extent) ? 0 : std::clamp(extent, 0.0, 1.0)) / 2;
  if (half < 1 - half) return half;
  return std::nullopt;
}

// Moves `target` towards `point` by what lies beyond the dead zone's half extent `reach`.
double tracked(double target, double point, double reach) {
  // The point ends up on the zone's edge: target 0.5, point 0.8 and reach 0.1 give 0.7.
  const double d = point - target;
  if (d > reach) return target + d - reach;
  if (d < -reach) return target + d + reach;
  return target;
}

}  // namespace

double allowed_centre(double centre, double extent) {
  const std::optional<double> half = movable_half(extent);
  if (!half || !std::isfinite(centre)) return 0.5;
  // Keeps the window inside the picture: extent 0.5 allows 0.25 to 0.75, so a centre of 0.9
  // becomes 0.75.
  return std::clamp(centre, *half, 1 - *half);
}

FollowCamera FollowCamera::build(const std::vector<PointerMove>& points, std::optional<Point> focus, double width,
                                 double height, double start, double duration, double fps, double smoothing,
                                 double dead_zone) {
  if (!(std::isfinite(fps) && fps > 0)) fps = 60;
  Point centre{0.5, 0.5};
  if (focus)
    centre = *focus;
  else if (!points.empty())
    centre = Point{points.front().x, points.front().y};
  const bool moves_x = movable_half(width).has_value();
  const bool moves_y = movable_half(height).has_value();
  double target_x = allowed_centre(centre.x, width);
  double target_y = allowed_centre(centre.y, height);
  double camera_x = target_x;
  double camera_y = target_y;

  FollowCamera camera;
  camera.fps = fps;
  camera.start = start;
  if (!(std::isfinite(duration) && duration > 0)) {
    camera.samples.push_back(FollowCameraSample{camera_x, camera_y, target_x, target_y, width, height});
    return camera;
  }
  std::vector<PointerMove> sorted = points;
  // Stable, so moves with equal times keep their given order and the later one acts last.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PointerMove& a, const PointerMove& b) { return a.time < b.time; });
  const double frames = std::ceil(std::min(duration, pointer_track::kLongestSeconds) * fps);
  const std::size_t count =
      std::clamp<std::size_t>(saturating_cast<std::size_t>(frames), 1, pointer_track::kMostFrames);
  // The share of the remaining way covered per frame: at 60 fps, smoothing 0.1 gives 1 -
  // exp(-1/6), about 0.15. Smoothing of 0 jumps straight to the target.
  const double alpha = smoothing > 0 ? 1 - std::exp(-(1 / fps) / smoothing) : 1;
  const double dx = width * dead_zone * 0.5;
  const double dy = height * dead_zone * 0.5;

  camera.samples.reserve(count);
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double time = start + static_cast<double>(i) / fps;
    // `next` carries over between frames, so each move acts once; those before `start` all act in
    // the first frame.
    for (; next < sorted.size() && sorted[next].time <= time; ++next) {
      target_x = moves_x ? allowed_centre(tracked(target_x, sorted[next].x, dx), width) : 0.5;
      target_y = moves_y ? allowed_centre(tracked(target_y, sorted[next].y, dy), height) : 0.5;
    }
    camera_x = allowed_centre(camera_x + (target_x - camera_x) * alpha, width);
    camera_y = allowed_centre(camera_y + (target_y - camera_y) * alpha, height);
    camera.samples.push_back(FollowCameraSample{camera_x, camera_y, target_x, target_y, width, height});
  }
  return camera;
}

const FollowCameraSample& FollowCamera::sample_at(double time) const {
  if (!std::isfinite(time) || !(fps > 0)) return samples.front();
  const double k = std::floor(fps * (time - start));
  const double last = static_cast<double>(samples.size() - 1);
  return samples[saturating_cast<std::size_t>(std::clamp(k, 0.0, last))];
}

Point FollowCamera::centre_at(double time, bool smooth) const {
  if (!smooth || !std::isfinite(time) || !(fps > 0)) {
    const FollowCameraSample& s = sample_at(time);
    return Point{s.x, s.y};
  }
  const double pos = fps * (time - start);
  const double k = std::floor(pos);
  if (k < 0) return Point{samples.front().x, samples.front().y};
  // Strictly below the last index, so samples[i + 1] exists.
  if (k < static_cast<double>(samples.size() - 1)) {
    const std::size_t i = saturating_cast<std::size_t>(k);
    const double f = pos - k;
    const FollowCameraSample& a = samples[i];
    const FollowCameraSample& b = samples[i + 1];
    return Point{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
  }
  return Point{samples.back().x, samples.back().y};
}

}  // namespace corvelin
