#pragma once
// What an element does with input: its listeners, key context, focus target, cursor and whether it
// occludes what lies beneath, and how the three walks of a frame put them into the window's records.
// An element gets a hitbox when it has mouse listeners, a cursor, occludes, or looks different while
// hovered or pressed; its listeners act over that hitbox, in the bubble phase, while the pointer is
// over it (mouse-down-outside acts in the capture phase, when the press is outside it).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "ui/element_tree/element_id.h"
#include "ui/element_tree/element_memory.h"
#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/layout/layout_tree.h"
#include "ui/window/focus.h"
#include "ui/window/hitbox.h"
#include "ui/window/input_frame.h"

namespace corvelin::ui {

class Element;
class ElementContext;
class PaintContext;
class PrepaintContext;
class Window;
struct StateStyles;
struct Style;

class Interactivity : public ElementMemory {
 public:
  template <class E>
  using Listener = std::function<void(const E& event, Window& window)>;
  // Registers a mouse listener over the element's hitbox when the element paints.
  using Registration = std::function<void(InputFrame& frame, const Hitbox& hitbox, const InteractionKey& key)>;

  void on_mouse_down(MouseButton button, Listener<MouseDownEvent> listener);
  void on_mouse_up(MouseButton button, Listener<MouseUpEvent> listener);
  void on_mouse_move(Listener<MouseMoveEvent> listener);
  void on_scroll_wheel(Listener<ScrollWheelEvent> listener);
  void on_pinch(Listener<PinchEvent> listener);
  // A left press and release over the element.
  void on_click(Listener<ClickEvent> listener);
  // The pointer came over the element (true) or left it (false).
  void on_hover(std::function<void(bool hovered, Window& window)> listener);
  void on_mouse_down_outside(Listener<MouseDownEvent> listener);
  void on_key_down(DispatchPhase phase, KeyListener<KeyDownEvent> listener);
  void on_key_up(DispatchPhase phase, KeyListener<KeyUpEvent> listener);
  void on_action(std::type_index type, DispatchPhase phase, ActionListener listener);
  // One listener for each of `types`, in their order.
  void on_actions(std::span<const std::type_index> types, DispatchPhase phase, ActionListener listener);
  // Mouse listeners of a toolkit piece (scrolling, drags, drops), registered over the hitbox.
  void add(Registration registration) { mouse_.push_back(std::move(registration)); }

  std::string key_context;
  std::optional<FocusHandle> focus;
  std::optional<CursorStyle> cursor;
  bool occludes = false;

 private:
  friend class InputLayoutScope;
  friend class InputPrepaintScope;
  friend class InputPaintScope;

  bool in_dispatch_tree() const;

  std::vector<Registration> mouse_;
  std::vector<DispatchNode::Key<KeyDownEvent>> key_down_;
  std::vector<DispatchNode::Key<KeyUpEvent>> key_up_;
  std::vector<DispatchNode::ActionEntry> actions_;

  // Decided while the frame is laid out and prepainted.
  bool wants_hitbox_ = false;
  bool hover_styled_ = false;
  bool active_styled_ = false;
  InteractionKey key_;
  Hitbox hitbox_;
};

// The states an element is in while it is laid out.
struct StateFlags {
  bool keyboard_focused = false;  // it tracks the focused target and the last input was a key
  bool hovered = false;
  bool active = false;
};

// Applies the styles of the states the element is in over its base style, in the order keyboard focus,
// group hover (each group by the hover of its nearest enclosing element), hover, active: a later one
// replaces what an earlier one set.
void apply_state_styles(Style& style, const StateStyles& states, const StateFlags& flags,
                        const std::function<bool(std::string_view group)>& group_hovered);

// The element is being laid out: it takes its key for the frame and its styles for the states it is in.
// An element of a hover group is that group's for its descendants until the scope ends.
class InputLayoutScope {
 public:
  InputLayoutScope(ElementContext& cx, const std::optional<ElementId>& id, const std::string& group,
                   const StateStyles* states, std::unique_ptr<Interactivity>& interactivity, Style& style);
  ~InputLayoutScope();
  InputLayoutScope(const InputLayoutScope&) = delete;
  InputLayoutScope& operator=(const InputLayoutScope&) = delete;

 private:
  InputFrame* group_frame_ = nullptr;
};

// The element is being prepainted: its hitbox goes in, and its overflow clip cuts those of what it holds
// until the scope ends.
class InputPrepaintScope {
 public:
  InputPrepaintScope(PrepaintContext& cx, NodeId node, const Style& style, Interactivity* interactivity);
  ~InputPrepaintScope();
  InputPrepaintScope(const InputPrepaintScope&) = delete;
  InputPrepaintScope& operator=(const InputPrepaintScope&) = delete;

 private:
  InputFrame* mask_frame_ = nullptr;
};

// The element is being painted: its listeners and cursor go in (before those of what it holds, so that
// it captures first and bubbles last), and it is an element of the key dispatch tree until the scope
// ends. Its listeners move into the window's records.
class InputPaintScope {
 public:
  InputPaintScope(PaintContext& cx, NodeId node, const Element& element, Interactivity* interactivity);
  ~InputPaintScope();
  InputPaintScope(const InputPaintScope&) = delete;
  InputPaintScope& operator=(const InputPaintScope&) = delete;

 private:
  InputFrame* node_frame_ = nullptr;
};

}  // namespace corvelin::ui
