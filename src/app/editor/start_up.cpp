#include "app/editor/start_up.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/account/account_session.h"
#include "app/drive/guards.h"
#include "app/editor/app_event_task.h"
#include "app/editor/check_run.h"
#include "app/editor/close_button.h"
#include "app/editor/editor.h"
#include "app/editor/poll.h"
#include "app/editor/quit_after.h"
#include "app/editor/quit_hooks.h"
#include "app/kit_editor/kit_library.h"
#include "app/library/configured.h"
#include "app/scripts/vault_folder.h"
#include "app/shell/model/product_name.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/log/log.h"
#include "core/text/unicode_text.h"
#include "media/speech/parakeet_models.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "corvelin_app::editor";

// What step 3 loaded of the two keys that first-run handling may change (step 6 saves only when they did).
struct LoadedFlags {
  std::optional<bool> first_run_shown;
  std::optional<bool> welcome_script_seeded;
};

// The settings copy the prompter is built from (step 18), dropped at the end of start-up (step 37).
struct StartUpLocals {
  std::optional<Settings> prompter_settings;
  library_tabs::Tab library_tab = library_tabs::Tab::Media;
  bool library_folded = false;
  std::optional<double> library_width;
};

// 1. The editor's keyboard focus, given to the window.
void focus_window(Editor& editor) {
  if (ui::Window* window = editor.window.get()) editor.focus.focus(*window);
}

// 2. Only whether the file exists is kept: it tells a new user from one of an earlier version.
bool settings_file_exists(const Editor& editor) {
  std::error_code ec;
  return fs::exists(editor.support / "settings.json", ec);
}

// 3. A missing or unreadable file gives the defaults.
LoadedFlags load_settings(Editor& editor) {
  editor.settings = Settings::load(editor.support, *editor.surroundings.secrets);
  return {editor.settings.firstRunShown, editor.settings.welcomeScriptSeeded};
}

// 5. The welcome script, once per installation.
void seed_welcome_script(Editor& editor) {
  const first_run::ShippedText text = first_run::welcome_text(editor.surroundings.executable);
  const fs::path vault = scripts::vault_from(environment_value("CORVELIN_SCRIPT_VAULT"), editor.settings.scriptVault);
  const first_run::Seeded seeded = first_run::seed_welcome_script(
      editor.settings, vault, text.text, editor.surroundings.make_id, editor.surroundings.clock);
  if (seeded.outcome == first_run::Seeded::Case::already_done) return;
  log::diagnostic(fmt::format("welcome script: {} (text from {})", seeded.text(),
                              text.path ? project_folder::path_string(*text.path) : "the copy built in"));
}

// 6. Saved only when first-run handling changed one of its keys.
void save_first_run_keys(Editor& editor, const LoadedFlags& loaded) {
  if (editor.settings.firstRunShown == loaded.first_run_shown &&
      editor.settings.welcomeScriptSeeded == loaded.welcome_script_seeded) {
    return;
  }
  if (auto saved = Settings::save(editor.settings, editor.support, *editor.surroundings.secrets); !saved) {
    log::warn(kTarget, fmt::format("{}'s settings didn't save: {}", kProductName, saved.error()));
  }
}

// 8. Model files checked at an earlier start are trusted while their size and time still match, so nothing
// is hashed at start-up.
void trust_checked_model_files(const Editor& editor) {
  if (!editor.settings.speechModelChecked) return;
  std::vector<CheckedModelFile> checks;
  for (const ModelCheck& check : *editor.settings.speechModelChecked) {
    checks.push_back({check.path, check.sha256, check.size, check.modified});
  }
  (void)ParakeetModels::standard().trust_checked(checks);
}

// 17. The script library over the vault and the earlier product's texts, with the remembered script chosen.
void open_script_library(Editor& editor) {
  editor.scripts =
      scripts::ScriptLibrary::create(scripts::vault_folder(), scripts::camera_hub_folder(), editor.surroundings.clock);
  if (!editor.settings.recordScript) return;
  if (auto id = format::Uuid::parse(*editor.settings.recordScript)) (void)editor.scripts.choose(id->text());
}

// 19. The recording room from its settings.
void set_up_recording_room(Editor& editor) {
  const Settings& s = editor.settings;
  editor.rec_room.level = meter_style_from(s.recordLevel);
  editor.room_kit.choice = kit_choice_from(s.recordKit);
  editor.room_kit.overlays = s.recordKitOverlays.value_or(true);
  editor.room_kit.library = kit_editor::open_kit_library();
  editor.monitor_state.hear_yourself = s.recordMonitor.value_or(false);
  editor.monitor_state.through_kit = s.recordMonitorChain.value_or(true);
  editor.monitor_state.denoise = s.recordMonitorDenoise.value_or(true);
}

