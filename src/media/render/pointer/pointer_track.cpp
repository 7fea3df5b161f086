/*
 * Simulates the drawn pointer as springs chasing the recorded one and returns one frame for each
 * output frame. The samples are sorted and the presses and upcoming downs worked out first; then
 * every frame runs a fixed number of small steps that carry position, velocity and size on from
 * the frame before. Frames therefore can't be computed on their own or out of order. A last pass
 * derives the tilt from the finished smooth positions.
 */
#include "media/render/pointer/pointer_track.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvelin::pointer_track {
namespace {

constexpr double kStepsPerSecond = 240;
constexpr double kAnticipation = 0.175;  // seconds before a press that the pointer heads for it
constexpr double kIdle = 2.5;            // seconds at rest before the pointer fades
constexpr double kFadeOut = 0.3;
constexpr double kFadeIn = 0.15;
constexpr double kLeanWindow = 0.4;  // seconds of horizontal travel that the lean follows
constexpr double kLeanPerUnit = 30;
constexpr double kMostLean = 20;

struct Spring {
  double stiffness, damping, mass, size_target;
};

constexpr Spring kPressed{1000, 40, 1, 0.8};
constexpr Spring kAnticipating{538, 40, 1, 1};
constexpr Spring kFollowing{470, 70, 3, 1};

// One step of a damped spring on one axis; a value that stops being finite lands on the target at rest.
void step(double& position, double& velocity, double target, const Spring& spring, double dt) {
  const double acceleration = (-spring.stiffness * (position - target) - spring.damping * velocity) / spring.mass;
  // Velocity is updated first and the position then uses the new value; this order keeps a stiff
  // spring steadier than the reverse.
  velocity += acceleration * dt;
  position += velocity * dt;
  if (!std::isfinite(position) || !std::isfinite(velocity)) {
    position = target;
    velocity = 0;
  }
}

double visibility_at(const std::vector<PointerSample>& samples, std::size_t j, double now) {
  const double at = samples[j].time;
  double visibility = 0;
  // A sample that ends a rest of more than 2.5 seconds fades the pointer in over its first 0.15
  // seconds.
  if (j > 0 && at - samples[j - 1].time > kIdle && now - at < kFadeIn) {
    visibility = std::clamp((now - at) / kFadeIn, 0.0, 1.0);
  } else {
    const double idle = now - at;
    // Full until 2.5 seconds of rest, then falling: at 2.65 it is 1 - 0.15 / 0.3 = 0.5.
    visibility = idle < kIdle ? 1 : 1 - std::clamp((idle - kIdle) / kFadeOut, 0.0, 1.0);
  }
  return std::clamp(visibility, 0.0, 1.0);
}

}  // namespace

std::size_t substeps_per_frame(double rate) {
  // A frame longer than the longest track simulates no more steps than that track would.
  const double steps = std::round(kStepsPerSecond / rate);
  if (!(steps >= 1)) return 1;
  return static_cast<std::size_t>(std::min(steps, kStepsPerSecond * kLongestSeconds));
}

// Needs samples in time order. A second down while held and an up without a down are ignored.
std::vector<PressInterval> press_intervals(const std::vector<PointerSample>& samples, double end) {
  std::vector<PressInterval> presses;
  bool held = false;
  double since = 0;
  for (const PointerSample& sample : samples) {
    if (sample.kind == PointerEventKind::down && !held) {
      held = true;
      since = sample.time;
    } else if (sample.kind == PointerEventKind::up && held) {
      presses.emplace_back(since, sample.time);
      held = false;
    }
  }
  // A press never released lasts until the end of the track.
  if (held) presses.emplace_back(since, end);
  return presses;
}

