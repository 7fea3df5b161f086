#pragma once
// What one frame leaves for the input that arrives until the next: its hitboxes, the mouse listeners
// its elements and canvases registered (in paint order), the key dispatch tree (elements with key
// contexts, focus targets and key or action listeners, with their listeners), the cursors asked for
// over hitboxes, and the text input handlers of focus targets. A window keeps the frame on screen and
// the one being drawn; listeners registered while a frame is drawn live until the next frame replaces
// it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

#include "ui/input/action.h"
#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/style/geometry.h"
#include "ui/window/focus.h"
#include "ui/window/hitbox.h"

class QInputMethodEvent;
class QVariant;

namespace corvelin::ui {

class Element;
class Window;

// Mouse listeners run twice per event: in the capture phase in paint order (outer elements and what is
// painted first, first), then in the bubble phase in reverse (the topmost element first).
enum class DispatchPhase { capture, bubble };

template <class E>
using MouseListener = std::function<void(const E& event, DispatchPhase phase, Window& window)>;
template <class E>
using KeyListener = std::function<void(const E& event, Window& window)>;
using ActionListener = std::function<void(const Action& action, Window& window)>;

// Where the text a keystroke types goes while its focus target has the keyboard.
class TextInputHandler {
 public:
  virtual ~TextInputHandler() = default;
  virtual void insert_text(std::string_view text, Window& window) = 0;
  // Input methods, in Qt's own terms (the query is a `Qt::InputMethodQuery`). A handler that takes none
  // keeps these.
  virtual bool input_method_event(const QInputMethodEvent& event, Window& window) {
    (void)event, (void)window;
    return false;
  }
  // False for a query it does not answer.
  virtual bool input_method_query(int query, QVariant& answer) const {
    (void)query, (void)answer;
    return false;
  }
};

// Called when the focus target gains the keyboard (true) or loses it (false).
using FocusListener = std::function<void(bool focused, Window& window)>;

// One element of the key dispatch tree.
struct DispatchNode {
  template <class E>
  struct Key {
    DispatchPhase phase;
    KeyListener<E> listener;
  };
  // An action type the node hears. Types registered as a set share the listener of the set's first
  // entry: the others keep none and name that entry.
  struct ActionEntry {
    static constexpr std::uint32_t kOwn = UINT32_MAX;
    std::type_index type;
    DispatchPhase phase;
    ActionListener listener;
    std::uint32_t shares = kOwn;
  };

  std::uint32_t parent = 0;
  std::string context;  // empty: declares none
  std::optional<FocusId> focus;
  std::vector<Key<KeyDownEvent>> key_down;
  std::vector<Key<KeyUpEvent>> key_up;
  std::vector<ActionEntry> actions;

  const ActionListener& listener(const ActionEntry& entry) const {
    return entry.shares == ActionEntry::kOwn ? entry.listener : actions[entry.shares].listener;
  }
};

class InputFrame {
 public:
  using NodeIndex = std::uint32_t;
  static constexpr NodeIndex kWindowNode = 0;

  // Starts the records of a new frame, numbered `serial`.
  void begin(std::uint64_t serial);
  std::uint64_t serial() const { return serial_; }
  // The root element: when the focus target's element is not in the frame, the focus path is its own.
  void set_root(const Element* root) { root_ = root; }

  // While the tree is laid out: groups whose hover descendants' styles follow.
  void push_group(std::string_view name, bool hovered) { groups_.emplace_back(name, hovered); }
  void pop_group() { groups_.pop_back(); }
  // Whether the nearest enclosing element of the group is hovered.
  bool group_hovered(std::string_view name) const;

  // While the frame prepaints: clips of ancestors cut the hitboxes inside them.
  void push_mask(const Bounds& clip);
  void pop_mask();
  Hitbox insert_hitbox(const Bounds& bounds, bool occludes, std::optional<InteractionKey> key = std::nullopt,
                       bool hover_styled = false);
  std::span<const HitboxRecord> hitboxes() const { return hitboxes_; }

  // While it paints.
  template <class E>
  void on_mouse_event(MouseListener<E> listener) {
    std::get<std::vector<MouseListener<E>>>(mouse_).push_back(std::move(listener));
  }
  template <class E>
  std::vector<MouseListener<E>>& mouse_listeners() {
    return std::get<std::vector<MouseListener<E>>>(mouse_);
  }
  // An element of the key dispatch tree begins; it ends with `pop_node`.
  DispatchNode& push_node(const Element& element);
  void pop_node();
  void set_cursor(CursorStyle style, const Hitbox& hitbox);
  void handle_text_input(FocusId focus, std::shared_ptr<TextInputHandler> handler);
  void on_focus_change(FocusId focus, FocusListener listener);

  // Reading the frame while input is dispatched.
  const DispatchNode& node(NodeIndex index) const { return nodes_[index]; }
  // From the root to the element that tracks the focus target, or the root alone when none does.
  std::vector<NodeIndex> focus_path(std::optional<FocusId> focused) const;
  // The cursor of the topmost hovered hitbox that asked for one.
  CursorStyle cursor(std::span<const std::uint32_t> hit) const;
  std::shared_ptr<TextInputHandler> text_input_handler(FocusId focus) const;
  // The focus listeners of the target, in the order they were added.
  std::vector<FocusListener> focus_listeners(FocusId focus) const;

 private:
  struct CursorRequest {
    std::uint32_t hitbox;
    CursorStyle style;
  };

  std::uint64_t serial_ = 0;
  const Element* root_ = nullptr;
  std::vector<std::pair<std::string_view, bool>> groups_;
  std::vector<Bounds> masks_;
  std::vector<HitboxRecord> hitboxes_;
  std::tuple<std::vector<MouseListener<MouseMoveEvent>>, std::vector<MouseListener<MouseDownEvent>>,
             std::vector<MouseListener<MouseUpEvent>>, std::vector<MouseListener<MouseExitEvent>>,
             std::vector<MouseListener<ScrollWheelEvent>>, std::vector<MouseListener<PinchEvent>>>
      mouse_;
  std::vector<DispatchNode> nodes_;
  std::vector<NodeIndex> open_;  // the nodes being painted, innermost last
  std::optional<NodeIndex> root_node_;
  std::vector<CursorRequest> cursors_;
  std::vector<std::pair<FocusId, std::shared_ptr<TextInputHandler>>> text_inputs_;
  std::vector<std::pair<FocusId, FocusListener>> focus_listeners_;
};

}  // namespace corvelin::ui