// 20. The library panel's inputs; the panel is built in step 22.
void read_library_panel_inputs(const Editor& editor, StartUpLocals& locals) {
  const Settings& s = editor.settings;
  if (s.libraryTab) {
    if (auto tab = library_tabs::rail::tab_from_key(*s.libraryTab)) locals.library_tab = *tab;
  }
  locals.library_folded = s.libraryFolded.value_or(false);
  locals.library_width = s.libraryWidth;
}

// 23. The members whose start values come from the launch options and the earlier steps.
void fill_remaining_members(Editor& editor, Launch launch) {
  editor.library_override = launch.library ? std::optional<fs::path>(*launch.library) : std::nullopt;
  editor.stay_behind = launch.stays_in_background();
  editor.launch = std::move(launch);
}

// 24. The renderer add-on's store, swept of unfinished installs.
void set_up_graphics_renderer(Editor& editor) {
  auto store = graphics_renderer::standard_store();
  if (store) graphics_renderer::sweep(*store);
  editor.graphics_renderer = graphics_renderer::GraphicsRenderer::with_store(
      std::move(store), editor.settings.graphicsRendererNotNow.value_or(false));
}

// 28. Agent access, with the grants live now.
void open_agent_access(Editor& editor) {
  auto& ui = editor.agent_access.ui;
  ui.access = agent_access::AgentAccess::open(editor.support, editor.scripts.vault);
  agent_access::AgentAccess& access = *ui.access;
  access.refresh();
  ui.paths = agent_access::claude_code::Paths::current();
  ui.status = access.claude_code_status(*ui.paths);
  const auto grant = access.claude_code_grant(*ui.paths);
  ui.write = grant && grant->can_write;
  log::diagnostic(fmt::format("agent access: {} ({} grants live); Claude Code {}", access.message, access.live().size(),
                              ui.status->describe()));
}

// 29. The account session and its task.
void open_account(Editor& editor, ui::Context<Editor>& cx) {
  const auto& make = editor.surroundings.account;
  editor.account.session = make ? make() : account::AccountSession::standard();
  if (!editor.account.session) return;
  log::diagnostic(fmt::format("account: backend {}", editor.account.session->base()));
  editor.account_start(cx);
}

// 31. Left out of screen recordings unless told otherwise. The desktop may not be able to keep a window out
// of captures; the request is kept all the same, and nothing here claims it took.
void set_window_sharing(Editor& editor) {
  ui::Window* window = editor.window.get();
  if (!window) return;
  const bool shared =
      capturable(environment_value("CORVELIN_RECORD_OWN_WINDOWS").has_value(), editor.settings, editor.launch.on_top);
  if (auto set = ui::set_sharing_type(*window, shared ? ui::SharingType::read_only : ui::SharingType::none); !set) {
    log::debug(kTarget, fmt::format("screen-capture sharing asked, not enforced: {}", ui::message(set.error())));
  }
}

// 33. The remote controllers' server, unless this is a check run without a port of its own.
void start_controllers(Editor& editor, ui::Context<Editor>& cx) {
  const ControllersPlan plan = controllers_plan(editor.launch, environment_value("CORVELIN_CONTROLLERS_PORT"));
  editor.controllers.port = plan.port;
  if (!plan.start) {
    editor.controllers.listen_error =
        "Not started: this is a check run (CORVELIN_CONTROLLERS_PORT starts it on another port).";
    log::diagnostic("controllers: not started in a check run without CORVELIN_CONTROLLERS_PORT");
  }
  if (!editor.surroundings.controllers_at_start) return;
  editor.controllers_start(cx);
  if (plan.start) editor.controllers_listen();
}

// 34. For scripted and on-top runs, which find the window by its number.
void print_window_number(const Editor& editor) {
  if (!editor.launch.drive && !editor.launch.on_top) return;
  const ui::Window* window = editor.window.get();
  if (!window) return;
  if (auto number = ui::window_number(*window)) log::diagnostic(fmt::format("window number {}", *number));
}

// 35. The package asked for, and the driver: at once, unless a project is being opened, in which case the
// driver waits for the project's first build (or for an offer to recover interrupted recordings).
void open_project_and_driver(Editor& editor, ui::Context<Editor>& cx) {
  if (editor.launch.open) {
    editor.open_package(fs::path(*editor.launch.open), cx);
    if (!editor.record.recovery) return;
  }
  if (auto script = std::exchange(editor.launch.drive, std::nullopt)) editor.start_drive(fs::path(*script), cx);
}

}  // namespace