std::vector<PointerFrame> build(std::vector<PointerSample> samples, double end, double rate) {
  std::stable_sort(samples.begin(), samples.end(),
                   [](const PointerSample& a, const PointerSample& b) { return a.time < b.time; });
  // The negated comparisons also catch NaN. Past this line there is a first sample to start from
  // and a rate to divide by.
  if (samples.empty() || !(end > 0) || !std::isfinite(end) || !(rate > 0) || !std::isfinite(rate)) return {};
  const std::vector<PressInterval> presses = press_intervals(samples, end);
  const std::size_t count = samples.size();
  std::vector<std::optional<std::size_t>> next_down(count);
  std::optional<std::size_t> later_down;
  // Walking backwards, each entry is written before its own sample is considered, so next_down[i]
  // is the nearest down strictly after i.
  for (std::size_t i = count; i-- > 0;) {
    next_down[i] = later_down;
    if (samples[i].kind == PointerEventKind::down) later_down = i;
  }

  const std::size_t steps = substeps_per_frame(rate);
  const auto substeps = static_cast<double>(steps);
  // The steps of a frame add up to exactly one frame's time, whatever the rounding of their
  // number.
  const double dt = 1 / (rate * substeps);
  const double wanted = std::max(1.0, std::round(std::min(end, kLongestSeconds) * rate));
  // Compared as doubles before the cast, since converting a value too large for the integer type
  // is undefined.
  const std::size_t frames =
      wanted >= static_cast<double>(kMostFrames) ? kMostFrames : static_cast<std::size_t>(wanted);

  // The pointer starts at rest on the first sample, even when that sample's time is later than 0.
  double px = samples[0].x, py = samples[0].y, vx = 0, vy = 0, size = 1, size_velocity = 0;
  std::size_t j = 0, k = 0;
  std::vector<PointerFrame> track;
  track.reserve(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    bool pressed = false;
    for (std::size_t m = 0; m < steps; ++m) {
      // Computed from the indices rather than summed up, so rounding errors don't build up over a
      // long track.
      const double tau = (static_cast<double>(m) / substeps + static_cast<double>(f)) / rate;
      while (j + 1 < count && samples[j + 1].time <= tau) {
        ++j;
        // A sample marked `first` makes the pointer jump there at rest instead of gliding over
        // from the previous position.
        if (samples[j].first) {
          px = samples[j].x, py = samples[j].y;
          vx = vy = 0;
        }
      }
      double tx = samples[j].x, ty = samples[j].y;
      bool anticipating = false;
      if (next_down[j]) {
        const PointerSample& down = samples[*next_down[j]];
        const double ahead = down.time - tau;
        // Within 0.175 seconds of the next down the target is already the press position, so the
        // smoothed pointer has time to get there.
        if (ahead >= 0 && ahead <= kAnticipation) {
          tx = down.x, ty = down.y;
          anticipating = true;
        }
      }
      while (k < presses.size() && presses[k].second < tau) ++k;
      // `k` only moves forward, which works because the presses are in time order and `tau` never
      // falls. Both ends of a press count as pressed.
      pressed = k < presses.size() && presses[k].first <= tau && tau <= presses[k].second;
      const Spring& spring = pressed ? kPressed : anticipating ? kAnticipating : kFollowing;
      step(px, vx, tx, spring, dt);
      step(py, vy, ty, spring, dt);
      // The size has a spring of its own and takes only its target from the chosen one: 0.8 while
      // pressed, else 1.
      const double size_acceleration = (-300 * (size - spring.size_target) - 30 * size_velocity) / 0.3;
      size_velocity += size_acceleration * dt;
      size += size_velocity * dt;
      if (!std::isfinite(size) || !std::isfinite(size_velocity)) {
        size = spring.size_target;
        size_velocity = 0;
      }
    }
    PointerFrame frame;
    frame.smooth_x = px, frame.smooth_y = py;
    frame.raw_x = samples[j].x, frame.raw_y = samples[j].y;
    // An overshooting spring could take the size below 0, which would mirror the pointer.
    frame.scale = size < 0 ? 0 : size;
    // The state at the frame's last step, like the position and size.
    frame.pressed = pressed;
    frame.visibility = visibility_at(samples, j, static_cast<double>(f) / rate);
    track.push_back(frame);
  }

  // At 30 frames a second the window is 12 frames.
  const auto lean_frames = static_cast<std::size_t>(std::max(1.0, std::round(rate * kLeanWindow)));
  // Frame 0 has nothing before it and keeps its default tilt. A travel of 0.2 over the window
  // leans by 0.2 / 0.4 * 30 = 15, and the clamp holds faster travel at 20 either way.
  for (std::size_t l = track.size(); l-- > 1;) {
    const std::size_t back = std::min(lean_frames, l);
    track[l].tilt =
        std::clamp((track[l].smooth_x - track[l - back].smooth_x) / kLeanWindow * kLeanPerUnit, -kMostLean, kMostLean);
  }
  return track;
}

}  // namespace corvelin::pointer_track
