/*
 * Runs the editor's end of the remote controllers' server: it starts or rebinds the server, looks
 * after its access token, feeds it the prompter, script and recording state, and describes it in a
 * dump line. The settings hold the lasting choices, so the network switch and a new token are
 * saved there before a running server is told. A background loop waits on the server's doorbell
 * and brings a ring back to the editor as a tick. A failed listen leaves no server, so the methods
 * check for one before using it.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/admission.h"
#include "app/controllers/annotation.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/controllers_ui.h"
#include "app/controllers/wire_messages.h"
#include "app/editor/controllers_view/controllers_view.h"
#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "core/files/suite_names.h"
#include "core/log/log.h"
#include "core/prompter/prompter_messages.h"
#include "record/feedback/annotation_preview.h"
#include "record/feedback/x11_overlay_panel.h"
#include "ui/core/app.h"

namespace corvelin::app::editor::controllers_view {

// The host's outbox is built on the server's shared state, not on the server object, so the host
// sends through the same state the server works with.
std::unique_ptr<controllers::annotation::AnnotationHost> annotation_host(
    const controllers::server::ControllerServer& server) {
  // X11 asks nobody before a screen is captured, so the host's two permission callbacks keep their "yes".
  return std::make_unique<controllers::annotation::AnnotationHost>(
      std::make_unique<corvelin::record::feedback::X11OverlayPanel>(""),
      std::make_shared<corvelin::record::feedback::ScreenCapturePreview>(),
      controllers::annotation::server_outbox(controllers::server::ServerHandle(server.shared)));
}

// Reads the screens afresh on each call and keeps only the id and name of each.
std::vector<controllers::DrawScreen> draw_screens() {
  std::vector<controllers::DrawScreen> out;
  for (const prompter::Screen& screen : prompter_view::read_screens()) out.push_back({screen.id, screen.name});
  return out;
}

}  // namespace corvelin::app::editor::controllers_view

namespace corvelin::app::editor {

// Named, so that the unity batches of the library do not mix these helpers with other files'.
namespace controllers_control_parts {

namespace cs = controllers::server;
namespace wire = controllers::wire;
using record::Phase;

std::string_view flag(bool value) { return value ? "true" : "false"; }

// A take counts from starting until landing is over, so remotes are told of a recording in all
// four phases, not only while it rolls.
bool take_under_way(Phase phase) {
  return phase == Phase::starting || phase == Phase::rolling || phase == Phase::stopping || phase == Phase::landing;
}

// Only a failure carries its sentence; a state that matches none of the tests reads as off.
std::string preview_word(const controllers::annotation::PreviewState& state) {
  using P = controllers::annotation::PreviewState;
  if (std::holds_alternative<P::Starting>(state.value)) return "starting";
  if (std::holds_alternative<P::On>(state.value)) return "on";
  if (std::holds_alternative<P::Paused>(state.value)) return "paused";
  if (const auto* failed = std::get_if<P::Failed>(&state.value)) return fmt::format("failed({})", failed->sentence);
  return "off";
}

template <class T>
std::string or_none(const std::optional<T>& value) {
  return value ? fmt::format("{}", *value) : std::string("none");
}

// The host is null until a listen has succeeded, and then the text is just "annotation none".
std::string annotation_text(const controllers::annotation::AnnotationHost* host) {
  if (!host) return "annotation none";
  const auto counts = host->preview_counts();
  return fmt::format(
      "annotation peer {} overlay {} display {} window {} preview {} sent {} dropped {} received {} applied {} logged "
      "{} operator_stops {}",
      or_none(host->connection()), flag(host->overlay.shown), or_none(host->overlay.shown_screen),
      or_none(host->overlay.window_number), preview_word(host->preview_state()), counts.sent, counts.skipped,
      host->received, host->applied, host->recorded, host->operator_stops);
}

// An empty token, which a hand-edited settings file can hold, admits no one: it counts as none, so the next
// switch or pairing makes a real one.
bool has_token(const Settings& settings) { return settings.remoteAccessToken && !settings.remoteAccessToken->empty(); }

// The token itself never reaches the dump.
std::string_view token_word(const Settings& settings) { return has_token(settings) ? "token set" : "no token"; }

// The switch has no default, so a compiler that checks enum switches can point out a new value;
// the return after it covers none.
std::string_view manual_word(controllers::Manual manual) {
  switch (manual) {
    case controllers::Manual::up: return "up";
    case controllers::Manual::down: return "down";
    case controllers::Manual::none: break;
  }
  return "none";
}

}  // namespace controllers_control_parts

namespace control_parts = controllers_control_parts;

// Replaces the server by one made from the settings and the environment. A failure leaves neither
// server nor host and puts the reason in listen_error; a success clears that error.
void Editor::controllers_listen() {
  // The host goes first because its outbox uses the server's shared state, and the old server is
  // let go before the new one asks for what may be the same port.
  controllers.host.reset();
  controllers.server.reset();
  control_parts::cs::ServerOptions options;
  options.token = settings.remoteAccessToken.value_or("");
  options.port = controllers.port;
  options.allow_lan = settings.allowRemotesOnNetwork.value_or(false);
  options.loopback_only =
      controllers::loopback_only_from_variable(environment_value("CORVELIN_CONTROLLERS_LOOPBACK_ONLY"));
  options.bonjour = controllers::bonjour_from_variable(environment_value("CORVELIN_CONTROLLERS_BONJOUR"));
  auto started = control_parts::cs::ControllerServer::start(std::move(options));
  if (!started) {
    log::diagnostic(fmt::format("controllers: {}", started.error()));
    controllers.listen_error = std::move(started.error());
    return;
  }
  std::shared_ptr<control_parts::cs::ControllerServer> server = std::move(*started);
  log::diagnostic(fmt::format(
      "controllers: listening on {} (lan {}, bonjour {})", controllers::addresses_text(server->bound),
      control_parts::flag(server->shared->lan_allowed.load()), control_parts::flag(server->advertisement != nullptr)));
  // Port 0 lets the system pick, so the port is read back from what was bound, for the dump and
  // for a later listen.
  controllers.port = controllers::first_port(server->bound, server->port);
  controllers.listen_error.reset();
  // Must come before the move below, which leaves the local pointer null.
  controllers.host = controllers_view::annotation_host(*server);
  controllers.server = std::move(server);
}

// Saves the network choice and applies it at once, making a token first if there is none.
void Editor::controllers_set_lan(bool on, ui::Context<Editor>& cx) {
  if (on) {
    settings.allowRemotesOnNetwork = true;
  } else {
    // Off is stored as no value, which controllers_listen reads as false.
    settings.allowRemotesOnNetwork.reset();
  }
  if (!control_parts::has_token(settings)) settings.remoteAccessToken = controllers::admission::generate_token();
  save_settings();
  // With no server, turning the switch either way tries to start one, from the settings just
  // saved.
  if (!controllers.server) {
    controllers_listen();
    cx.notify();
    return;
  }
  control_parts::cs::ControllerServer& server = *controllers.server;
  // The token can be dereferenced, as a missing or empty one was filled above.
  server.set_token(*settings.remoteAccessToken);
  // Rebinding drops every client, so it is done only when the choice really changed or nothing is
  // bound.
  if (server.shared->lan_allowed.load() != on || server.bound.empty()) {
    server.shared->lan_allowed = on;
    // Listening stops before the clients are dropped; the other way round, one could connect again
    // on the old addresses in between.
    server.stop_listening();
    server.shared->drop_all();
    server.port = controllers::first_port(server.bound, server.port);
    if (auto listened = server.listen_now(on); !listened) {
      log::diagnostic(fmt::format("controllers: {}", listened.error()));
      // The message is taken before the server is let go. The reference server may dangle after
      // the reset, so this branch has to return without touching it.
      controllers.listen_error = std::move(listened.error());
      controllers.server.reset();
      cx.notify();
      return;
    }
  }
  log::diagnostic(fmt::format("controllers: lan {}: listening on {}, bonjour {}", control_parts::flag(on),
                              controllers::addresses_text(server.bound),
                              control_parts::flag(server.advertisement != nullptr)));
  cx.notify();
}

// Keeps a usable token, unlike controllers_regenerate_token, and makes one only when it is missing
// or empty. Without a server no code is made.
void Editor::controllers_new_code(ui::Context<Editor>& cx) {
  if (!control_parts::has_token(settings)) {
    settings.remoteAccessToken = controllers::admission::generate_token();
    save_settings();
    if (controllers.server) controllers.server->set_token(*settings.remoteAccessToken);
  }
  if (controllers.server) {
    const std::string code = controllers.server->regenerate_pairing_code();
    // The log gets the code's length, not the code.
    log::diagnostic(fmt::format("controllers: a pairing code is showing ({} digits)", code.size()));
  }
  cx.notify();
}

// Replaces the token even when there is a good one. Without a server the new one waits in the
// settings for the next listen.
void Editor::controllers_regenerate_token(ui::Context<Editor>& cx) {
  settings.remoteAccessToken = controllers::admission::generate_token();
  save_settings();
  if (controllers.server) controllers.server->set_token(*settings.remoteAccessToken);
  cx.notify();
}

// Gathers one state from the prompter, the open script and the recorder and hands it to the
// server; force also broadcasts it straight away.
void Editor::controllers_publish(bool force) {
  const prompter::PrompterRoom& room = prompter.room;
  // Null unless the prompter is running and has a state; the playing flag is then false, the
  // positions and times are 0 and the countdown is left unset.
  const corvelin::prompter::PrompterState* shown = room.running() && room.state ? &*room.state : nullptr;
  control_parts::wire::StateData state;
  state.is_playing = shown && shown->is_playing;
  state.scroll_speed = prompter.settings.speed;
  state.scroll_progress = shown ? shown->progress : 0;
  state.current_chapter = shown ? shown->chapter.value_or(0) : 0;
  if (shown) state.countdown_value = shown->countdown;
  state.scroll_offset = shown ? shown->offset : 0;
  state.total_content_height = shown ? shown->content_height : 0;
  state.viewport_height = shown ? shown->viewport_height : 0;
  state.elapsed_time = shown ? shown->elapsed : 0;
  state.estimated_remaining = shown ? shown->remaining : 0;
  const format::Script* script = scripts.open_entry();
  // A script without chapters is treated as no script at all, both in the state and in the script
  // data below.
  if (script && script->chapters.empty()) script = nullptr;
  if (script) {
    state.script_id = script->id.text();
    state.script_name = script->friendly_name;
  }
  if (control_parts::take_under_way(record.phase)) {
    // The recorder can be null even in these phases, hence the fallbacks: not paused, take 1, 0
    // elapsed.
    const corvelin::record::Recorder* recorder = record.recorder.get();
    state.is_recording = true;
    state.is_recording_paused = recorder && recorder->state().paused;
    // Retakes count from 0 and takes from 1, so two retakes mean that take 3 is current.
    state.current_take = recorder ? static_cast<std::int64_t>(recorder->state().retakes) + 1 : 1;
    state.recording_elapsed = recorder ? recorder->elapsed().value_or(0) : 0;
  }
  std::vector<control_parts::wire::AppMode> armed;
  if (room.running()) armed.push_back(control_parts::wire::AppMode::teleprompter);
  // The local room is the prompter's and hides the editor's member, so this-> is needed.
  if (this->room == Room::recording) armed.push_back(control_parts::wire::AppMode::recorder);
  state.armed_modes = control_parts::wire::armed_slugs(armed);

  std::optional<control_parts::wire::ScriptData> data;
  if (script) data = control_parts::wire::ScriptData::of(*script);
  if (!controllers.server) return;
  control_parts::cs::ControllerServer& server = *controllers.server;
  server.set_state(state);
  if (data) {
    // A script is announced once, when its id differs from the last one announced. Clearing the id
    // when no script is open makes the same script be announced again after it is reopened.
    if (controllers.announced_script != data->id) {
      server.shared->broadcast(control_parts::wire::script_loaded_message(*data));
      controllers.announced_script = data->id;
    }
  } else {
    controllers.announced_script.reset();
  }
  server.set_script(std::move(data));
  if (force) server.shared->broadcast_state();
}

// Picks the screen to draw on from the listed ones: the chosen screen, else the main one, else the
// first. With 3 and 5 listed, 7 chosen and 5 as main, it gives 5; with no screens it gives
// nothing.
std::optional<controllers::DrawScreen> Editor::annotation_target() const {
  const std::vector<controllers::DrawScreen>& screens = controllers.screens;
  const auto with_id = [&](std::uint32_t id) -> std::optional<controllers::DrawScreen> {
    const auto found = std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return s.id == id; });
    if (found == screens.end()) return std::nullopt;
    return *found;
  };
  // A chosen screen that is no longer listed falls through to the main one, and the setting stays
  // as it is.
  if (settings.annotationDisplayID) {
    if (auto chosen = with_id(*settings.annotationDisplayID)) return chosen;
  }
  std::optional<std::uint32_t> main;
  // When this callback is set, it replaces reading the screens.
  if (controllers.main_screen) {
    main = controllers.main_screen();
  } else {
    const std::vector<prompter::Screen> listed = prompter_view::read_screens();
    if (const prompter::Screen* screen = prompter::main_screen(listed)) main = screen->id;
  }
  if (main) {
    if (auto found = with_id(*main)) return found;
  }
  if (!screens.empty()) return screens.front();
  return std::nullopt;
}

// Without a recorder the event is dropped, and the recorder's answer is ignored.
void Editor::controllers_do(corvelin::record::AnnotationEvent event) {
  if (record.recorder) (void)record.recorder->annotation(std::move(event));
}

void Editor::controllers_start(ui::Context<Editor>& cx) {
  cx.spawn([](ui::WeakEntity<Editor> editor, ui::App& app) -> ui::Task<void> {
      for (;;) {
        // Looked up anew each round, so a server that was replaced is followed. An empty outer
        // result means the editor is gone and ends the loop; a null doorbell inside means only
        // that there is no server now.
        auto bell = editor.update([](Editor& e, ui::Context<Editor>&) -> std::shared_ptr<control_parts::cs::Doorbell> {
          return e.controllers.server ? e.controllers.server->shared->doorbell : nullptr;
        });
        if (!bell) co_return;
        // Without a server there is nothing to wait on, so the loop looks again after a second.
        if (!*bell) {
          co_await app.background().timer(ui::Delay::from_milliseconds(1'000));
          continue;
        }
        // Named before it is awaited, so the lambda outlives the wait.
        auto waiting = app.background().spawn([doorbell = *bell] { return doorbell->wait(1.0); });
        // The wait runs on the background executor, so the UI thread stays free. Coming back
        // without a ring starts the next round without a tick.
        const bool rang = co_await std::move(waiting);
        if (!rang) continue;
        auto ticked = editor.update([](Editor& e, ui::Context<Editor>& cx) { e.controllers_tick(cx); });
        if (!ticked) co_return;
      }
    }).detach();
}

// Without a server the line is a short one with the port and the last listen error.
std::string Editor::controllers_dump() const {
  if (!controllers.server) {
    return fmt::format("controllers off port {} error \"{}\" done {} {}", controllers.port,
                       controllers.listen_error.value_or(""), controllers.commands_done,
                       control_parts::token_word(settings));
  }
  const control_parts::cs::ControllerServer& server = *controllers.server;
  const std::vector<control_parts::cs::ClientInfo> clients = server.clients();
  std::string lines = "[";
  std::size_t admitted = 0;
  for (const control_parts::cs::ClientInfo& client : clients) {
    // A length above 1 means an entry already follows the opening bracket, so a comma is due.
    if (lines.size() > 1) lines += ", ";
    lines += fmt::format("{}:{}:{}", controllers::address_text(client.peer), client.local ? "loopback" : "network",
                         client.admitted ? "in" : "waiting");
    if (client.admitted) ++admitted;
  }
  lines += "]";
  const control_parts::cs::Stats stats = server.stats();
  // The count after clients covers only admitted ones while the list has them all: one in and one
  // waiting gives 1 and two entries. Of the pairing code, only whether it is showing is told.
  return fmt::format(
      "controllers port {} bound {} lan {} bonjour {} clients {} {} accepted {} admitted {} rejected {} paired {} "
      "commands {} done {} ticks {} states {} last \"{}\" pairing {} {} clutch paused_by_pedal={} manual={} {}",
      controllers::first_port(server.bound, server.port), controllers::addresses_text(server.bound),
      control_parts::flag(server.shared->lan_allowed.load()), control_parts::flag(server.advertisement != nullptr),
      admitted, lines, stats.accepted, stats.admitted, stats.rejected, stats.paired, stats.commands,
      controllers.commands_done, stats.ticks, stats.states, controllers.last_line.value_or(""),
      server.pairing_code() ? "showing" : "none", control_parts::token_word(settings),
      control_parts::flag(controllers.clutch.paused_by_pedal), control_parts::manual_word(controllers.clutch.manual),
      control_parts::annotation_text(controllers.host.get()));
}

}  // namespace corvelin::app::editor
