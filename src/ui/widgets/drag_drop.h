#pragma once
// Dragging items between elements, and files dropped from other programs. A drag starts once the
// pointer, held down on an element with `on_drag`, has moved 2 px; it carries a value of its own type
// and may show a preview that follows the pointer. While it lasts, every element with `on_drag_move<T>`
// for its type hears each move (the listener checks bounds), elements with `drag_over<T>` take their
// style while it is over them, and on release the topmost element under the pointer with `on_drop<T>`
// gets the value. Files dragged in from outside are an `ExternalPaths` drag through the same listeners
// (ui/window/drag_state.h).
//
//   div().id("row").with_input(on_drag(LibraryDrag{item}, [](const LibraryDrag& d) { return preview(d); }))
//   div().id("timeline").with_input(on_drop<LibraryDrag>([](const LibraryDrag& d, Window& w) { ... }))

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

#include "ui/elements/interactivity.h"
#include "ui/elements/styled_element.h"
#include "ui/style/style.h"
#include "ui/window/drag_state.h"

namespace corvelin::ui {

class Window;

template <class T>
struct DragMoveEvent {
  Point position;
  Bounds bounds;  // of the listening element
  const T& value;
};

// Whether a drag is in progress in any window of the application.
bool has_active_drag(Window& window);

namespace drag_detail {

using Preview = std::function<AnyElement()>;
using MoveListener = std::function<void(Point position, const Bounds& bounds, const void* value, Window& window)>;
using DropListener = std::function<void(const void* value, Window& window)>;

Interactivity::Registration source(std::type_index type, std::shared_ptr<const void> value,
                                   std::function<Preview(const std::shared_ptr<const void>&)> preview);
Interactivity::Registration move_listener(std::type_index type, MoveListener listener);
Interactivity::Registration drop_listener(std::type_index type, DropListener listener);
bool dragging(Window& window, std::type_index type);

}  // namespace drag_detail

// A drag of `value` from the element; `preview(value)` builds what follows the pointer.
template <class T>
auto on_drag(T value, std::function<AnyElement(const T&)> preview = {}) {
  return [value = std::make_shared<const T>(std::move(value)), preview = std::move(preview)](Interactivity& it) {
    std::function<drag_detail::Preview(const std::shared_ptr<const void>&)> make;
    if (preview) {
      make = [preview](const std::shared_ptr<const void>& held) -> drag_detail::Preview {
        return [preview, held] { return preview(*static_cast<const T*>(held.get())); };
      };
    }
    it.add(drag_detail::source(typeid(T), value, std::move(make)));
  };
}

template <class T>
auto on_drag_move(std::function<void(const DragMoveEvent<T>& event, Window& window)> listener) {
  return [listener = std::move(listener)](Interactivity& it) {
    it.add(drag_detail::move_listener(
        typeid(T), [listener](Point position, const Bounds& bounds, const void* value, Window& window) {
          listener(DragMoveEvent<T>{position, bounds, *static_cast<const T*>(value)}, window);
        }));
  };
}

template <class T>
auto on_drop(std::function<void(const T& value, Window& window)> listener) {
  return [listener = std::move(listener)](Interactivity& it) {
    it.add(drag_detail::drop_listener(
        typeid(T), [listener](const void* value, Window& window) { listener(*static_cast<const T*>(value), window); }));
  };
}

// The style while a drag of T is over the element.
template <class T, class E>
E&& drag_over(E&& element, StyleRefinement style) {
  return std::forward<E>(element).hover_style_when(
      [](Window& window) { return drag_detail::dragging(window, typeid(T)); }, std::move(style));
}

// What follows the pointer while a drag with a preview is in progress in the window, if any: the frame
// draws it over everything.
std::optional<AnyElement> drag_preview(Window& window);

}  // namespace corvelin::ui
