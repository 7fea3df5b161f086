// The way of a keystroke through a window, and of the actions its bindings send.

#include <string_view>
#include <vector>

#include "ui/core/app.h"
#include "ui/input/app_actions.h"
#include "ui/input/handler_list.h"
#include "ui/input/interceptor.h"
#include "ui/input/keymap.h"
#include "ui/input/window_input.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

struct AppAction {
  std::type_index type;
  AppActionHandler handler;
};

struct AppActions : HandlerList<AppAction> {};
struct Interceptors : HandlerList<KeystrokeInterceptor> {};

}  // namespace

Subscription on_app_action(App& app, std::type_index type, AppActionHandler handler) {
  return app.global<AppActions>().add({type, std::move(handler)});
}

Subscription intercept_keystrokes(App& app, KeystrokeInterceptor interceptor) {
  return app.global<Interceptors>().add(std::move(interceptor));
}

// In order: the interceptors; the capture key-down listeners from the root to the focused element; the
// bindings that hold on the focus path, tried until one's action is handled; the bubble key-down
// listeners from the focused element to the root; last, the focused text input types the character.
// Any of them may stop the keystroke.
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
  for (const InputFrame::NodeIndex index : path) {
    for (const auto& listener : rendered_->node(index).key_down) {
      if (listener.phase != DispatchPhase::capture) continue;
      listener.listener(event, window_);
      if (!propagate_) return;
    }
  }

  std::vector<std::string_view> contexts;
  for (const InputFrame::NodeIndex index : path) {
    if (const std::string& context = rendered_->node(index).context; !context.empty()) contexts.push_back(context);
  }
  for (const KeyBinding* binding : keymap(window_.app()).matching(event.keystroke, contexts)) {
    if (run_action(path, *binding->action)) return;
  }

  propagate_ = true;
  for (auto index = path.rbegin(); index != path.rend(); ++index) {
    for (const auto& listener : rendered_->node(*index).key_down) {
      if (listener.phase != DispatchPhase::bubble) continue;
      listener.listener(event, window_);
      if (!propagate_) return;
    }
  }

  if (!event.keystroke.key_char || !focus) return;
  if (const auto handler = rendered_->text_input_handler(*focus)) handler->insert_text(*event.keystroke.key_char, window_);
}

void WindowInput::dispatch_event(const KeyUpEvent& event) {
  propagate_ = true;
  const std::vector<InputFrame::NodeIndex> path = rendered_->focus_path(focused());
  for (const InputFrame::NodeIndex index : path) {
    for (const auto& listener : rendered_->node(index).key_up) {
      if (listener.phase != DispatchPhase::capture) continue;
      listener.listener(event, window_);
      if (!propagate_) return;
    }
  }
  for (auto index = path.rbegin(); index != path.rend(); ++index) {
    for (const auto& listener : rendered_->node(*index).key_up) {
      if (listener.phase != DispatchPhase::bubble) continue;
      listener.listener(event, window_);
      if (!propagate_) return;
    }
  }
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
    for (const auto& entry : rendered_->node(index).actions) {
      if (entry.type == type && entry.phase == DispatchPhase::capture && run(entry.listener)) return true;
    }
  }
  for (auto index = path.rbegin(); index != path.rend(); ++index) {
    for (const auto& entry : rendered_->node(*index).actions) {
      if (entry.type == type && entry.phase == DispatchPhase::bubble && run(entry.listener)) return true;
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
