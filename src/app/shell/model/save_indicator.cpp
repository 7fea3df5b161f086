/*
 * Turns the time since the last commit into a glyph phase and its progress. The two-argument
 * `phase` reads the launch clock and passes it to the three-argument one, which decides from its
 * arguments alone, so a test can fix the clock.
 */
#include "app/shell/model/save_indicator.h"

#include <algorithm>
#include <cmath>

#include "app/shell/model/motion.h"

namespace corvelin::app::save_indicator {
namespace {

constexpr double kPulsePeriod = 0.8;

// The saved mark shows fully until the last 40 % of its time, then fades out linearly.
float fade(float remaining_share) { return std::min(remaining_share / 0.4f, 1.0f); }

}  // namespace

std::string_view word(Phase phase) {
  switch (phase) {
    case Phase::saving: return "saving";
    case Phase::morph: return "morph";
    case Phase::saved: return "saved";
    case Phase::idle: return "idle";
  }
  return "idle";
}

Glyph phase(std::optional<std::chrono::nanoseconds> age, bool reduce_motion) {
  return phase(age, reduce_motion, std::chrono::duration_cast<std::chrono::nanoseconds>(motion::since_launch()));
}

Glyph phase(std::optional<std::chrono::nanoseconds> age, bool reduce_motion, std::chrono::nanoseconds since_launch) {
  if (!age) return {};
  // A negative age counts as zero, which is the start of the pulse.
  const float seconds = std::max(std::chrono::duration<float>(*age).count(), 0.0f);
  if (reduce_motion) {
    // At 2 s the remaining share is 0.2, so the mark shows at 0.2 / 0.4 = 0.5.
    if (seconds < 2.5f) return {Phase::saved, fade(1 - seconds / 2.5f)};
    return {};
  }
  if (seconds < 0.6f) {
    const double launch = std::chrono::duration<double>(since_launch).count();
    // The clamp matters because fmod keeps the sign of its input.
    const double into = std::fmod(std::max(launch, 0.0), kPulsePeriod);
    return {Phase::saving, static_cast<float>(into / kPulsePeriod)};
  }
  if (seconds < 1.0f) return {Phase::morph, (seconds - 0.6f) / 0.4f};
  if (seconds < 3.5f) return {Phase::saved, fade(1 - (seconds - 1.0f) / 2.5f)};
  return {};
}

}  // namespace corvelin::app::save_indicator
