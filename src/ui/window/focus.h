#pragma once
// Keyboard focus. A view keeps a `FocusHandle` for each place that can hold the keyboard and gives it to
// the element standing for that place (`track_focus`); the window focuses one handle at a time. The
// focus path, along which keys and actions travel, is the focused element's chain of ancestors in the
// last frame drawn; when the focused handle's element is not in that frame, it is the root alone.
// Copies of a handle name the same focus target; once the last copy is gone, nothing it held stays
// focused.

#include <cstdint>
#include <memory>

namespace corvelin::ui {

class Window;

using FocusId = std::uint64_t;

class FocusHandle {
 public:
  // A new focus target, distinct from every other in the process.
  FocusHandle();

  FocusId id() const { return *id_; }

  // The window's keyboard is on this handle.
  bool is_focused(const Window& window) const;
  // The window's keyboard is on this handle or on an element inside this handle's element.
  bool contains_focused(const Window& window) const;
  void focus(Window& window) const;

  friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id() == b.id(); }

 private:
  friend class WindowInput;

  std::shared_ptr<const FocusId> id_;
};

}  // namespace corvelin::ui
