#pragma once
// What the application does with an action that no element on the focus path handled (Quit): its
// handlers run after the bubble phase, in the order registered, each for as long as its subscription
// lives. Like an element's action listener, a handler handles the action unless it calls
// `Window::propagate`.

#include <functional>
#include <typeindex>

#include "ui/core/subscription.h"
#include "ui/input/action.h"

namespace corvelin::ui {

class App;
class Window;

using AppActionHandler = std::function<void(const Action& action, Window& window)>;

Subscription on_app_action(App& app, std::type_index type, AppActionHandler handler);

template <class A>
Subscription on_app_action(App& app, std::function<void(const A& action, Window& window)> handler) {
  return on_app_action(app, typeid(A), [handler = std::move(handler)](const Action& action, Window& window) {
    handler(static_cast<const A&>(action), window);
  });
}

}  // namespace corvelin::ui
