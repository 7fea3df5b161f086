#pragma once
// How voice follow moves the text towards the word being read: a critically damped spring for ordinary
// following, which rests while the target stays near; a short smooth ease to catch up over long distances;
// and a glide to a stop when the target goes away.

#include <cstdint>

namespace corvelin::prompter {

enum class ScrollPhase : std::uint8_t { idle = 0, settled = 1, spring = 2, easing = 3, coasting = 4 };

// Kept between frames by the scroll model.
struct VoiceScrollState {
  bool easing = false;  // a catch-up ease is running
  double ease_elapsed = 0;
  double y = 0;         // points
  double velocity = 0;  // points a second
  double ease_from = 0;
  double ease_to = 0;
  bool settled = false;
  ScrollPhase phase = ScrollPhase::idle;

  friend bool operator==(const VoiceScrollState&, const VoiceScrollState&) = default;
};

struct VoiceScrollTuning {
  double stiffness = 8.0;        // spring rate, per second
  double settle_enter = 6.0;     // a moving spring closer than this (points) comes to rest
  double settle_leave = 14.0;    // a resting spring moves again once the target is farther than this
  double max_speed = 900.0;      // points a second
  double coast_time = 0.45;      // time constant of the glide without a target, seconds
  double catch_up_factor = 2.5;  // beyond this many catch-up units the text eases instead of springing
  double ease_time = 0.25;       // seconds a catch-up ease takes

  friend bool operator==(const VoiceScrollTuning&, const VoiceScrollTuning&) = default;
};

namespace voice_scroll_kernel {

// Advances the state by `dt` seconds towards `target_y` (ignored without `has_target`) and answers the new y,
// always within 0 to `max_y`. A step of dt not strictly between 0 and 0.5 s moves nothing, so a stalled frame
// never jumps. `catch_up_unit` is the visible height.
double step(VoiceScrollState& state, bool has_target, const VoiceScrollTuning& tuning, double target_y, double dt,
            double max_y, double catch_up_unit);

}  // namespace voice_scroll_kernel

}  // namespace corvelin::prompter
