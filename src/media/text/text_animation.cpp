/*
 * Turns a moment of a clip into the opacity, scale, rise and reveal of its text. The entrance
 * progress `p` climbs from 0 to 1 over the first `d` seconds, the exit progress `q` falls from 1
 * to 0 over the last `d`, and a side at 1 or above changes nothing. The exit is applied second,
 * onto whatever the entrance left, so the two may be of different kinds.
 */
#include "media/text/text_animation.h"

#include <cmath>

#include "core/params/keyframes.h"

namespace corvelin::text {
namespace {

// The overshooting ease of a pop: 0 at 0, 1 at 1, above 1 on the way.
double pop_scale(double p) { return 1 + 2.70158 * std::pow(p - 1, 3) + 1.70158 * std::pow(p - 1, 2); }

}  // namespace

TextAnimationState TextAnimationState::at(Time since_start, Time duration, const ResolvedText& text) {
  TextAnimationState state;
  const double t = since_start.seconds(), total = duration.seconds();
  // fmin: a NaN side is ignored rather than decided by argument order.
  const double d = std::fmin(total / 2, text.animation_duration.seconds());
  // The negated test also catches a NaN, so the divisions below never see a zero, negative or NaN
  // `d`.
  if (!(d > 0)) return state;

  if (const double p = std::fmax(t / d, 0.0); p < 1 && text.animation_in) {
    switch (*text.animation_in) {
      case TextAnimation::Fade: state.opacity = easing_apply(Easing::easeInOut, p); break;
      case TextAnimation::Pop:
        state.opacity = std::fmin(4 * p, 1.0);
        state.scale = pop_scale(p);
        break;
      case TextAnimation::SlideUp:
        state.opacity = 1 - std::pow(1 - p, 3);
        state.rise = 0.06 * (1 - state.opacity);
        break;
      case TextAnimation::Typewriter: state.reveal = p; break;
    }
  }
  if (const double q = std::fmax((total - t) / d, 0.0); q < 1 && text.animation_out) {
    switch (*text.animation_out) {
      case TextAnimation::Fade: state.opacity *= easing_apply(Easing::easeInOut, q); break;
      case TextAnimation::Pop:
        state.opacity *= std::fmin(4 * q, 1.0);
        state.scale *= pop_scale(q);
        break;
      case TextAnimation::SlideUp: {
        const double c = std::pow(1 - q, 3);
        state.opacity *= 1 - c;
        state.rise -= 0.06 * c;
        break;
      }
      case TextAnimation::Typewriter: state.reveal = std::fmin(state.reveal, q); break;
    }
  }
  return state;
}

}  // namespace corvelin::text
