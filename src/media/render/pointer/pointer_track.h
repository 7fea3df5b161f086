#pragma once
// A video track's pointer, precomputed for every output frame: the recorded positions smoothed by a spring
// simulated at about 240 steps a second (so it moves alike at any frame rate), a squeeze while a button is
// held, a lean that follows horizontal speed, and a fade once the pointer rests. Drawing only looks frames up.

#include <cstddef>
#include <utility>
#include <vector>

#include "media/render/pointer/pointer_log.h"

namespace corvelin {

struct PointerSample {
  double time = 0;  // timeline seconds
  double x = 0;     // fractions of the recorded picture, 0 at the left and top
  double y = 0;
  PointerEventKind kind = PointerEventKind::move;
  bool first = false;  // a clip's first sample: the pointer jumps here instead of gliding

  friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

struct PointerFrame {
  double smooth_x = 0;  // the smoothed position
  double smooth_y = 0;
  double raw_x = 0;  // the current sample's position
  double raw_y = 0;
  double scale = 1;       // 1 at rest, toward 0.8 while pressed; never negative
  double tilt = 0;        // degrees, -20 to 20
  double visibility = 1;  // 0 to 1
  bool pressed = false;

  friend bool operator==(const PointerFrame&, const PointerFrame&) = default;
};

// A press from its start to its end, in timeline seconds.
using PressInterval = std::pair<double, double>;

namespace pointer_track {

// No track is longer than a day, and none has more frames than a day at 240 frames a second: past that no
// pointer is drawn.
inline constexpr double kLongestSeconds = 86'400;
inline constexpr std::size_t kMostFrames = 86'400 * 240;

// Simulation steps in one frame: 240 a second, rounded to whole steps a frame, at least one.
std::size_t substeps_per_frame(double rate);

// Frame n shows timeline time n / rate, from 0 to `end`; empty without samples or without a positive finite
// end and rate. The samples may come in any order.
std::vector<PointerFrame> build(std::vector<PointerSample> samples, double end, double rate);

// The presses of samples sorted by time; one still held after the last sample ends at `end`.
std::vector<PressInterval> press_intervals(const std::vector<PointerSample>& samples, double end);

}  // namespace pointer_track
}  // namespace corvelin
