#pragma once
// Keystroke interceptors: application-wide callbacks that see every key press in every window before
// anything else does. One that calls `Window::stop_propagation` keeps the keystroke from every
// listener, binding, action and text input (the scripted driver holds a person's keys back so).

#include <functional>

#include "ui/core/subscription.h"
#include "ui/input/platform_input.h"

namespace corvelin::ui {

class App;
class Window;

using KeystrokeInterceptor = std::function<void(const KeyDownEvent& event, Window& window)>;

// Interceptors run in the order registered, each while its subscription lives.
Subscription intercept_keystrokes(App& app, KeystrokeInterceptor interceptor);

}  // namespace corvelin::ui