bool decide_first_run(Settings& settings, bool settings_file_existed) {
  if (!settings.firstRunShown) settings.firstRunShown = settings_file_existed;
  return !*settings.firstRunShown;
}

agent::AgentUi agent_panel_from(const Settings& settings) {
  double width = settings.agentWidth.value_or(340.0);
  width = std::isfinite(width) ? std::clamp(width, 300.0, 560.0) : 340.0;
  const agent::Side side = settings.agentSide == "left" ? agent::Side::left : agent::Side::right;
  return agent::AgentUi::create(static_cast<float>(width), settings.agentPanel.value_or(false), side);
}

record::ControlLevel meter_style_from(const std::optional<std::string>& record_level) {
  if (record_level == "console") return record::ControlLevel::console;
  if (record_level == "full") return record::ControlLevel::full;
  return record::ControlLevel::essentials;
}

record::KitChoice kit_choice_from(const std::optional<std::string>& record_kit) {
  if (!record_kit) return {};
  const std::string_view kit = trim_whitespace_and_newlines(*record_kit);
  if (kit.empty()) return {};
  if (kit == "plain") return {record::KitChoice::Kind::plain, {}};
  return {record::KitChoice::Kind::named, std::string(kit)};
}

bool capturable(bool record_own_windows_set, const Settings& settings, bool on_top) {
  return record_own_windows_set || settings.showInScreenshots.value_or(false) || on_top;
}

Editor Editor::create(Launch launch, ui::WindowHandle window, ui::Context<Editor>& cx, Surroundings surroundings) {
  Editor editor;
  editor.surroundings = std::move(surroundings);
  editor.window = window;
  start_up(editor, std::move(launch), cx);
  return editor;
}

void start_up(Editor& editor, Launch launch, ui::Context<Editor>& cx) {
  // The steps before 23 read the options from `launch`; step 23 keeps them in the editor.
  StartUpLocals locals;
  focus_window(editor);                          // 1
  editor.support = editor.surroundings.support;  // 2
  const bool existed = settings_file_exists(editor);
  const LoadedFlags loaded = load_settings(editor);                    // 3
  editor.show_first_run = decide_first_run(editor.settings, existed);  // 4
  seed_welcome_script(editor);                                         // 5
  save_first_run_keys(editor, loaded);                                 // 6
  Configured::apply(editor.settings);                                  // 7
  trust_checked_model_files(editor);                                   // 8
  start_poll_task(cx);                                                 // 9
  install_project_and_take_hooks(editor, cx);                          // 10
  editor.agent = agent_panel_from(editor.settings);                    // 11
  editor.record = record::RecordUi{};                                  // 12
  editor.record.choice = record::RoomChoice::from_settings(editor.settings);
  editor.export_sheet.ui = exporting::ExportUi::create(editor.settings, editor.support);  // 13
  editor.watch_folders = scripts::WatchFolders::create(editor.support);                   // 14
  editor.watch_folders.clock = editor.surroundings.clock;
  editor.watch_folders.set_folders(editor.settings.watchFolders);
  if (launch.drive) drive::guard_keys(cx.app());                    // 15
  editor.colour_program = editor.settings.colourView == "program";  // 16
  open_script_library(editor);                                      // 17
  locals.prompter_settings = editor.settings;                       // 18
  set_up_recording_room(editor);                                    // 19
  read_library_panel_inputs(editor, locals);                        // 20
  start_app_event_task(cx);                                         // 21
  install_widths_hook(editor, cx);
  editor.prompter = prompter::PrompterUi::create(*locals.prompter_settings);  // 22
  editor.library_view.library =
      library_view::LibraryUi::create(locals.library_folded, locals.library_tab, locals.library_width);
  fill_remaining_members(editor, std::move(launch));     // 23
  set_up_graphics_renderer(editor);                      // 24
  editor.kit_editor = kit_editor_view::KitEditorView{};  // 25
  // 26: the record is complete; the steps below work on it.
  editor.refresh_library();   // 27
  open_agent_access(editor);  // 28
  open_account(editor, cx);   // 29
  editor.updater_start(cx);   // 30
  install_agent_access_hook(editor, cx);
  set_window_sharing(editor);                                                           // 31
  install_close_button(editor, cx);                                                     // 32
  start_controllers(editor, cx);                                                        // 33
  print_window_number(editor);                                                          // 34
  open_project_and_driver(editor, cx);                                                  // 35
  if (editor.launch.quit_after) start_quit_after(cx.app(), *editor.launch.quit_after);  // 36
  locals.prompter_settings.reset();                                                     // 37
}

}  // namespace corvelin::app::editor
