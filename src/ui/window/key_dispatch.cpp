// The way of a keystroke through a window, and of the actions its bindings send.

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/core/app.h"
#include "ui/core/handler_list.h"
#include "ui/input/keymap.h"
#include "ui/window/app_actions.h"
#include "ui/window/interceptor.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::ui {
namespace {

struct AppAction {
  std::type_index type;
  AppActionHandler handler;
};

struct AppActions : HandlerList<AppAction> {};
struct Interceptors : HandlerList<KeystrokeInterceptor> {};

template <class E>
const std::vector<DispatchNode::Key<E>>& key_listeners(const DispatchNode& node) {
  if constexpr (std::is_same_v<E, KeyDownEvent>) {
    return node.key_down;
  } else {
    return node.key_up;
  }
}

}  // namespace

Subscription on_app_action(App& app, std::type_index type, AppActionHandler handler) {
  return app.global<AppActions>().add({type, std::move(handler)});
}

Subscription intercept_keystrokes(App& app, KeystrokeInterceptor interceptor) {
  return app.global<Interceptors>().add(std::move(interceptor));
}

// The key listeners of one phase: capture ones from the root to the focused element, bubble ones back.
// False once one has stopped the event.
template <class E>
bool WindowInput::run_key_listeners(const std::vector<InputFrame::NodeIndex>& path, DispatchPhase phase,
                                    const E& event) {
  const auto run = [&](InputFrame::NodeIndex index) {
    for (const auto& listener : key_listeners<E>(rendered_->node(index))) {
      if (listener.phase != phase) continue;
      listener.listener(event, window_);
      if (!propagate_) return false;
    }
    return true;
  };
  if (phase == DispatchPhase::capture) return std::all_of(path.begin(), path.end(), run);
  return std::all_of(path.rbegin(), path.rend(), run);
}

// In order: the interceptors; the capture key-down listeners; the bindings that hold on the focus path,
// tried until one's action is handled; the bubble key-down listeners; last, the focused text input
// types the character. Any of them may stop the keystroke.
void WindowInput::dispatch_event(const KeyDownEvent& event) {
  focus_visible_ = true;
  propagate_ = true;
  window_.app().global<Interceptors>().each([&](const KeystrokeInterceptor& interceptor) {
    interceptor(event, window_);
    return propagate_;
  });
  if (!propagate_) return;

  const std::optional<FocusId> focus = focused();
  const std::vector<InputFrame::NodeIndex> path = rendered_->focus_path(focus);
  if (!run_key_listeners(path, DispatchPhase::capture, event)) return;

  std::vector<std::string_view> contexts;
  for (const InputFrame::NodeIndex index : path) {
    if (const std::string& context = rendered_->node(index).context; !context.empty()) contexts.push_back(context);
  }
  for (const KeyBinding* binding : keymap(window_.app()).matching(event.keystroke, contexts)) {
    if (run_action(path, *binding->action)) return;
  }

  propagate_ = true;
  if (!run_key_listeners(path, DispatchPhase::bubble, event)) return;
  if (!event.keystroke.key_char || !focus) return;
  if (const auto handler = rendered_->text_input_handler(*focus))
    handler->insert_text(*event.keystroke.key_char, window_);
}

void WindowInput::dispatch_event(const KeyUpEvent& event) {
  propagate_ = true;
  const std::vector<InputFrame::NodeIndex> path = rendered_->focus_path(focused());
  if (run_key_listeners(path, DispatchPhase::capture, event))
    (void)run_key_listeners(path, DispatchPhase::bubble, event);
}

// The capture listeners from the root to the focused element, the bubble ones back to the root, then
// the application's handlers; the first that does not call `propagate` has handled it.
bool WindowInput::run_action(const std::vector<InputFrame::NodeIndex>& path, const Action& action) {
  const std::type_index type = action.type();
  const auto run = [&](const ActionListener& listener) {
    propagate_ = false;
    listener(action, window_);
    return !propagate_;
  };
  for (const InputFrame::NodeIndex index : path) {
    const DispatchNode& node = rendered_->node(index);
    for (const auto& entry : node.actions) {
      if (entry.type == type && entry.phase == DispatchPhase::capture && run(node.listener(entry))) return true;
    }
  }
  for (auto index = path.rbegin(); index != path.rend(); ++index) {
    const DispatchNode& node = rendered_->node(*index);
    for (const auto& entry : node.actions) {
      if (entry.type == type && entry.phase == DispatchPhase::bubble && run(node.listener(entry))) return true;
    }
  }
  bool handled = false;
  window_.app().global<AppActions>().each([&](const AppAction& entry) {
    if (entry.type == type) handled = run(entry.handler);
    return !handled;
  });
  return handled;
}

}  // namespace corvelin::ui
