/*
 * Carries a typed value from a drag source to a drop target through the window's DragState. A left
 * press on a source fills `pending`, enough movement turns it into `active`, and the release moves
 * it to `dropping`, where a matching target picks it up. The order rests on the dispatch phases:
 * sources and the release handling act in the capture phase, move and drop listeners in the bubble
 * phase of the same event. While a drag with a preview is active, an overlay draws it at the
 * pointer.
 */
#include "ui/widgets/drag_drop.h"

#include <cmath>

#include "ui/widgets/anchored.h"
#include "ui/window/overlays.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

// How far the held pointer moves before a press becomes a drag.
constexpr float kThreshold = 2;

// The release ends the drag before the targets hear it, so nothing sees a drag in progress any more.
void end_on_release(Window& window) {
  DragState& s = drag_state(window);
  s.pending.reset();
  if (s.active && s.active->window == &window) {
    // A moved-from optional still counts as filled, so `active` has to be reset as well. Several
    // elements register this handler for one release; later calls find no active drag and leave
    // `dropping` alone.
    s.dropping = std::move(s.active);
    s.active.reset();
    window.refresh();
  }
}

// Called by sources and by drop targets, so a release ends the drag even if only one of the two is
// in the frame.
void listen_for_release(InputFrame& frame) {
  frame.on_mouse_event<MouseUpEvent>([](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture && e.button == MouseButton::left) end_on_release(window);
  });
  // A release no target took is forgotten by the next event.
  frame.on_mouse_event<MouseMoveEvent>([](const MouseMoveEvent&, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture) drag_state(window).dropping.reset();
  });
  frame.on_mouse_event<MouseDownEvent>([](const MouseDownEvent&, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture) drag_state(window).dropping.reset();
  });
}

}  // namespace

bool has_active_drag(Window& window) { return drag_state(window).active.has_value(); }

namespace drag_detail {

// The value is held by shared pointer and copied into the drag, so it outlives the listeners that
// started it.
Interactivity::Registration source(std::type_index type, std::shared_ptr<const void> value,
                                   std::function<Preview(const std::shared_ptr<const void>&)> preview) {
  return [type, value = std::move(value), preview = std::move(preview)](InputFrame& frame, const Hitbox& hitbox,
                                                                        const InteractionKey& key) {
    frame.on_mouse_event<MouseDownEvent>(
        [type, value, preview, hitbox, key](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || e.button != MouseButton::left || !hitbox.is_hovered(window)) return;
          // Where inside the source it was gripped; the preview keeps that offset from the
          // pointer.
          const Point grab{e.position.x - hitbox.bounds().origin.x, e.position.y - hitbox.bounds().origin.y};
          Drag drag{type, value, preview ? preview(value) : Preview{}, grab, &window};
          // Only a candidate so far: without enough movement the press stays an ordinary click.
          drag_state(window).pending = PendingDrag{std::move(drag), e.position, key};
        });
    frame.on_mouse_event<MouseMoveEvent>([key](const MouseMoveEvent& e, DispatchPhase phase, Window& window) {
      if (phase != DispatchPhase::capture) return;
      DragState& s = drag_state(window);
      if (s.active && s.active->window == &window && s.active->preview) window.refresh();  // it follows the pointer
      // Every source hears every move, so the key picks out the one that was pressed.
      if (!s.pending || s.pending->source != key || s.pending->drag.window != &window) return;
      // The button is no longer held although no release was heard, so the press must not turn
      // into a drag.
      if (e.pressed_button != MouseButton::left) {
        s.pending.reset();
        return;
      }
      // A move of (1, 1) is about 1.41 and still a press; (2, 0) is exactly 2 and starts the drag.
      if (std::hypot(e.position.x - s.pending->start.x, e.position.y - s.pending->start.y) < kThreshold) return;
      // Done in the capture phase, so move listeners already find the drag active when this same
      // event bubbles.
      s.active = std::move(s.pending->drag);
      s.pending.reset();
      // From here its preview floats over the window.
      set_overlay_source(window.app(), OverlayLayer::drag_preview, drag_preview);
      window.refresh();
    });
    listen_for_release(frame);
  };
}

Interactivity::Registration move_listener(std::type_index type, MoveListener listener) {
  return [type, listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) {
    frame.on_mouse_event<MouseMoveEvent>(
        [type, listener, hitbox](const MouseMoveEvent& e, DispatchPhase phase, Window& window) {
          // After the sources, so the move that starts a drag is heard too.
          if (phase != DispatchPhase::bubble) return;
          const DragState& s = drag_state(window);
          // The pointer need not be over the element: the listener hears every move of a matching
          // drag and gets its own bounds to compare with.
          if (s.active_here(window, type)) listener(e.position, hitbox.bounds(), s.active->value.get(), window);
        });
  };
}

Interactivity::Registration drop_listener(std::type_index type, DropListener listener) {
  return [type, listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) {
    listen_for_release(frame);
    frame.on_mouse_event<MouseUpEvent>(
        [type, listener, hitbox](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || e.button != MouseButton::left || !hitbox.is_hovered(window)) return;
          DragState& s = drag_state(window);
          // A target of another type returns without touching `dropping`, so a matching one
          // beneath can still take the value.
          if (!s.dropping || s.dropping->type != type || s.dropping->window != &window) return;
          // The topmost target takes it; the ones beneath hear nothing.
          const Drag drag = std::move(*s.dropping);
          // Cleared before the listener runs; the local copy keeps the value alive until it
          // returns.
          s.dropping.reset();
          listener(drag.value.get(), window);
        });
  };
}

bool dragging(Window& window, std::type_index type) { return drag_state(window).active_here(window, type); }

}  // namespace drag_detail

// Gives nothing without a drag in this window, without a preview, or while the pointer's position
// is unknown. Gripped 10 by 10 inside its source, a preview with the pointer at (150, 90) is
// placed at (140, 80).
std::optional<AnyElement> drag_preview(Window& window) {
  const DragState& s = drag_state(window);
  const auto mouse = window.input().mouse_position();
  if (!s.active || s.active->window != &window || !s.active->preview || !mouse) return std::nullopt;
  return AnyElement(
      anchored().position({mouse->x - s.active->grab.x, mouse->y - s.active->grab.y}).child(s.active->preview()));
}

}  // namespace corvelin::ui
