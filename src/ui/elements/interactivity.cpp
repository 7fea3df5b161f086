#include "ui/elements/interactivity.h"

#include <cstdint>
#include <utility>

#include "ui/elements/styled_element.h"
#include "ui/paint/box_decorations.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

// A listener that acts in the bubble phase while the pointer is over the hitbox.
template <class E, class Accept>
Interactivity::Registration over_hitbox(Interactivity::Listener<E> listener, Accept accept) {
  return
      [listener = std::move(listener), accept](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) mutable {
        frame.on_mouse_event<E>(
            [listener = std::move(listener), accept, hitbox](const E& event, DispatchPhase phase, Window& window) {
              if (phase == DispatchPhase::bubble && accept(event) && hitbox.is_hovered(window)) listener(event, window);
            });
      };
}

const auto kAny = [](const auto&) { return true; };

}  // namespace

void Interactivity::on_mouse_down(MouseButton button, Listener<MouseDownEvent> listener) {
  mouse_.push_back(over_hitbox<MouseDownEvent>(std::move(listener),
                                               [button](const MouseDownEvent& e) { return e.button == button; }));
}

void Interactivity::on_mouse_up(MouseButton button, Listener<MouseUpEvent> listener) {
  mouse_.push_back(
      over_hitbox<MouseUpEvent>(std::move(listener), [button](const MouseUpEvent& e) { return e.button == button; }));
}

void Interactivity::on_mouse_move(Listener<MouseMoveEvent> listener) {
  mouse_.push_back(over_hitbox<MouseMoveEvent>(std::move(listener), kAny));
}

void Interactivity::on_scroll_wheel(Listener<ScrollWheelEvent> listener) {
  mouse_.push_back(over_hitbox<ScrollWheelEvent>(std::move(listener), kAny));
}

void Interactivity::on_pinch(Listener<PinchEvent> listener) {
  mouse_.push_back(over_hitbox<PinchEvent>(std::move(listener), kAny));
}

void Interactivity::on_click(Listener<ClickEvent> listener) {
  // The press is remembered under the element's key, so a frame drawn between press and release (to
  // show it pressed) keeps it.
  mouse_.push_back([listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox,
                                                    const InteractionKey& key) mutable {
    frame.on_mouse_event<MouseDownEvent>([hitbox, key](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
      if (phase == DispatchPhase::bubble && e.button == MouseButton::left && hitbox.is_hovered(window)) {
        window.input().begin_click(key, e);
      }
    });
    frame.on_mouse_event<MouseUpEvent>(
        [listener = std::move(listener), hitbox, key](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || e.button != MouseButton::left || !hitbox.is_hovered(window)) return;
          if (const MouseDownEvent* down = window.input().pending_click(key)) listener(ClickEvent{*down, e}, window);
        });
  });
}

void Interactivity::on_hover(std::function<void(bool hovered, Window& window)> listener) {
  mouse_.push_back(
      [listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) mutable {
        auto shared = std::make_shared<std::function<void(bool, Window&)>>(std::move(listener));
        const auto changed = [shared, hitbox](DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble) return;
          const bool now = hitbox.is_hovered(window);
          if (now != window.input().was_hovered(hitbox)) (*shared)(now, window);
        };
        frame.on_mouse_event<MouseMoveEvent>(
            [changed](const MouseMoveEvent&, DispatchPhase phase, Window& window) { changed(phase, window); });
        frame.on_mouse_event<MouseExitEvent>(
            [changed](const MouseExitEvent&, DispatchPhase phase, Window& window) { changed(phase, window); });
      });
}

void Interactivity::on_mouse_down_outside(Listener<MouseDownEvent> listener) {
  mouse_.push_back(
      [listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) mutable {
        frame.on_mouse_event<MouseDownEvent>(
            [listener = std::move(listener), hitbox](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
              if (phase == DispatchPhase::capture && !contains(hitbox.bounds(), e.position)) listener(e, window);
            });
      });
}

void Interactivity::on_key_down(DispatchPhase phase, KeyListener<KeyDownEvent> listener) {
  key_down_.push_back({phase, std::move(listener)});
}

void Interactivity::on_key_up(DispatchPhase phase, KeyListener<KeyUpEvent> listener) {
  key_up_.push_back({phase, std::move(listener)});
}

void Interactivity::on_action(std::type_index type, DispatchPhase phase, ActionListener listener) {
  actions_.push_back({type, phase, std::move(listener)});
}

void Interactivity::on_actions(std::span<const std::type_index> types, DispatchPhase phase, ActionListener listener) {
  if (types.empty()) return;
  const auto first = static_cast<std::uint32_t>(actions_.size());
  if (actions_.capacity() - actions_.size() < types.size()) actions_.reserve(actions_.size() + types.size());
  actions_.push_back({types.front(), phase, std::move(listener)});
  for (const std::type_index type : types.subspan(1)) actions_.push_back({type, phase, {}, first});
}

