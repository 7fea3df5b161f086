#include "app/editor/main_window.h"

#include <utility>

#include "app/shell/model/product_name.h"
#include "ui/core/app.h"
#include "ui/desktop/app_events.h"
#include "ui/window/window_list.h"

namespace corvelin::app::editor {
namespace {

// The main window of the application, while it is open.
struct MainWindow {
  ui::WindowHandle handle;
};

}  // namespace

Result<void, std::string> open_main_window(ui::App& app, Launch launch, Surroundings surroundings) {
  if (!ui::can_open_windows()) return unexpected(std::string("there is no application to show windows in"));
  ui::WindowOptions options;
  options.title = std::string(kProductName);
  options.size = {1340, 860};
  // The narrowest the top bar holds every control without one over another (app/shell/model/top_bar_fit.h).
  options.min_size = ui::Size<float>{720, 0};
  // Stays above other applications' windows when asked to.
  options.on_top = launch.on_top;
  options.show = false;
  options.focus = !launch.stays_in_background();
  std::string failure;
  ui::WindowHandle opened;
  (void)app.new_entity<Editor>([&](ui::Context<Editor>& cx) {
    // The window holds the editor as its root; it draws nothing before it is shown, after start-up.
    if (auto window = ui::open_window(app, options, cx.entity())) {
      opened = *window;
    } else {
      failure = window.error();
    }
    return Editor::create(std::move(launch), opened, cx, std::move(surroundings));
  });
  if (!opened.get()) return unexpected(failure.empty() ? std::string("the window closed at once") : failure);
  app.global<MainWindow>().handle = opened;
  opened.get()->show();
  return {};
}

}  // namespace corvelin::app::editor
