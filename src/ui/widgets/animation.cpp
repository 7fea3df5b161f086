/*
 * Turns the time since an animation's start into eased progress, keeps that start in per-element
 * state, and asks the window for further frames.
 */
#include "ui/widgets/animation.h"

#include <algorithm>
#include <cmath>

#include "ui/window/window.h"

namespace corvelin::ui {

AnimationStep animation_step(const Animation& animation, double elapsed) {
  const auto eased = [&](double t) {
    const auto f = static_cast<float>(t);
    return animation.easing ? animation.easing(f) : f;
  };
  // Written as a negated comparison so that a NaN duration is caught as well.
  if (!(animation.duration > 0) || !std::isfinite(animation.duration)) return {eased(1), false};
  const double t = std::isfinite(elapsed) ? std::max(elapsed, 0.0) / animation.duration : 0;
  // Only the fraction of the cycle counts: 5 seconds into a 2-second cycle is 2.5, so progress is
  // 0.5 before easing.
  if (animation.repeats) return {eased(t - std::floor(t)), true};
  if (t >= 1) return {eased(1), false};
  return {eased(t), true};
}

Instant animation_start(ElementContext& cx, const ElementId& id) {
  const ElementContext::Scope element(cx, id, {});
  const ElementContext::Scope own(cx, ElementId("animation"), {});
  AnimationStart& start = cx.state<AnimationStart>();
  if (!start.at) start.at = cx.now();
  return *start.at;
}

}  // namespace corvelin::ui

namespace corvelin::ui {

void request_next_frame(PrepaintContext& cx) {
  if (cx.window() != nullptr) cx.window()->request_animation_frame();
}

}  // namespace corvelin::ui