bool Interactivity::in_dispatch_tree() const {
  return !key_context.empty() || focus || !key_down_.empty() || !key_up_.empty() || !actions_.empty();
}

void apply_state_styles(Style& style, const StateStyles& states, const StateFlags& flags,
                        const std::function<bool(std::string_view group)>& group_hovered) {
  if (flags.keyboard_focused && states.focus) refine(style, *states.focus);
  for (const auto& [group, refinement] : states.group_hover) {
    if (group_hovered(group)) refine(style, refinement);
  }
  if (flags.hovered && states.hover) refine(style, *states.hover);
  if (flags.active && states.active) refine(style, *states.active);
}

InputLayoutScope::InputLayoutScope(ElementContext& cx, const std::optional<ElementId>& id, const std::string& group,
                                   const StateStyles* states, std::unique_ptr<Interactivity>& interactivity,
                                   Style& style) {
  WindowInput* input = cx.input();
  InputFrame* frame = input != nullptr ? input->frame() : nullptr;
  if (frame == nullptr) return;  // drawn without a window: every element is at rest

  const bool hover_styled = !group.empty() || (states != nullptr && (states->hover || !states->hovered_when.empty()));
  const bool active_styled = states != nullptr && states->active;
  const bool listens =
      interactivity && (!interactivity->mouse_.empty() || interactivity->cursor || interactivity->occludes);
  bool hovered = false;
  bool active = false;
  if (hover_styled || active_styled || listens) {
    if (!interactivity) interactivity = std::make_unique<Interactivity>();
    Interactivity& it = *interactivity;
    it.wants_hitbox_ = true;
    it.hover_styled_ = hover_styled;
    it.active_styled_ = active_styled;
    it.key_ = cx.interaction_key(id);
    hovered = input->hovered(it.key_);
    active = input->active(it.key_);
  }
  if (states != nullptr) {
    const bool focused =
        states->focus && interactivity && interactivity->focus && input->focus_shown(interactivity->focus->id());
    apply_state_styles(style, *states, {.keyboard_focused = focused, .hovered = hovered, .active = active},
                       [frame](std::string_view name) { return frame->group_hovered(name); });
    if (hovered) {
      for (const auto& [when, refinement] : states->hovered_when) {
        if (when(input->window())) refine(style, refinement);
      }
    }
  }
  if (!group.empty()) {
    frame->push_group(group, hovered);
    group_frame_ = frame;
  }
}

InputLayoutScope::~InputLayoutScope() {
  if (group_frame_ != nullptr) group_frame_->pop_group();
}

InputPrepaintScope::InputPrepaintScope(PrepaintContext& cx, NodeId node, const Style& style,
                                       Interactivity* interactivity) {
  InputFrame* frame = cx.input() != nullptr ? cx.input()->frame() : nullptr;
  if (frame == nullptr) return;
  const Bounds& bounds = cx.tree().bounds(node);
  if (interactivity != nullptr && interactivity->wants_hitbox_) {
    interactivity->hitbox_ =
        frame->insert_hitbox(bounds, interactivity->occludes, interactivity->key_, interactivity->hover_styled_);
  }
  if (style.overflow_x != Overflow::visible || style.overflow_y != Overflow::visible) {
    frame->push_mask(overflow_clip(style, bounds));
    mask_frame_ = frame;
  }
}

InputPrepaintScope::~InputPrepaintScope() {
  if (mask_frame_ != nullptr) mask_frame_->pop_mask();
}

InputPaintScope::InputPaintScope(PaintContext& cx, NodeId node, const Element& element, Interactivity* interactivity) {
  InputFrame* frame = cx.input() != nullptr ? cx.input()->frame() : nullptr;
  if (frame == nullptr || interactivity == nullptr || !cx.tree().shown(node)) return;
  Interactivity& it = *interactivity;
  if (it.wants_hitbox_) {
    for (Interactivity::Registration& registration : it.mouse_) registration(*frame, it.hitbox_, it.key_);
    if (it.active_styled_) {
      frame->on_mouse_event<MouseDownEvent>(
          [hitbox = it.hitbox_, key = it.key_](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
            if (phase == DispatchPhase::bubble && e.button == MouseButton::left && hitbox.is_hovered(window)) {
              window.input().press(key);
            }
          });
    }
    if (it.cursor) frame->set_cursor(*it.cursor, it.hitbox_);
  }
  if (!it.in_dispatch_tree()) return;
  DispatchNode& entry = frame->push_node(element);
  entry.context = std::move(it.key_context);
  if (it.focus) entry.focus = it.focus->id();
  entry.key_down = std::move(it.key_down_);
  entry.key_up = std::move(it.key_up_);
  entry.actions = std::move(it.actions_);
  node_frame_ = frame;
}

InputPaintScope::~InputPaintScope() {
  if (node_frame_ != nullptr) node_frame_->pop_node();
}

}  // namespace corvelin::ui
