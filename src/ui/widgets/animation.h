#pragma once
// Element animations. `with_animation` keeps the animation's start under its id; every frame the
// animator gets the element and the eased progress (0 to 1) and returns the element to show. A running
// animation asks its window for the next frame; a repeating one runs until its element goes, starting
// each cycle again from 0. Without its element in a frame the animation is forgotten, and starts afresh
// when the element comes back. Durations that are zero, negative or not a number show the end at once.
//
//   with_animation("pulse", div().id("record"), Animation(2).repeat().with_easing(ease_out_quad),
//                  [](Div&& d, float p) { return std::move(d).shadow({ring(p)}); })

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

#include "ui/element_tree/element.h"

namespace corvelin::ui {

struct Animation {
  explicit Animation(double seconds) : duration(seconds) {}

  Animation&& repeat() && {
    repeats = true;
    return std::move(*this);
  }
  Animation&& with_easing(std::function<float(float)> curve) && {
    easing = std::move(curve);
    return std::move(*this);
  }

  double duration;
  bool repeats = false;
  std::function<float(float)> easing;  // none: linear
};

// How far the animation is at `elapsed` seconds after its start: the eased progress, and whether it
// still runs.
struct AnimationStep {
  float progress = 1;
  bool running = false;
};
AnimationStep animation_step(const Animation& animation, double elapsed);

// What an animation keeps under its id.
struct AnimationStart {
  std::optional<Instant> at;
};

// Enters the animation's own slot under `id` (beside the animated element's, which may share the id)
// and reads its start, taking `now` on first use.
Instant animation_start(ElementContext& cx, const ElementId& id);

// Asks the window drawing the frame, if any, for the next one.
void request_next_frame(PrepaintContext& cx);

template <class E, class F>
class AnimationElement final : public Element {
 public:
  AnimationElement(ElementId id, E element, Animation animation, F animator)
      : id_(std::move(id)),
        element_(std::move(element)),
        animation_(std::move(animation)),
        animator_(std::move(animator)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override {
    const Instant start = animation_start(cx, id_);
    const double elapsed = std::chrono::duration<double>(cx.now() - start).count();
    const AnimationStep step = animation_step(animation_, elapsed);
    running_ = step.running;
    shown_.emplace(animator_(std::move(*element_), step.progress));
    element_.reset();
    node_ = shown_->request_layout(cx, parent);
    return node_;
  }
  void prepaint(PrepaintContext& cx) override {
    if (running_) request_next_frame(cx);
    if (shown_) shown_->prepaint(cx);
  }
  void paint(PaintContext& cx) override {
    if (shown_) shown_->paint(cx);
  }
  const OpaqueCover* opaque_cover() const override { return shown_ ? shown_->opaque_cover() : nullptr; }

 private:
  ElementId id_;
  std::optional<E> element_;
  Animation animation_;
  F animator_;
  std::optional<AnyElement> shown_;
  bool running_ = false;
};

template <class E, class F>
  requires std::derived_from<E, Element> && std::invocable<F&, E&&, float>
AnimationElement<E, F> with_animation(ElementId id, E&& element, Animation animation, F animator) {
  return AnimationElement<E, F>(std::move(id), std::move(element), std::move(animation), std::move(animator));
}

}  // namespace corvelin::ui
