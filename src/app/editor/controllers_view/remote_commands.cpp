/*
 * Carries out what the connected remotes ask of the editor. controllers_tick drains the server's
 * events; for a command, carry_out decodes it and picks a helper, which acts on the editor and
 * returns a short reply for the log. Publishing follows each command and closes each tick. Play,
 * pause and reset also edit the helper's last report, when there is one, so a later command in the
 * same batch sees their effect before the helper has reported again.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/annotation.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/controllers_ui.h"
#include "app/controllers/wire_commands.h"
#include "app/controllers/wire_messages.h"
#include "app/editor/controllers_view/controllers_view.h"
#include "app/editor/editor.h"
#include "core/json/enum_words.h"
#include "core/log/log.h"
#include "core/overloaded.h"
#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app::editor {

// Named, so that the unity batches of the library do not mix these helpers with other files'.
namespace remote_commands_parts {

namespace cs = controllers::server;
namespace wire = controllers::wire;
using corvelin::prompter::ToPrompter;
using corvelin::prompter::VoiceSyncState;
using record::Phase;
using Action = wire::PrompterAction;

// The words appear in the replies to record commands. Without a default the compiler can point out
// a phase that has no case; the last return covers values outside the enum.
std::string_view phase_name(Phase phase) {
  switch (phase) {
    case Phase::idle: return "Idle";
    case Phase::counting: return "Counting";
    case Phase::starting: return "Starting";
    case Phase::rolling: return "Rolling";
    case Phase::stopping: return "Stopping";
    case Phase::landing: return "Landing";
  }
  return "Idle";
}

// In these three states controllers_play turns a remote's play or pause away, except while a
// countdown is running.
bool voice_driving(const Editor& e) {
  const VoiceSyncState state = e.prompter.voice.state();
  return state == VoiceSyncState::listening || state == VoiceSyncState::tracking || state == VoiceSyncState::holding;
}

// The helper's last report while it runs; none while it is off or has not reported.
corvelin::prompter::PrompterState* prompter_state(Editor& e) {
  // The pointer leads into the room's own state, so writes through it change the stored report.
  // Fetch it anew for each command, since a new report or a stopped helper can leave it stale.
  prompter::PrompterRoom& room = e.prompter.room;
  return room.running() && room.state ? &*room.state : nullptr;
}

// Gathers what the drawing host needs for one call. It also has a side effect: the overlay's
// preferred screen is set to the current target, or cleared without one, so a changed display
// setting takes hold with the next drawing message.
controllers::annotation::AnnotationContext annotation_record(Editor& e) {
  const std::optional<controllers::DrawScreen> target = e.annotation_target();
  controllers::annotation::AnnotationContext context;
  if (controllers::annotation::AnnotationHost* host = e.controllers.host.get())
    host->overlay.preferred_screen = target ? std::optional(target->id) : std::nullopt;
  if (target) context.display = controllers::annotation::AnnotationContext::Display{target->id, target->name};
  // The window number is a signed 64-bit value and the context takes 32 unsigned bits. A value
  // such as -1 or 4294967296 is left out, not wrapped into another window's number.
  if (const std::optional<std::int64_t> window = e.prompter.room.window();
      window && *window >= 0 && *window <= std::numeric_limits<std::uint32_t>::max()) {
    context.prompter_window = static_cast<std::uint32_t>(*window);
  }
  // The host calls the sink only while it handles this very call.
  context.sink = [&e](corvelin::record::AnnotationEvent event) { e.controllers_do(std::move(event)); };
  return context;
}

// A reader set on the editor takes the place of the window system's list.
std::vector<controllers::DrawScreen> screens_now(const Editor& e) {
  return e.controllers.read_screens ? e.controllers.read_screens() : controllers_view::draw_screens();
}

// Checks run in the order script, running prompter, range, and the first that fails gives the
// reply. With three chapters the targets 0 to 2 are accepted, while 3 answers "no chapter 3".
std::string chapter_move(Editor& e, controllers::ChapterMove move, std::uint64_t amount) {
  const std::optional<prompter::PrompterScript> script = e.prompter_script();
  if (!script) return "no script";
  if (!e.prompter.room.running()) return "the prompter is off";
  const corvelin::prompter::PrompterState* state = prompter_state(e);
  // Without a report, or with one that names no chapter, the move counts from chapter 0.
  const std::int64_t current = state ? state->chapter.value_or(0) : 0;
  const std::int64_t target = controllers::chapter_target(move, current, amount);
  if (target < 0 || static_cast<std::uint64_t>(target) >= script->chapters.size())
    return fmt::format("no chapter {}", target);
  e.prompter.room.chapter(static_cast<std::size_t>(target));
  return fmt::format("chapter {}", target);
}

std::string speed_to(Editor& e, double wanted) {
  // Clamping comes before the comparison, so pushing on at the limit neither saves the settings
  // nor sends a message. The reply gives the clamped speed, not the one asked for.
  const double speed = corvelin::prompter::clamp_speed(wanted);
  if (speed != e.prompter.settings.speed) {
    e.prompter.settings.speed = speed;
    e.prompter.settings.save_into(e.settings);
    e.save_settings();
    // The message carries sixty times the setting: a speed of 1.5 goes out as 90.
    e.prompter.room.send(ToPrompter{ToPrompter::Speed{speed * 60}});
  }
  return fmt::format("speed {}", corvelin::prompter::speed_text(speed));
}

void manual(Editor& e, controllers::Manual direction) {
  e.controllers.clutch.manual = direction;
  // Stays empty for Manual::none, and the message is sent all the same: an empty direction is how
  // the scrolling is told to stop.
  std::optional<corvelin::prompter::ManualScroll> sent;
  if (direction == controllers::Manual::up) sent = corvelin::prompter::ManualScroll::up;
  if (direction == controllers::Manual::down) sent = corvelin::prompter::ManualScroll::down;
  e.prompter.room.send(ToPrompter{ToPrompter::Manual{sent}});
}

// The outer pedals scroll while held, left for up and the other for down, and releasing either
// stops. The centre pedal is a clutch that reverses play for as long as it is held: pressed during
// play it pauses, and the release resumes; pressed while paused it starts play, and the release
// then changes nothing.
std::string pedal(Editor& e, wire::Pedal which, bool down) {
  controllers::Clutch& clutch = e.controllers.clutch;
  if (which != wire::Pedal::center) {
    if (!down) {
      manual(e, controllers::Manual::none);
      return "scroll stop";
    }
    const bool up = which == wire::Pedal::left;
    manual(e, up ? controllers::Manual::up : controllers::Manual::down);
    return up ? "scroll up" : "scroll down";
  }
  if (down) {
    // During a countdown is_playing is false, so a press then asks for play and is told "already
    // playing"; it does not cancel the countdown.
    const corvelin::prompter::PrompterState* state = prompter_state(e);
    if (state && state->is_playing) {
      // Remembers that this press asked for the pause, which the release needs to know before it
      // starts play again.
      clutch.paused_by_pedal = true;
      return fmt::format("clutch: {}", e.controllers_play(false));
    }
    return fmt::format("clutch: {}", e.controllers_play(true));
  }
  if (!clutch.paused_by_pedal) return "nothing";
  // Cleared before resuming, so a second release without a press in between answers "nothing".
  clutch.paused_by_pedal = false;
  return fmt::format("clutch: {}", e.controllers_play(true));
}

// Each kind of action needs its own arm here, or the visit does not compile. A relative speed
// change is added to the saved setting and then takes the same clamped path as an absolute one.
std::string prompter_action(Editor& e, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const Action::TogglePlay&) {
            const corvelin::prompter::PrompterState* state = prompter_state(e);
            return e.controllers_play(controllers::toggle_wants_play(state));
          },
          [&](const Action::NextChapter&) { return chapter_move(e, controllers::ChapterMove::next, 0); },
          [&](const Action::PrevChapter&) { return chapter_move(e, controllers::ChapterMove::previous, 0); },
          [&](const Action::JumpChapter& jump) { return chapter_move(e, controllers::ChapterMove::jump, jump.index); },
          [&](const Action::SpeedBy& by) { return speed_to(e, e.prompter.settings.speed + by.change); },
          [&](const Action::SetSpeed& set) { return speed_to(e, set.speed); },
          [&](const Action::Reset&) -> std::string {
            if (!e.prompter.room.running()) return "the prompter is off";
            // The stored report is rewound along with the helper, so a play command right after
            // the reset no longer finds it playing or counting down. The chapter goes to 0 only if
            // the report had one.
            if (corvelin::prompter::PrompterState* state = prompter_state(e)) {
              state->is_playing = false;
              state->countdown.reset();
              state->progress = 0;
              if (state->chapter) state->chapter = 0;
            }
            e.prompter.room.send(ToPrompter{ToPrompter::Reset{}});
            return "reset";
          },
          [&](const Action::PedalDown& down) { return pedal(e, down.pedal, true); },
          [&](const Action::PedalUp& up) { return pedal(e, up.pedal, false); },
      },
      action.value);
}

std::string load_script(Editor& e, const std::string& id) {
  // Choosing comes first: an unknown id returns here, before any setting is saved or any remote is
  // told.
  if (!e.scripts.choose(id)) return fmt::format("no script {}", id);
  e.script_sync_wanted = true;
  // Loading the script that is already the saved one skips the write to the settings.
  if (e.settings.recordScript != id) {
    e.settings.recordScript = id;
    e.save_settings();
  }
  // Read after the choice, so the entry is the one now open. Without an entry or a server the
  // broadcast is skipped, and the running prompter is still given the script below.
  if (const format::Script* entry = e.scripts.open_entry(); entry && e.controllers.server) {
    const wire::ScriptData data = wire::ScriptData::of(*entry);
    e.controllers.server->broadcast_script_loaded(data);
    // Announced here, so the publish that follows does not say it twice.
    e.controllers.announced_script = data.id;
  }
  if (e.prompter.room.running()) e.prompter.room.set_script(e.prompter_script());
  return fmt::format("loaded {}", id);
}

// Lists the user's own scripts before those of the hub and sends them to the asking client alone.
// The reply counts both, so 3 and 2 give "script list (5)", whether or not the send succeeded.
std::string script_list(Editor& e, std::uint64_t client) {
  std::vector<wire::ScriptSummary> list;
  for (const format::Script& script : e.scripts.mine) list.push_back(wire::ScriptSummary::of(script));
  for (const format::Script& script : e.scripts.hub) list.push_back(wire::ScriptSummary::of(script));
  if (e.controllers.server)
    (void)e.controllers.server->shared->send(client, cs::Outgoing{cs::Outgoing::Text{wire::script_list_message(list)}});
  return fmt::format("script list ({})", list.size());
}

std::string record_action(Editor& e, const wire::RecordAction& action, ui::Context<Editor>& cx) {
  using R = wire::RecordAction;
  return std::visit(Overloaded{
                        [&](const R::Start&) -> std::string {
                          // A second start during the countdown is turned away with "not idle
                          // (Counting)" and cannot begin another take.
                          if (e.record.phase != Phase::idle)
                            return fmt::format("not idle ({})", phase_name(e.record.phase));
                          e.record_request(e.room == Room::recording, cx);
                          // The phase is read again after the request, so the reply shows what the
                          // request led to.
                          return fmt::format("record ({})", phase_name(e.record.phase));
                        },
                        [&](const R::Stop&) -> std::string {
                          e.record_stop(cx);
                          return fmt::format("stop ({})", phase_name(e.record.phase));
                        },
                        [&](const R::PauseToggle&) -> std::string {
                          e.record_verb(record_view::RecordVerb::pause_resume, cx);
                          return "pause/resume";
                        },
                        [&](const R::Retake&) -> std::string {
                          e.record_verb(record_view::RecordVerb::retake, cx);
                          return "retake";
                        },
                        [&](const R::Marker& marker) -> std::string {
                          // A marker needs a rolling take. One sent without a name is called
                          // "Marker", and without a recorder the answer is "marker not taken".
                          if (e.record.phase != Phase::rolling) return "not rolling";
                          bool taken = false;
                          if (e.record.recorder)
                            taken = e.record.recorder->marker_named(marker.name.value_or("Marker"));
                          cx.notify();
                          return taken ? "marker" : "marker not taken";
                        },
                    },
                    action.value);
}

std::string mode_command(Editor& e, const wire::ModeRemoteCommand& command, ui::Context<Editor>& cx) {
  using M = wire::ModeRemoteCommand;
  using wire::AppMode;
  // Leaves the room as it is unless recording is idle, so neither command that uses it switches
  // rooms during a take.
  const auto to_editing = [&] {
    if (e.record.phase == Phase::idle) e.set_room(Room::editing, cx);
  };
  return std::visit(
      Overloaded{
          [&](const M::Arm& arm) -> std::string {
            // Arming the recorder only shows its room and starts no take. Any other mode goes on
            // to the prompter below.
            if (arm.mode == AppMode::recorder) {
              e.set_room(Room::recording, cx);
              return "the Recording room";
            }
            if (e.prompter.room.running()) return "the prompter is on already";
            // The prompter comes back where the settings last had it, or floating if no output was
            // saved.
            const auto output = e.prompter.settings.output.value_or(corvelin::prompter::PlaceMode::floating);
            e.prompter_set_output(output, cx);
            return output == corvelin::prompter::PlaceMode::external ? "prompter external" : "prompter floating";
          },
          [&](const M::Disarm& disarm) -> std::string {
            if (disarm.mode == AppMode::recorder) {
              // Checked here as well as in to_editing, so that the remote hears a refusal and not
              // the name of a room it did not get.
              if (e.record.phase != Phase::idle) return "refused: a take is on";
              to_editing();
              return "the Editing room";
            }
            e.prompter_set_output(std::nullopt, cx);
            return "prompter off";
          },
          [&](const M::Open& open) -> std::string {
            if (open.mode == AppMode::home) return "home has no place here";
            if (open.mode == AppMode::writer) {
              e.set_room(Room::recording, cx);
              return "the Recording room";
            }
            to_editing();
            return "the Editing room";
          },
      },
      command.value);
}

std::string annotation_command(Editor& e, std::uint64_t client, const std::string& name) {
  // The list is refreshed when drawing starts, and before the context is built, because the target
  // display is looked up in it. Later drawing commands use the list as it stands.
  if (name == "annotation_start") e.controllers.screens = screens_now(e);
  if (!e.controllers.host) return "no annotation host";
  const controllers::annotation::AnnotationContext context = annotation_record(e);
  return e.controllers.host->command(client, name, context);
}

// Carries one command out; whether it was for the drawing host, and the reply.
std::pair<bool, std::string> carry_out(Editor& e, std::uint64_t client, const wire::Command& command,
                                       ui::Context<Editor>& cx) {
  using C = wire::CommandResult;
  // Decoding yields one of a closed set of results, and each has an arm below. The state arm
  // changes nothing itself: the tick publishes after every command. The drawing flag is set by the
  // annotation arm alone and turns that publish's argument to false.
  const C result = wire::handle_command(command);
  bool drawing = false;
  std::string reply =
      std::visit(Overloaded{
                     [&](const C::Devovoru& prompter) { return prompter_action(e, prompter.action); },
                     [&](const C::State&) -> std::string { return "state"; },
                     [&](const C::LoadScript& load) { return load_script(e, load.id); },
                     [&](const C::ScriptList&) { return script_list(e, client); },
                     [&](const C::Record& record) { return record_action(e, record.action, cx); },
                     [&](const C::Mode& mode) { return mode_command(e, mode.command, cx); },
                     [&](const C::ModeRefused& refused) { return fmt::format("refused {}", word_of(refused.reason)); },
                     [&](const C::Annotation& annotation) {
                       drawing = true;
                       return annotation_command(e, client, annotation.name);
                     },
                     [&](const C::Unknown& unknown) { return fmt::format("unknown {}: state", unknown.text); },
                 },
                 result.value);
  return {drawing, std::move(reply)};
}

}  // namespace remote_commands_parts

namespace command_parts = remote_commands_parts;

void Editor::controllers_tick(ui::Context<Editor>& cx) {
  if (!controllers.server) return;
  // Takes the waiting events out in one go and handles them in their order, so a command sees what
  // the ones before it did.
  std::vector<command_parts::cs::ServerEvent> events = controllers.server->events.drain();
  bool redraw = false;
  for (command_parts::cs::ServerEvent& event : events) {
    std::visit(
        Overloaded{
            [&](command_parts::cs::ServerEvent::Command& c) {
              redraw = true;
              auto [drawing, reply] = command_parts::carry_out(*this, c.client, c.command, cx);
              ++controllers.commands_done;
              std::string line = fmt::format("{} → {}", c.command.command, reply);
              log::diagnostic(fmt::format("controllers: {}", line));
              // The line is moved only after it has been logged; the count and this last line stay
              // in the editor's state.
              controllers.last_line = std::move(line);
              // Published inside the loop, so the outcome of one command goes out before the next
              // is carried out.
              controllers_publish(!drawing);
            },
            [&](command_parts::cs::ServerEvent::Joined& joined) {
              redraw = true;
              log::diagnostic(
                  fmt::format("controllers: Joined {{ client: {} }} (client {})", joined.client, joined.client));
            },
            [&](command_parts::cs::ServerEvent::Left& left) {
              redraw = true;
              log::diagnostic(fmt::format("controllers: Left {{ client: {} }} (client {})", left.client, left.client));
              // Only the client that holds the drawing session ends it by leaving; when another
              // remote goes, the drawing continues.
              if (controllers.host && controllers.host->connection() == left.client) controllers.host->stop_session();
            },
            [&](command_parts::cs::ServerEvent::AnnotationSnapshot& snapshot) {
              // This return leaves the lambda, not the tick, so the remaining events are still
              // handled.
              if (!controllers.host || !snapshot.message) return;
              const auto context = command_parts::annotation_record(*this);
              if (controllers.host->snapshot(snapshot.client, *snapshot.message, context)) redraw = true;
            },
            [&](command_parts::cs::ServerEvent::AnnotationDelta& delta) {
              if (!controllers.host || !delta.message) return;
              const auto context = command_parts::annotation_record(*this);
              // The host says whether the change altered anything to show, which saves a redraw
              // for those that did not.
              if (controllers.host->delta(delta.client, *delta.message, context)) redraw = true;
            },
            [&](command_parts::cs::ServerEvent::TokenMinted& minted) {
              redraw = true;
              // The server made this token, so the editor must store it and save it at once for it
              // to outlast the session.
              settings.remoteAccessToken = std::move(minted.token);
              save_settings();
            },
            [&](command_parts::cs::ServerEvent::Note& note) {
              redraw = true;
              log::diagnostic(fmt::format("controllers: {}", note.text));
              controllers::add_note(controllers, std::move(note.text));
            },
        },
        event.value);
  }
  // Runs even when no event came in, so changes made in the editor itself are offered to the
  // remotes as well.
  controllers_publish(false);
  // One notification covers the whole batch, however many events asked for a redraw.
  if (redraw) cx.notify();
}

// Asks for play or pause and returns the reply. The stored report decides whether there is
// anything to do, and it is changed together with each message sent, so repeated commands do not
// act twice while the helper's next report is on its way.
std::string Editor::controllers_play(bool play) {
  prompter::PrompterRoom& room = prompter.room;
  if (!room.running()) return "the prompter is off";
  if (!prompter_script()) return "no script";
  corvelin::prompter::PrompterState* state = command_parts::prompter_state(*this);
  // With no report yet there is nothing to compare with: play is sent as asked, and pause is
  // answered as already done.
  if (!state) {
    if (command_parts::voice_driving(*this)) return "Voice Follow is driving";
    if (!play) return "already paused";
    room.send(corvelin::prompter::ToPrompter{corvelin::prompter::ToPrompter::Play{}});
    return "play";
  }
  // A running countdown skips the voice check, so it can still be cancelled while Voice Follow is
  // on.
  if (!state->countdown && command_parts::voice_driving(*this)) return "Voice Follow is driving";
  if (state->is_playing) {
    if (play) return "already playing";
    state->is_playing = false;
    state->countdown.reset();
    room.send(corvelin::prompter::ToPrompter{corvelin::prompter::ToPrompter::Pause{}});
    return "pause";
  }
  // A countdown counts as playing: another play is refused, while a pause goes on to cancel it
  // below.
  if (play && state->countdown) return "already playing";
  if (!play && !state->countdown) return "already paused";
  if (!play) {
    state->countdown.reset();
    room.send(corvelin::prompter::ToPrompter{corvelin::prompter::ToPrompter::Pause{}});
    return "pause";
  }
  state->is_playing = true;
  room.send(corvelin::prompter::ToPrompter{corvelin::prompter::ToPrompter::Play{}});
  // The helper counts down before it scrolls from the top.
  if (prompter.settings.countdown && state->offset == 0) {
    // Mirrors the helper's countdown in the stored report. With the countdown on and offset 0 the
    // report becomes not playing with 3 to go, so a second play answers "already playing" and a
    // pause cancels. With offset 40 it stays at playing.
    state->is_playing = false;
    state->countdown = 3;
  }
  return "play";
}

}  // namespace corvelin::app::editor
