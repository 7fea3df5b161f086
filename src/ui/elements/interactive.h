#pragma once
// The builder words that give an element input: listeners, a key context, a focus target, a cursor and
// occlusion. Like the style words, each returns the builder as an rvalue:
//
//   div().id("save").on_click([](const ClickEvent&, Window& window) { ... }).cursor(CursorStyle::pointing_hand)
//
// Listeners get the window; one that handles an event may end its way with `window.stop_propagation()`.
// Mouse listeners act while the pointer is over the element; key listeners and action listeners while
// the element is on the focus path.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

#include "ui/elements/interactivity.h"
#include "ui/input/action.h"
#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/window/focus.h"

namespace corvelin::ui {

template <class Self>
class Interactive {
 public:
  template <class E>
  using Listener = Interactivity::Listener<E>;

  Self&& on_mouse_down(MouseButton button, Listener<MouseDownEvent> listener) {
    interactivity().on_mouse_down(button, std::move(listener));
    return self();
  }
  Self&& on_mouse_up(MouseButton button, Listener<MouseUpEvent> listener) {
    interactivity().on_mouse_up(button, std::move(listener));
    return self();
  }
  Self&& on_mouse_move(Listener<MouseMoveEvent> listener) {
    interactivity().on_mouse_move(std::move(listener));
    return self();
  }
  Self&& on_scroll_wheel(Listener<ScrollWheelEvent> listener) {
    interactivity().on_scroll_wheel(std::move(listener));
    return self();
  }
  Self&& on_pinch(Listener<PinchEvent> listener) {
    interactivity().on_pinch(std::move(listener));
    return self();
  }
  // The left button pressed and released over the element.
  Self&& on_click(Listener<ClickEvent> listener) {
    interactivity().on_click(std::move(listener));
    return self();
  }
  // The pointer came over the element (true) or left it (false).
  Self&& on_hover(std::function<void(bool hovered, Window& window)> listener) {
    interactivity().on_hover(std::move(listener));
    return self();
  }
  // A press anywhere in the window outside the element (it runs before the element listeners).
  Self&& on_mouse_down_outside(Listener<MouseDownEvent> listener) {
    interactivity().on_mouse_down_outside(std::move(listener));
    return self();
  }

  // Key listeners: the capture ones run from the root to the focused element before the bindings, the
  // others from the focused element back to the root after them.
  Self&& on_key_down(KeyListener<KeyDownEvent> listener) {
    interactivity().on_key_down(DispatchPhase::bubble, std::move(listener));
    return self();
  }
  Self&& capture_key_down(KeyListener<KeyDownEvent> listener) {
    interactivity().on_key_down(DispatchPhase::capture, std::move(listener));
    return self();
  }
  Self&& on_key_up(KeyListener<KeyUpEvent> listener) {
    interactivity().on_key_up(DispatchPhase::bubble, std::move(listener));
    return self();
  }
  Self&& capture_key_up(KeyListener<KeyUpEvent> listener) {
    interactivity().on_key_up(DispatchPhase::capture, std::move(listener));
    return self();
  }

  // Action listeners handle the action unless they call `window.propagate()`. The capture ones run from
  // the root to the focused element, the others from the focused element back to the root.
  template <std::derived_from<Action> A, std::invocable<const A&, Window&> F>
  Self&& on_action(F listener) {
    return add_action<A>(DispatchPhase::bubble, std::move(listener));
  }
  template <std::derived_from<Action> A, std::invocable<const A&, Window&> F>
  Self&& capture_action(F listener) {
    return add_action<A>(DispatchPhase::capture, std::move(listener));
  }
  // One bubble listener for each of the actions `As`, in their order, as if each had its own: a root
  // that hears many actions each frame makes one listener instead of one per action.
  template <std::derived_from<Action>... As>
  Self&& on_actions(ActionListener listener) {
    static const std::type_index types[] = {typeid(As)...};
    interactivity().on_actions(types, DispatchPhase::bubble, std::move(listener));
    return self();
  }

  // The name key bindings' predicates see while the element is on the focus path.
  Self&& key_context(std::string name) {
    interactivity().key_context = std::move(name);
    return self();
  }
  // The element stands for the focus target: the focus path runs through it while the target has the
  // keyboard, and its keyboard-focus style shows then.
  Self&& track_focus(const FocusHandle& handle) {
    interactivity().focus = handle;
    return self();
  }
  // The pointer's shape while over the element.
  Self&& cursor(CursorStyle style) {
    interactivity().cursor = style;
    return self();
  }
  // Nothing beneath the element is hovered or takes the pointer where it lies.
  Self&& occlude() {
    interactivity().occludes = true;
    return self();
  }

 protected:
  Interactivity& interactivity() {
    if (!interactivity_) interactivity_ = std::make_unique<Interactivity>();
    return *interactivity_;
  }

  std::unique_ptr<Interactivity> interactivity_;

 private:
  Self&& self() { return static_cast<Self&&>(*this); }

  // The callable is wrapped once, straight into the listener the dispatch tree keeps (going through a
  // typed std::function first would cost a second allocation for each listener, each frame).
  template <class A, class F>
  Self&& add_action(DispatchPhase phase, F listener) {
    interactivity().on_action(typeid(A), phase,
                              [listener = std::move(listener)](const Action& action, Window& window) mutable {
                                listener(static_cast<const A&>(action), window);
                              });
    return self();
  }
};

}  // namespace corvelin::ui
