/*
 * Keeps two input records per window, one for the frame on screen and one being filled, and
 * answers hover, press, click and focus questions from them. A frame runs through begin_frame,
 * set_root, end_prepaint and end_frame, which swaps the records and tests the pointer against the
 * new hitboxes. Between frames, events and actions run over the shown record, and actions sent by
 * listeners wait in a queue. Both paths end by comparing the current style states with those the
 * last frame started from, and ask the window for a redraw when they differ.
 */
#include "ui/window/window_input.h"

#include <algorithm>
#include <utility>

#include "ui/input/action.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

template <class T>
bool has(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

WindowInput::WindowInput(Window& window)
    : window_(window), rendered_(std::make_unique<InputFrame>()), next_(std::make_unique<InputFrame>()) {
  // The empty record takes number 1 and the first drawn frame number 2, so the two records never
  // share a number and a hitbox can be matched to its frame.
  rendered_->begin(++frames_);
}

WindowInput::~WindowInput() = default;

void WindowInput::begin_frame() {
  drawing_ = true;
  next_->begin(++frames_);
  next_hit_.clear();
  // Taken before the root view renders, so a state that changes during drawing differs from this
  // copy and end_frame asks for another frame.
  drawn_ = styling();
}

void WindowInput::set_root(const Element* root) { next_->set_root(root); }

void WindowInput::end_prepaint() {
  if (mouse_) {
    hit_test(next_->hitboxes(), *mouse_, next_hit_);
  } else {
    next_hit_.clear();
  }
}

void WindowInput::end_frame() {
  std::swap(rendered_, next_);
  // Must be cleared before refresh_if_stale, which does nothing while a frame is being drawn.
  drawing_ = false;
  next_hit_.clear();
  hit_rendered();
  refresh_if_stale();
}

bool WindowInput::hovered(const InteractionKey& key) const { return has(hovered_, key); }

bool WindowInput::active(const InteractionKey& key) const { return has(active_, key); }

bool WindowInput::focus_shown(FocusId focus) const { return focus_visible_ && focused() == focus; }

bool WindowInput::is_hovered(const Hitbox& hitbox) const {
  // A hitbox index means something only within its own frame, so the frame number picks the hit
  // list; a hitbox kept from an older frame counts as not hovered.
  if (drawing_ && hitbox.frame() == next_->serial()) return has(next_hit_, hitbox.index());
  return hitbox.frame() == rendered_->serial() && has(hit_, hitbox.index());
}

bool WindowInput::hovered_element(const InteractionKey& key) const {
  const auto hitboxes = rendered_->hitboxes();
  return std::any_of(hit_.begin(), hit_.end(), [&](std::uint32_t index) { return hitboxes[index].key == key; });
}

bool WindowInput::was_hovered(const Hitbox& hitbox) const {
  return hitbox.frame() == rendered_->serial() && has(hit_before_, hitbox.index());
}

void WindowInput::press(const InteractionKey& key) {
  if (!has(active_, key)) active_.push_back(key);
}

void WindowInput::begin_click(const InteractionKey& key, const MouseDownEvent& down) {
  // One entry per key: a second press on the same element replaces the stored event.
  for (auto& [pressed, event] : clicks_) {
    if (pressed == key) {
      event = down;
      return;
    }
  }
  clicks_.emplace_back(key, down);
}

const MouseDownEvent* WindowInput::pending_click(const InteractionKey& key) const {
  for (const auto& [pressed, event] : clicks_) {
    if (pressed == key) return &event;
  }
  return nullptr;
}

void WindowInput::focus(const FocusHandle& handle) {
  const std::optional<FocusId> before = focused();
  focused_ = handle.id_;
  focus_moved(before);
  refresh_if_stale();
}

void WindowInput::blur() {
  const std::optional<FocusId> before = focused();
  focused_.reset();
  focus_moved(before);
  refresh_if_stale();
}

void WindowInput::focus_moved(std::optional<FocusId> before) {
  const std::optional<FocusId> now = focused();
  if (before == now) return;
  // Listeners may move the focus again; each call tells its own change.
  if (before) {
    for (const FocusListener& listener : rendered_->focus_listeners(*before)) listener(false, window_);
  }
  if (now) {
    for (const FocusListener& listener : rendered_->focus_listeners(*now)) listener(true, window_);
  }
}

std::shared_ptr<TextInputHandler> WindowInput::focused_text_input() const {
  const std::optional<FocusId> focus = focused();
  return focus ? rendered_->text_input_handler(*focus) : nullptr;
}

std::optional<FocusId> WindowInput::focused() const {
  // The window holds the focus id weakly, so once its last owner is gone nothing is focused,
  // without a call to blur.
  if (const auto id = focused_.lock()) return *id;
  return std::nullopt;
}

bool WindowInput::contains_focused(FocusId focus) const {
  const std::optional<FocusId> target = focused();
  if (!target) return false;
  for (const InputFrame::NodeIndex node : rendered_->focus_path(target)) {
    if (rendered_->node(node).focus == focus) return true;
  }
  return false;
}

CursorStyle WindowInput::cursor() const { return rendered_->cursor(hit_); }

WindowInput::Styling WindowInput::styling() const { return {hovered_, active_, focused(), focus_visible_}; }

void WindowInput::refresh_if_stale() {
  if (!drawing_ && styling() != drawn_) window_.refresh();
}

void WindowInput::hit_rendered() {
  if (mouse_) {
    hit_test(rendered_->hitboxes(), *mouse_, hit_);
  } else {
    hit_.clear();
  }
  // Rebuilt in the order of the hit list; the staleness check compares these vectors element by
  // element, so order counts too.
  hovered_.clear();
  const auto hitboxes = rendered_->hitboxes();
  for (const std::uint32_t index : hit_) {
    if (hitboxes[index].hover_styled && hitboxes[index].key) hovered_.push_back(*hitboxes[index].key);
  }
}

void WindowInput::dispatch(const PlatformInput& input) {
  dispatching_ = true;
  hit_before_ = hit_;
  std::visit([this](const auto& event) { dispatch_event(event); }, input);
  run_deferred_actions();
  dispatching_ = false;
  refresh_if_stale();
}

bool WindowInput::dispatch_action(const Action& action) {
  // False here means queued, not unhandled. The clone lets the action outlive the caller's
  // reference.
  if (dispatching_) {
    deferred_actions_.push_back(action.boxed_clone());
    return false;
  }
  dispatching_ = true;
  const bool handled = run_action(rendered_->focus_path(focused()), action);
  run_deferred_actions();
  dispatching_ = false;
  refresh_if_stale();
  return handled;
}

void WindowInput::run_deferred_actions() {
  // An action may send another: each runs once the one before has gone through.
  while (!deferred_actions_.empty()) {
    // Taken out of the queue before it runs, since a listener may append to the vector and
    // reallocate it. The focus path is looked up anew each time because the previous action may
    // have moved the focus.
    const std::unique_ptr<Action> action = std::move(deferred_actions_.front());
    deferred_actions_.erase(deferred_actions_.begin());
    (void)run_action(rendered_->focus_path(focused()), *action);
  }
}

}  // namespace corvelin::ui
