#pragma once
// A window's input: the records of the frame on screen and of the one being drawn, where the pointer is
// and what is under it, what is held down, which focus target has the keyboard, and the dispatch of
// events over them. The window owns one and hands its events in through `Window::dispatch`; elements
// read it while a frame is drawn, listeners while input is dispatched.
//
// Hover and press states reach the styles of the next frame: an element is laid out in the state the
// last frame's hitboxes put it in. A pointer move that changes no hover, press or focus state an
// element is styled by asks for no frame; after each frame the pointer is tested again against the new
// hitboxes, and a frame drawn with stale hover states asks for another.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/input/cursor_style.h"
#include "ui/input/platform_input.h"
#include "ui/window/focus.h"
#include "ui/window/hitbox.h"
#include "ui/window/input_frame.h"

namespace corvelin::ui {

class Action;
class Element;
class Window;

class WindowInput {
 public:
  explicit WindowInput(Window& window);
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  Window& window() const { return window_; }

  // Drawing a frame: `begin_frame` before the root view renders, `set_root` once it has, `end_prepaint`
  // between prepaint and paint, `end_frame` when it has painted.
  void begin_frame();
  void set_root(const Element* root);
  void end_prepaint();
  void end_frame();
  // The frame being drawn; none between frames.
  InputFrame* frame() { return drawing_ ? next_.get() : nullptr; }
  // The records of the frame on screen (an empty one before the first frame).
  const InputFrame& shown() const { return *rendered_; }

  // What an element is styled by in the frame being drawn.
  bool hovered(const InteractionKey& key) const;
  bool active(const InteractionKey& key) const;
  // The focus target has the keyboard and the last input came from the keyboard.
  bool focus_shown(FocusId focus) const;

  // Dispatching. The window refuses events while it draws or dispatches; these run one.
  bool dispatching() const { return dispatching_; }
  void dispatch(const PlatformInput& input);
  // Runs the action along the focus path and then the application's handlers; asked for from a
  // listener, it runs once the event being dispatched has gone through. Says whether one handled it.
  bool dispatch_action(const Action& action);
  void stop_propagation() { propagate_ = false; }
  void propagate() { propagate_ = true; }

  // Under the pointer and not occluded: in the frame being drawn (after its prepaint), or in the frame
  // on screen while input is dispatched.
  bool is_hovered(const Hitbox& hitbox) const;
  // The element's own hitbox is under the pointer, in the frame on screen.
  bool hovered_element(const InteractionKey& key) const;
  // The same before the pointer event being dispatched moved the pointer.
  bool was_hovered(const Hitbox& hitbox) const;
  // A left press on an element with a pressed style: it is active until the button goes up.
  void press(const InteractionKey& key);
  // A left press on an element that takes clicks; the release on the same element clicks it.
  void begin_click(const InteractionKey& key, const MouseDownEvent& down);
  const MouseDownEvent* pending_click(const InteractionKey& key) const;

  // Moving the focus tells the focus listeners of the frame on screen: the target losing it, then the
  // one gaining it.
  void focus(const FocusHandle& handle);
  void blur();
  std::optional<FocusId> focused() const;
  // The text input handler of the focused target in the frame on screen, if any.
  std::shared_ptr<TextInputHandler> focused_text_input() const;
  // The focused element is the handle's element or inside it, in the frame on screen.
  bool contains_focused(FocusId focus) const;

  CursorStyle cursor() const;
  std::optional<Point> mouse_position() const { return mouse_; }

 private:
  // What the styles of a frame depend on; a frame drawn with other values is stale.
  struct Styling {
    std::vector<InteractionKey> hovered;
    std::vector<InteractionKey> active;
    std::optional<FocusId> focused;
    bool focus_visible = false;

    friend bool operator==(const Styling&, const Styling&) = default;
  };

  Styling styling() const;
  // Asks for a frame when the states elements are styled by changed since the last one.
  void refresh_if_stale();
  // Tests the pointer against the frame on screen.
  void hit_rendered();
  void run_deferred_actions();
  void focus_moved(std::optional<FocusId> before);

  void dispatch_event(const MouseMoveEvent& event);
  void dispatch_event(const MouseDownEvent& event);
  void dispatch_event(const MouseUpEvent& event);
  void dispatch_event(const MouseExitEvent& event);
  void dispatch_event(const ScrollWheelEvent& event);
  void dispatch_event(const PinchEvent& event);
  void dispatch_event(const KeyDownEvent& event);
  void dispatch_event(const KeyUpEvent& event);
  template <class E>
  void dispatch_pointer(const E& event);
  template <class E>
  void run_mouse_listeners(const E& event);
  template <class E>
  bool run_key_listeners(const std::vector<InputFrame::NodeIndex>& path, DispatchPhase phase, const E& event);
  bool run_action(const std::vector<InputFrame::NodeIndex>& path, const Action& action);

  Window& window_;
  std::unique_ptr<InputFrame> rendered_;
  std::unique_ptr<InputFrame> next_;
  std::uint64_t frames_ = 0;
  bool drawing_ = false;
  bool dispatching_ = false;
  bool propagate_ = true;

  std::optional<Point> mouse_;
  std::vector<std::uint32_t> hit_;         // in the frame on screen, topmost first
  std::vector<std::uint32_t> hit_before_;  // before the event being dispatched
  std::vector<std::uint32_t> next_hit_;    // in the frame being drawn
  std::vector<InteractionKey> hovered_;    // of hitboxes in `hit_` whose elements are styled by hover
  std::vector<InteractionKey> active_;
  std::vector<std::pair<InteractionKey, MouseDownEvent>> clicks_;
  std::weak_ptr<const FocusId> focused_;
  bool focus_visible_ = false;
  Styling drawn_;  // what the frame on screen was styled by
  std::vector<std::unique_ptr<Action>> deferred_actions_;
};

}  // namespace corvelin::ui
