#include "app/editor/app_event_task.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/controllers_ui.h"
#include "app/editor/editor.h"
#include "app/library/package_name.h"
#include "app/shell/menu_bar/status_item.h"
#include "app/shell/model/open_route.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/log/log.h"
#include "core/numeric/saturating.h"
#include "ui/core/app.h"
#include "ui/desktop/app_events.h"
#include "ui/desktop/window_calls.h"
#include "ui/widgets/drag_drop.h"

namespace corvelin::app::editor {

namespace {

bool take_running(const Editor& e) { return e.record.busy(); }

// What the person is doing with scripts, for the bridge: the writer's script (none for a camera hub's, which
// is never the vault's), whether it holds unsaved text, and the same script while the teleprompter runs.
agent_access::service::Busy agent_access_busy(const Editor& e) {
  agent_access::service::Busy busy;
  const auto& open = e.scripts.open;
  if (!open || open->from_camera_hub) return busy;
  busy.writer = open->id;
  busy.writer_dirty = open->dirty;
  if (e.prompter.room.running()) busy.prompter = open->id;
  return busy;
}

bool drag_in_progress(const Editor& e) {
  ui::Window* window = e.window.get();
  return window && ui::has_active_drag(*window);
}

// 1 and 2. A pane width is saved once its drag has ended, rounded half away from zero.
void save_pane_widths(Editor& e) {
  if (e.library_view.library.width_dragged && !drag_in_progress(e)) {
    e.library_view.library.width_dragged = false;
    if (e.library_view.library.width) {
      e.settings.libraryWidth = std::round(*e.library_view.library.width);
      e.save_settings();
    }
  }
  if (e.agent.width_dragged && !drag_in_progress(e)) {
    e.agent.width_dragged = false;
    const double width = e.agent.width;
    e.settings.agentWidth = std::isfinite(width) ? std::round(std::clamp(width, 300.0, 560.0)) : 340.0;
    e.save_settings();
  }
}

// The window in front, as a reopen or a room row asks: activating the application unless it stays behind.
void bring_window_forward(Editor& e) {
  if (ui::Window* window = e.window.get()) ui::show_window(*window, !e.stay_behind);
  e.hidden_by_close = false;
}

// 4. The status item follows its setting; a failed install is tried again on the next tick, but said again
// only when its reason changes: a desktop without a status area seldom gains one, and a line every tick
// would bury the rest of the log.
void follow_status_item(Editor& e) {
  if (!e.settings.menuBarItem.value_or(true)) {
    e.status_item_failure.reset();
    if (e.status_item) {
      e.status_item.reset();
      log::diagnostic("menu-bar item taken down (Settings)");
    }
    return;
  }
  if (!e.status_item) {
    auto installed = menu_bar::install_status_item();
    if (installed) {
      e.status_item = std::move(*installed);
      e.status_item_failure.reset();
      log::diagnostic("menu-bar item shown");
    } else if (installed.error() != e.status_item_failure) {
      log::diagnostic(fmt::format("menu-bar item couldn't be made: {}", installed.error()));
      e.status_item_failure = std::move(installed.error());
    }
  }
  if (e.status_item) e.status_item->show(menu_bar::status_menu(e.menu_bar_model()));
}

// 8. One press of a row of the status item.
void perform(Editor& e, menu_bar::Action action, ui::Context<Editor>& cx) {
  log::diagnostic(fmt::format("menu bar: {}", menu_bar::key(action)));
  switch (action) {
    case menu_bar::Action::recording_room:
      e.set_room(Room::recording, cx);
      bring_window_forward(e);
      cx.notify();
      break;
    case menu_bar::Action::editing_room:
      e.set_room(Room::editing, cx);
      bring_window_forward(e);
      cx.notify();
      break;
    case menu_bar::Action::quit: cx.app().quit(); break;
    case menu_bar::Action::updates: e.check_for_updates(cx); break;
    case menu_bar::Action::record:
      if (e.record.phase == record::Phase::idle) {
        e.menu_bar_record(cx);
      } else if (e.record.phase == record::Phase::counting || e.record.phase == record::Phase::rolling) {
        e.record_stop(cx);
      }
      break;
    case menu_bar::Action::take_panel: e.take_panel_set(!e.take_panel.shown, cx); break;
    case menu_bar::Action::prompter: {
      const auto& state = e.prompter.room.state;
      const std::string reply = e.controllers_play(controllers::toggle_wants_play(state ? &*state : nullptr));
      log::diagnostic(fmt::format("menu bar: prompter: {}", reply));
      cx.notify();
      break;
    }
  }
}

// 9 and 10. The main window's capture visibility asked for as the settings say; its number and whether it is on
// screen noted for the keep-out request.
void follow_main_window(Editor& e) {
  ui::Window* window = e.window.get();
  if (!window) return;
  const bool visible = environment_value("CORVELIN_RECORD_OWN_WINDOWS").has_value() ||
                       e.settings.showInScreenshots.value_or(false) || e.launch.on_top;
  const ui::SharingType wanted = visible ? ui::SharingType::read_only : ui::SharingType::none;
  if (ui::requested_sharing_type(*window) != wanted) (void)ui::set_sharing_type(*window, wanted);
}

}  // namespace

KeepOutRequest keep_out_request(const Editor& e) {
  KeepOutRequest request;
  if (const ui::Window* window = e.window.get(); window && ui::is_on_screen(*window)) {
    if (const auto number = ui::window_number(*window); number && *number >= 1) request.own_windows.insert(*number);
  }
  // The take panel is never recorded either.
  if (const ui::Window* panel = e.take_panel.window.get(); panel && ui::is_on_screen(*panel)) {
    if (const auto number = ui::window_number(*panel); number && *number >= 1) request.own_windows.insert(*number);
  }
  return request;
}

menu_bar::Model Editor::menu_bar_model() const {
  menu_bar::Inputs in;
  switch (record.phase) {
    case record::Phase::idle: in.record = menu_bar::RecordPhase::ready; break;
    case record::Phase::counting: in.record = menu_bar::RecordPhase::counting_down; break;
    case record::Phase::rolling: in.record = menu_bar::RecordPhase::recording; break;
    default: in.record = menu_bar::RecordPhase::unavailable; break;
  }
  // The take's whole seconds as the recorder counts them; a recorder whose clock has not started reads 0.
  if (record.phase == record::Phase::rolling && record.recorder) {
    in.take_seconds = saturating_cast<std::uint64_t>(record.recorder->elapsed().value_or(0.0));
  }
  in.prompter_playable = prompter_script().has_value();
  // Playing is what a press of the row would stop: a scrolling prompter, or one counting down to scroll.
  const auto& shown = prompter.room.state;
  in.prompter_playing = shown && !controllers::toggle_wants_play(&*shown);
  in.take_controls_shown = take_panel.shown;
  in.updater_ready = updater.can_check();
  return menu_bar::Model::make(in);
}

void open_route_tick(Editor& e, ui::Context<Editor>& cx) {
  for (const open_route::Batch& batch : open_route::take()) {
    std::string listed;
    for (const auto& link : batch)
      listed += fmt::format("{}\"{}\"", listed.empty() ? "" : ", ", open_route::redacted(link));
    log::diagnostic(fmt::format("asked to open [{}]", listed));
    open_route::Plan plan = open_route::plan(batch);
    std::vector<std::string> messages = std::move(plan.messages);
    for (const std::optional<std::string>& code : plan.sign_in_codes) {
      if (auto refusal = e.account_browser_return(code, cx)) messages.push_back(std::move(*refusal));
    }
    if (plan.package) {
      const std::filesystem::path package = *plan.package;
      if (!take_running(e)) {
        log::diagnostic(fmt::format("opening {} from the system", project_folder::path_string(package)));
        e.open_package(package, cx);
        if (e.notice && std::holds_alternative<State::Start>(e.state.value)) messages.push_back(*e.notice);
      } else {
        messages.push_back(fmt::format("{} wasn't opened: a take is running. Open it again once it's done.",
                                       library::package_name(package.native())));
      }
    }
    if (!messages.empty()) {
      std::string note;
      for (const auto& message : messages) {
        log::diagnostic(message);
        note += (note.empty() ? "" : " ") + message;
      }
      e.route_note = std::move(note);
    }
    cx.notify();
  }
}

// 14. The script library: pending text written once typing has paused a whole second, then outside changes
// looked for at most once a second while the Recording room shows.
void script_library_tick(Editor& e, Instant now, ui::Context<Editor>& cx) {
  scripts::ScriptLibrary& library = e.scripts;
  const std::optional<scripts::OpenScript>& open = library.open;
  if (open && open->dirty && !open->lost && (!open->last_typed || now - *open->last_typed >= std::chrono::seconds(1))) {
    if (library.flush()) cx.notify();
  }
  // A remote controller loaded a script: the editor box follows once.
  if (std::exchange(e.script_sync_wanted, false)) {
    e.script_sync_editor(cx);
    cx.notify();
  }
  if (e.room == Room::editing) return;
  if (e.scripts_checked && now - *e.scripts_checked < std::chrono::seconds(1)) return;
  e.scripts_checked = now;
  if (!library.poll()) return;
  // Another program changed the folders: the open script may have gone (nothing to remember any more) or
  // been read again (the box follows).
  if (!library.open) e.script_remember();
  e.script_sync_editor(cx);
  cx.notify();
}

void Editor::menu_bar_record(ui::Context<Editor>& cx) {
  if (room == Room::editing) set_room(Room::recording, cx);
  // Pressed before the room knows its devices: the window task presses again once the list is in.
  if (!rec_room.listed || rec_room.listing) {
    waiting_record = true;
    return;
  }
  record_request(true, cx);
  if (record.phase != record::Phase::idle || !record.problem) return;
  log::diagnostic(fmt::format("menu bar: Record refused: {}", *record.problem));
  bring_window_forward(*this);
  if (!stay_behind) ui::activate(cx.app());
  cx.notify();
}

void app_event_tick(Editor& e, ui::Context<Editor>& cx) {
  save_pane_widths(e);                                                     // 1, 2
  open_route_tick(e, cx);                                                  // 3
  follow_status_item(e);                                                   // 4
  e.window_visible = e.window.get() && ui::is_on_screen(*e.window.get());  // 5
  if (menu_bar::take_reopened()) {                                         // 6
    log::diagnostic("the Dock icon: the window shows");
    bring_window_forward(e);
    if (!e.stay_behind) ui::activate(cx.app());
    cx.notify();
  }
  if (e.waiting_record && e.rec_room.listed && !e.rec_room.listing) {  // 7
    e.waiting_record = false;
    e.menu_bar_record(cx);
  }
  for (const menu_bar::Action action : menu_bar::take()) perform(e, action, cx);           // 8
  follow_main_window(e);                                                                   // 9, 10
  e.take_panel_tick(cx);                                                                   // 11
  e.capture_out_tick(cx);                                                                  // 12
  if (e.agent_access.ui.access) e.agent_access.ui.access->set_busy(agent_access_busy(e));  // 13
  script_library_tick(e, cx.app().dispatcher().now(), cx);                                 // 14
}

void start_app_event_task(ui::Context<Editor>& cx) {
  cx.spawn([](ui::WeakEntity<Editor> editor, ui::App& app) -> ui::Task<void> {
      for (;;) {
        co_await app.background().timer(ui::Delay::from_milliseconds(kAppEventPeriod.count()));
        auto ticked = editor.update([](Editor& e, ui::Context<Editor>& cx) { app_event_tick(e, cx); });
        if (!ticked) co_return;
      }
    }).detach();
}

}  // namespace corvelin::app::editor
