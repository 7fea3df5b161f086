#pragma once
// The one drag in progress in the whole application. The drag-and-drop words start and end it
// (ui/widgets/drag_drop.h, which views include, `ExternalPaths` with it); the window's host starts one
// for files dragged in from other programs and takes it through their moves and drop. Apart from
// `ExternalPaths`, this is for the toolkit only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "ui/element_tree/element.h"
#include "ui/element_tree/interaction_key.h"
#include "ui/style/geometry.h"

class QEvent;

namespace corvelin::ui {

class Window;

// Local files dragged in from another program, in the order given. Names are the file system's bytes,
// whatever their encoding.
struct ExternalPaths {
  std::vector<std::string> paths;

  friend bool operator==(const ExternalPaths&, const ExternalPaths&) = default;
};

struct Drag {
  std::type_index type;
  std::shared_ptr<const void> value;
  std::function<AnyElement()> preview;  // what follows the pointer; none for no preview
  Point grab;                           // where the pointer holds the source, from its top left
  const Window* window = nullptr;
};

// Held down on a source, not yet moved far enough to drag.
struct PendingDrag {
  Drag drag;
  Point start;
  InteractionKey source;
};

struct DragState {
  std::optional<PendingDrag> pending;
  std::optional<Drag> active;
  std::optional<Drag> dropping;  // released, until a target takes it

  // A drag of the type is in progress in the window.
  bool active_here(const Window& window, std::type_index type) const {
    return active && active->window == &window && active->type == type;
  }
};

// The application's, for one of its windows.
DragState& drag_state(Window& window);

// Qt's drag events of files from other programs, as an `ExternalPaths` drag in the window: entering
// starts it, moves and the drop go to the listeners, leaving ends it. Other URLs are ignored; a drag
// without local files is refused. Says whether the event was one of these.
bool dispatch_external_drag(Window& window, QEvent& event);

}  // namespace corvelin::ui
