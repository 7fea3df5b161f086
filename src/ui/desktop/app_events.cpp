#include "ui/desktop/app_events.h"

#include <QWidget>

#include "ui/core/app.h"
#include "ui/core/handler_list.h"
#include "ui/desktop/window_calls.h"
#include "ui/window/qt_window.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

struct AppEventHandlers {
  HandlerList<std::function<void(const std::vector<std::string>&)>> open_urls;
  HandlerList<std::function<void()>> reopen;
};

AppEventHandlers& handlers(App& app) { return app.global<AppEventHandlers>(); }

}  // namespace

Subscription on_open_urls(App& app, std::function<void(const std::vector<std::string>& urls)> handler) {
  return handlers(app).open_urls.add(std::move(handler));
}

Subscription on_reopen(App& app, std::function<void()> handler) { return handlers(app).reopen.add(std::move(handler)); }

void deliver_open_urls(App& app, const std::vector<std::string>& urls) {
  handlers(app).open_urls.each([&](const auto& handler) {
    handler(urls);
    return true;
  });
}

void deliver_reopen(App& app) {
  handlers(app).reopen.each([](const auto& handler) {
    handler();
    return true;
  });
}

void activate(App& app) {
  for (Window* window : windows(app)) {
    const QWidget& host = qt_host(*window);
    if (host.isVisible() && host.windowType() == Qt::Window) {
      show_window(*window, true);
      return;
    }
  }
}

}  // namespace corvelin::ui
