#pragma once
// A camera that follows the pointer: a dead-zone tracker with exponential smoothing, sampled once per output
// frame so that drawing a frame only indexes (or blends two neighbouring) samples. Paths are bounded like the
// pointer track: a day long at most, at most a day's worth of frames at 240 a second. Positions and window sizes
// are fractions of the source picture; times are seconds.

#include <optional>
#include <vector>

#include "core/geometry/point.h"

namespace corvelin {

// A pointer position at a timeline time.
struct PointerMove {
  double time = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const PointerMove&, const PointerMove&) = default;
};

struct FollowCameraSample {
  double x = 0.5;  // the smoothed camera centre
  double y = 0.5;
  double target_x = 0.5;  // where the dead zone wants the camera
  double target_y = 0.5;
  double width = 1;  // the window's size
  double height = 1;
  friend bool operator==(const FollowCameraSample&, const FollowCameraSample&) = default;
};

struct FollowCamera {
  std::vector<FollowCameraSample> samples;  // one per output frame from `start` on
  double fps = 0;
  double start = 0;

  // `width` and `height` are the window's size; `focus` the starting centre, else the first move's position.
  static FollowCamera build(const std::vector<PointerMove>& points, std::optional<Point> focus, double width,
                            double height, double start, double duration, double fps, double smoothing,
                            double dead_zone);

  // The sample at `time` (sample 0 when the time or rate is unusable); the camera's path must have samples.
  const FollowCameraSample& sample_at(double time) const;
  // The camera centre at `time`, blended between neighbouring samples when `smooth`.
  Point centre_at(double time, bool smooth) const;

  friend bool operator==(const FollowCamera&, const FollowCamera&) = default;
};

// A centre on one axis kept where a window of `extent` stays inside the source: 0.5 when the window can't move
// or the centre isn't finite.
double allowed_centre(double centre, double extent);

}  // namespace corvelin
