// corvelin-app: the program entry. It sets up the log, reads the command line (a bad one ends the program
// with status 2 before anything starts, so it needs no display), moves and resolves the
// application-support folder, makes the application and hands control to the toolkit's run loop; the
// window and everything in it start from the run callback.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/media_jobs/auphonic_jobs.h"
#include "app/editor/main_window.h"
#include "app/editor/window/install.h"
#include "app/shell/assets.h"
#include "app/shell/engine_key_source.h"
#include "app/shell/key_store_secrets.h"
#include "app/shell/model/command_line.h"
#include "app/shell/model/menu_bar_model.h"
#include "app/shell/model/open_route.h"
#include "app/shell/theme.h"
#include "core/files/app_support.h"
#include "core/log/log.h"
#include "core/online/privacy_switches.h"
#include "core/process_memory.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/install_renderers.h"
#include "media/jobs/model_store.h"
#include "media/playback/sound_library_chatter.h"
#include "media/web/web_bridge.h"
#include "ui/core/app.h"
#include "ui/core/log.h"
#include "ui/desktop/app_events.h"
#include "ui/desktop/application_service.h"
#include "ui/image/asset_source.h"
#include "ui/window/window_list.h"

namespace corvelin::app {
namespace {

// The id the application is reached by on the session bus.
constexpr std::string_view kApplicationId = "org.corvelin.Nimbrello";
constexpr std::string_view kTarget = "corvelin_app::main";

// A scripted or timed run (--drive, --quit-after) is a check of its own: it neither hands itself to a
// running application nor takes the application's name on the session bus.
bool is_check_run(const Launch& launch) { return launch.drive || launch.quit_after; }

// The run callback: once, on the main thread, when the loop runs.
void launched(ui::App& app, const Launch& launch, SecretStore& secrets, ui::Subscription& closed) {
  // The toolkit reads the displays and sets up its components when asked, so nothing is refreshed here.
  theme::install(app);
  graphics_cache::install_renderers();
  editor::install_or_exit(app);
  if (auto opened = editor::open_main_window(app, launch, editor::Surroundings::of_process(secrets)); !opened) {
    log::diagnostic(fmt::format("open the Nimbrello window: {}", opened.error()));
    std::exit(1);
  }
  // For the application's lifetime: the last window gone, the application quits.
  closed = ui::on_window_closed(app, [&app](ui::WindowId) {
    if (ui::windows(app).empty()) app.quit();
  });
  if (launch.stays_in_background()) {
    log::info(kTarget, "stays in the background (--on-top or --drive)");
  } else {
    ui::activate(app);
    log::info(kTarget, "activated");
  }
}

int run(int argc, char** argv) {
  process_memory::limit_arenas();
  // Before any thread starts: the sound libraries read their settings from the environment.
  playback::quiet_sound_libraries();
  log::set_up_from_environment();
  ui::send_to_program_log();

  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto read = command_line::parse(arguments);
  if (!read) {
    log::diagnostic(read.error());
    return 2;
  }
  const Launch launch = std::move(*read);

  if (auto line = app_support::migrate_at_launch().log_line()) log::diagnostic(*line);
  online::follow_file(online::file_in(app_support::folder()));
  // Background model downloads stay off until the person asks for them: a transcript job that finds the
  // speech model missing is refused, and only the person's Download turns the switch on while it runs.
  set_speech_model_download_allowed(false);

  ui::set_asset_source(std::make_shared<Assets>());
  // Qt sees the program's name only: every argument is ours, and Qt would take some ("-style") as its own.
  static int qt_argc = 1;
  static char* qt_argv[] = {argv[0], nullptr};
  auto app = ui::App::on_qt(qt_argc, qt_argv);
  // Only the application's process serves web views and keeps the graphics cache (moving entries keyed the
  // old way, removing the unused and those over the cap); tests and tools leave both off and say so.
  web::set_main_thread_serves(true);
  graphics_cache::GraphicStore::set_housekeeping(true);

  std::optional<ui::ApplicationService> service;
  if (!is_check_run(launch)) {
    std::vector<std::string> links;
    if (launch.open) links.push_back(std::filesystem::absolute(*launch.open).string());
    links.insert(links.end(), launch.links.begin(), launch.links.end());
    auto handed = ui::hand_to_running_instance(kApplicationId, links);
    if (handed && *handed) return 0;
    if (!handed) log::warn(kTarget, handed.error());
    if (auto served = ui::serve_application(*app, kApplicationId)) {
      service.emplace(std::move(*served));
    } else {
      log::info(kTarget, fmt::format("not reachable on the session bus: {}", served.error()));
    }
  }

  auto opened = ui::on_open_urls(*app, [](const std::vector<std::string>& urls) { open_route::push(urls); });
  // The first start with a link (the browser's return from a sign-in) takes it as a second start's would be.
  if (!launch.links.empty()) open_route::push(launch.links);
  // The window task shows the window on its next tick, as it does after a press of the status item.
  auto reopened = ui::on_reopen(*app, [] { menu_bar::reopen(); });
  KeyStoreSecrets secrets;
  auphonic_jobs::set_key_store(std::make_shared<EngineKeySource>(secrets));
  ui::Subscription closed;
  const int status = app->run([&](ui::App& running) { launched(running, launch, secrets, closed); });
  auphonic_jobs::set_key_store(nullptr);  // the store goes with this frame
  return status;
}

}  // namespace
}  // namespace corvelin::app

int main(int argc, char** argv) { return corvelin::app::run(argc, argv); }
