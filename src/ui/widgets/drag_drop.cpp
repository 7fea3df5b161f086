#include "ui/widgets/drag_drop.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cmath>

#include "ui/input/window_input.h"
#include "ui/platform/file_url.h"
#include "ui/widgets/anchored.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// How far the held pointer moves before a press becomes a drag.
constexpr float kThreshold = 2;

struct Drag {
  std::type_index type;
  std::shared_ptr<const void> value;
  drag_detail::Preview preview;
  Point grab;  // where the pointer holds the source, from its top left
  const Window* window = nullptr;
};

struct Pending {
  Drag drag;
  Point start;
  InteractionKey source;
};

// One drag at a time in the whole application.
struct DragState {
  std::optional<Pending> pending;
  std::optional<Drag> active;
  std::optional<Drag> dropping;  // released, until a target takes it
};

DragState& state_of(Window& window) { return window.app().global<DragState>(); }

bool active_here(const DragState& s, const Window& window, std::type_index type) {
  return s.active && s.active->window == &window && s.active->type == type;
}

// The release ends the drag before the targets hear it, so nothing sees a drag in progress any more.
void end_on_release(Window& window) {
  DragState& s = state_of(window);
  s.pending.reset();
  if (s.active && s.active->window == &window) {
    s.dropping = std::move(s.active);
    s.active.reset();
    window.refresh();
  }
}

void listen_for_release(InputFrame& frame) {
  frame.on_mouse_event<MouseUpEvent>([](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture && e.button == MouseButton::left) end_on_release(window);
  });
  // A release no target took is forgotten by the next event.
  frame.on_mouse_event<MouseMoveEvent>([](const MouseMoveEvent&, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture) state_of(window).dropping.reset();
  });
  frame.on_mouse_event<MouseDownEvent>([](const MouseDownEvent&, DispatchPhase phase, Window& window) {
    if (phase == DispatchPhase::capture) state_of(window).dropping.reset();
  });
}

}  // namespace

bool has_active_drag(Window& window) { return state_of(window).active.has_value(); }

namespace drag_detail {

Interactivity::Registration source(std::type_index type, std::shared_ptr<const void> value,
                                   std::function<Preview(const std::shared_ptr<const void>&)> preview) {
  return [type, value = std::move(value), preview = std::move(preview)](InputFrame& frame, const Hitbox& hitbox,
                                                                        const InteractionKey& key) {
    frame.on_mouse_event<MouseDownEvent>(
        [type, value, preview, hitbox, key](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || e.button != MouseButton::left || !hitbox.is_hovered(window)) return;
          const Point grab{e.position.x - hitbox.bounds().origin.x, e.position.y - hitbox.bounds().origin.y};
          Drag drag{type, value, preview ? preview(value) : Preview{}, grab, &window};
          state_of(window).pending = Pending{std::move(drag), e.position, key};
        });
    frame.on_mouse_event<MouseMoveEvent>([key](const MouseMoveEvent& e, DispatchPhase phase, Window& window) {
      if (phase != DispatchPhase::capture) return;
      DragState& s = state_of(window);
      if (s.active && s.active->window == &window && s.active->preview) window.refresh();  // it follows the pointer
      if (!s.pending || s.pending->source != key || s.pending->drag.window != &window) return;
      if (e.pressed_button != MouseButton::left) {
        s.pending.reset();
        return;
      }
      if (std::hypot(e.position.x - s.pending->start.x, e.position.y - s.pending->start.y) < kThreshold) return;
      s.active = std::move(s.pending->drag);
      s.pending.reset();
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
          const DragState& s = state_of(window);
          if (active_here(s, window, type)) listener(e.position, hitbox.bounds(), s.active->value.get(), window);
        });
  };
}

Interactivity::Registration drop_listener(std::type_index type, DropListener listener) {
  return [type, listener = std::move(listener)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) {
    listen_for_release(frame);
    frame.on_mouse_event<MouseUpEvent>(
        [type, listener, hitbox](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble || e.button != MouseButton::left || !hitbox.is_hovered(window)) return;
          DragState& s = state_of(window);
          if (!s.dropping || s.dropping->type != type || s.dropping->window != &window) return;
          // The topmost target takes it; the ones beneath hear nothing.
          const Drag drag = std::move(*s.dropping);
          s.dropping.reset();
          listener(drag.value.get(), window);
        });
  };
}

bool dragging(Window& window, std::type_index type) { return active_here(state_of(window), window, type); }

}  // namespace drag_detail

std::optional<AnyElement> drag_preview(Window& window) {
  const DragState& s = state_of(window);
  const auto mouse = window.input().mouse_position();
  if (!s.active || s.active->window != &window || !s.active->preview || !mouse) return std::nullopt;
  return AnyElement(
      anchored().position({mouse->x - s.active->grab.x, mouse->y - s.active->grab.y}).child(s.active->preview()));
}

namespace {

ExternalPaths paths_of(const QMimeData* mime) {
  ExternalPaths paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (auto path = path_from_file_url(url.toEncoded().toStdString())) paths.paths.push_back(path->string());
  }
  return paths;
}

Point point_of(const QPointF& p) { return {static_cast<float>(p.x()), static_cast<float>(p.y())}; }

}  // namespace

namespace {

// Starts an `ExternalPaths` drag of the event's local files at its place; refuses it without any.
bool begin_external(Window& window, QDropEvent& event) {
  ExternalPaths paths = paths_of(event.mimeData());
  if (paths.paths.empty()) {
    event.ignore();
    return false;
  }
  DragState& s = state_of(window);
  s.pending.reset();
  s.active = Drag{typeid(ExternalPaths), std::make_shared<const ExternalPaths>(std::move(paths)), {}, {}, &window};
  window.refresh();
  (void)window.dispatch(MouseMoveEvent{point_of(event.position()), MouseButton::left, {}});
  return true;
}

}  // namespace

bool dispatch_external_drag(Window& window, QEvent& event) {
  DragState& s = state_of(window);
  switch (event.type()) {
    case QEvent::DragEnter: {
      auto& enter = static_cast<QDragEnterEvent&>(event);
      if (begin_external(window, enter)) enter.acceptProposedAction();
      return true;
    }
    case QEvent::DragMove: {
      auto& move = static_cast<QDragMoveEvent&>(event);
      if (!drag_detail::dragging(window, typeid(ExternalPaths))) {
        move.ignore();
        return true;
      }
      move.acceptProposedAction();
      (void)window.dispatch(MouseMoveEvent{point_of(move.position()), MouseButton::left, {}});
      return true;
    }
    case QEvent::Drop: {
      auto& drop = static_cast<QDropEvent&>(event);
      // A drop without an enter (a synthetic one) brings its paths with it.
      if (!drag_detail::dragging(window, typeid(ExternalPaths)) && !begin_external(window, drop)) return true;
      drop.acceptProposedAction();
      (void)window.dispatch(MouseUpEvent{point_of(drop.position()), MouseButton::left, 1, {}});
      // What no target took is dropped.
      s.dropping.reset();
      s.active.reset();
      return true;
    }
    case QEvent::DragLeave:
      if (s.active && s.active->window == &window) s.active.reset();
      window.refresh();
      (void)window.dispatch(MouseExitEvent{});
      return true;
    default: return false;
  }
}

}  // namespace corvelin::ui
