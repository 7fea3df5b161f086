#pragma once
// What the desktop asks of the running application: to open links or files (a link of the
// application's own scheme, a file opened with it), and to come forward again (its launcher used while
// it runs). Handlers run on the main thread, in the order registered, for as long as their
// subscriptions live. The window-closed observers are with the windows (ui/window/window_list.h).

#include <functional>
#include <string>
#include <vector>

#include "ui/core/subscription.h"

namespace corvelin::ui {

class App;

// Each request carries its links as the desktop gave them (file links for files).
Subscription on_open_urls(App& app, std::function<void(const std::vector<std::string>& urls)> handler);
Subscription on_reopen(App& app, std::function<void()> handler);

// A request arrived: the handlers hear of it.
void deliver_open_urls(App& app, const std::vector<std::string>& urls);
void deliver_reopen(App& app);

// Brings the application forward: its first shown normal window comes to the front and asks for the
// keyboard. Window managers may refuse a window that steals the focus; nothing says whether one did.
void activate(App& app);

}  // namespace corvelin::ui
