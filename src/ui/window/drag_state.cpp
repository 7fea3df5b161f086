/*
 * Turns Qt's drag events into a drag in the application's state plus ordinary mouse events.
 * Entering stores the local files as the active drag; moves and the drop then reach the window as
 * left-button mouse events. The state is one global shared by the application's windows, so
 * moving, dropping and leaving check that the active drag belongs to this window.
 */
#include "ui/window/drag_state.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "ui/platform/file_url.h"
#include "ui/window/window.h"

namespace corvelin::ui {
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

// Starts an `ExternalPaths` drag of the event's local files at its place; refuses it without any.
bool begin_external(Window& window, QDropEvent& event) {
  ExternalPaths paths = paths_of(event.mimeData());
  if (paths.paths.empty()) {
    event.ignore();
    return false;
  }
  DragState& s = drag_state(window);
  // The drag replaces a press still waiting to become one, and is in place before the move below
  // goes out, so that listeners run with it active.
  s.pending.reset();
  s.active = Drag{typeid(ExternalPaths), std::make_shared<const ExternalPaths>(std::move(paths)), {}, {}, &window};
  window.refresh();
  (void)window.dispatch(MouseMoveEvent{point_of(event.position()), MouseButton::left, {}});
  return true;
}

}  // namespace

DragState& drag_state(Window& window) { return window.app().global<DragState>(); }

bool dispatch_external_drag(Window& window, QEvent& event) {
  DragState& s = drag_state(window);
  switch (event.type()) {
    case QEvent::DragEnter: {
      auto& enter = static_cast<QDragEnterEvent&>(event);
      if (begin_external(window, enter)) enter.acceptProposedAction();
      return true;
    }
    case QEvent::DragMove: {
      auto& move = static_cast<QDragMoveEvent&>(event);
      if (!s.active_here(window, typeid(ExternalPaths))) {
        // Still true: the result tells the kind of event, not whether the drag was accepted.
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
      if (!s.active_here(window, typeid(ExternalPaths)) && !begin_external(window, drop)) return true;
      drop.acceptProposedAction();
      (void)window.dispatch(MouseUpEvent{point_of(drop.position()), MouseButton::left, 1, {}});
      // What no target took is dropped.
      s.dropping.reset();
      // Cleared only after the mouse-up, whose listeners may need the drag.
      s.active.reset();
      return true;
    }
    case QEvent::DragLeave:
      // A drag active in another window stays. Here the reset comes before the exit event, so its
      // listeners find this window's drag already gone.
      if (s.active && s.active->window == &window) s.active.reset();
      window.refresh();
      (void)window.dispatch(MouseExitEvent{});
      return true;
    default: return false;
  }
}

}  // namespace corvelin::ui
