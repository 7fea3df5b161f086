#include "prompter/model/scroll_kernel.h"

#include <algorithm>
#include <cmath>

namespace corvelin::prompter::voice_scroll_kernel {

namespace {

// Within 0 to max_y; a value that is not a number counts as 0.
double clamp_y(double y, double max_y) {
  if (std::isnan(y)) return 0;
  return std::clamp(y, 0.0, max_y);
}

// Runs the ease on by dt; true when it has reached its end (the state is then finished).
bool ease(VoiceScrollState& state, const VoiceScrollTuning& tuning, double target, double dt, double max_y) {
  state.ease_to = target;
  state.ease_elapsed += dt;
  const double h = std::min(state.ease_elapsed / std::max(tuning.ease_time, 0.001), 1.0);
  const double before = state.y;
  state.y = clamp_y(state.ease_from + (target - state.ease_from) * h * h * (3 - 2 * h), max_y);
  state.velocity = (state.y - before) / dt;
  state.phase = ScrollPhase::easing;
  if (h < 1) return false;
  state.y = target;
  state.velocity = 0;
  state.easing = false;
  return true;
}

}  // namespace

double step(VoiceScrollState& state, bool has_target, const VoiceScrollTuning& tuning, double target_y, double dt,
            double max_y, double catch_up_unit) {
  max_y = std::max(max_y, 0.0);
  if (std::isnan(max_y)) max_y = 0;
  if (!(dt > 0 && dt < 0.5)) {
    state.y = clamp_y(state.y, max_y);
    return state.y;
  }

  if (!has_target) {
    state.easing = false;
    state.settled = false;
    if (!(std::fabs(state.velocity) > 0.5)) {
      state.velocity = 0;
      state.phase = ScrollPhase::idle;
      state.y = clamp_y(state.y, max_y);
      return state.y;
    }
    const double tau = std::max(tuning.coast_time, 0.001);
    const double k = std::exp(-dt / tau);
    state.y = clamp_y(state.y + tau * state.velocity * (1 - k), max_y);
    state.velocity *= k;
    if (std::fabs(state.velocity) < 0.5) state.velocity = 0;
    state.phase = ScrollPhase::coasting;
    return state.y;
  }

  const double target = clamp_y(target_y, max_y);
  if (state.easing) {
    ease(state, tuning, target, dt, max_y);
    return state.y;
  }

  const double distance = target - state.y;
  const double jump = std::max(catch_up_unit, 0.0) * tuning.catch_up_factor;
  if (jump > 0 && std::fabs(distance) > jump) {
    state.ease_elapsed = 0;
    state.ease_from = state.y;
    state.ease_to = target;
    state.settled = false;
    state.phase = ScrollPhase::easing;
    if (!ease(state, tuning, target, dt, max_y)) state.easing = true;
    return state.y;
  }

  const double threshold = state.settled ? tuning.settle_leave : tuning.settle_enter;
  if (std::fabs(distance) < threshold) {
    state.settled = true;
    state.phase = ScrollPhase::settled;
    state.velocity = 0;
    state.y = clamp_y(state.y, max_y);
    return state.y;
  }
  state.settled = false;
  const double w = std::max(tuning.stiffness, 0.0);
  state.velocity += dt * (distance * w * w - 2 * w * state.velocity);
  state.velocity = std::clamp(state.velocity, -tuning.max_speed, tuning.max_speed);
  state.y += dt * state.velocity;
  if ((state.velocity > 0 && state.y > target) || (state.velocity < 0 && state.y < target)) {
    state.y = target;
    state.velocity = 0;
  }
  state.y = clamp_y(state.y, max_y);
  state.phase = ScrollPhase::spring;
  return state.y;
}

}  // namespace corvelin::prompter::voice_scroll_kernel
