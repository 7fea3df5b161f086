/*
 * Opens one plain window showing the application's name and the library folder, and brings it back
 * on request. The folder is settled once, at opening, and handed to the view as text, so a later
 * change of settings doesn't alter what is shown. The two public functions share only the window
 * handle kept in the application's globals: opening stores it, showing looks it up.
 */
#include "app/shell/stand_in_window.h"

#include <utility>

#include "app/library/settings.h"
#include "app/shell/model/command_line.h"
#include "core/files/app_support.h"
#include "core/files/project_folder.h"
#include "ui/desktop/app_events.h"
#include "ui/elements/text_element.h"
#include "ui/theme/theme.h"
#include "ui/window/window_list.h"

namespace corvelin::app {
namespace {

// Serves as both the window's title and the heading drawn inside it.
constexpr std::string_view kTitle = "Nimbrello";

struct StandInView {
  std::string library;

  ui::AnyElement render(ui::Window& window, ui::Context<StandInView>&) {
    const ui::Theme& theme = ui::theme(&window);
    return ui::AnyElement(ui::div()
                              .size_full()
                              .flex()
                              .flex_col()
                              .items_center()
                              .justify_center()
                              .gap(10)
                              .bg(theme.background)
                              .font_family(theme.font_family)
                              .text_colour(theme.foreground)
                              .child(ui::text(std::string(kTitle)).text_size(30).font_weight(600))
                              .child(ui::text(library).text_size(13).text_colour(theme.muted_foreground)));
  }
};

// The stand-in window of the application, while it is open.
struct HeldWindow {
  ui::WindowHandle handle;
};

}  // namespace

Result<void, std::string> open_stand_in_window(ui::App& app, const Launch& launch, SecretStore& secrets) {
  // A folder given at launch wins, and the settings are then not loaded at all.
  const std::filesystem::path library =
      launch.library ? std::filesystem::path(*launch.library)
                     : Settings::load(app_support::folder(), secrets).library();
  auto view = app.new_entity<StandInView>(
      [&](ui::Context<StandInView>&) { return StandInView{project_folder::path_string(library)}; });
  ui::WindowOptions options;
  options.title = std::string(kTitle);
  options.size = {1280, 800};
  // If the window can't be opened, `TRY` returns the error to the caller before a handle is
  // stored.
  app.global<HeldWindow>().handle = TRY(ui::open_window(app, std::move(options), view));
  return {};
}

void show_stand_in_window(ui::App& app) {
  // The handle is asked anew at each call, since the window may have closed since it was stored.
  ui::Window* window = app.global<HeldWindow>().handle.get();
  if (!window) return;
  window->show();
  ui::activate(app);
}

}  // namespace corvelin::app
