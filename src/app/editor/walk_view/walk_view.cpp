// The permissions walk: a sheet over the window that takes the person through the camera, microphone and
// screen permissions one at a time, reading their states again every second while it is open.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/device_lists.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/walk_view/walk_actions.h"
#include "app/editor/walk_view/walk_words.h"
#include "app/editor/widgets/widgets.h"
#include "app/shell/model/product_name.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using record::Device;
using record::Permission;
using StepState = record::walk::State;
using record::walk::Step;

// The order of the walk, which walk.step indexes. The permissions read in the background are kept
// in another order: screen, camera, microphone.
constexpr std::array<Step, 3> kWalkSteps = {Step::camera, Step::mic, Step::screen};

// The last step breaks out to the final return, so the function also has an answer for a value
// outside the enumeration.
Device device_of(Step step) {
  switch (step) {
    case Step::camera: return Device::camera;
    case Step::mic: return Device::microphone;
    case Step::screen: break;
  }
  return Device::screen;
}

bool has(const std::vector<Device>& list, Device device) {
  return std::find(list.begin(), list.end(), device) != list.end();
}

// A pending request shows only while the permission is still not asked. Once the system reports an
// answer, that answer wins, even if the request hasn't returned yet.
StepState device_state(Permission permission, bool asking) {
  switch (permission) {
    case Permission::allowed: return StepState::allowed;
    case Permission::notAsked: return asking ? StepState::asking : StepState::notAsked;
    case Permission::denied: return StepState::refused;
    case Permission::restricted: return StepState::restricted;
    case Permission::unavailable: return StepState::unavailable;
  }
  return StepState::refused;
}

enum class Action { allow, settings, relaunch };

// The first action becomes the primary button and the second the plain one beside it; two empty
// ones leave the card without buttons. Settings comes first where the permission is still to be
// switched on there, and reopening comes first where that is the step left.
std::pair<std::optional<Action>, std::optional<Action>> actions_of(StepState state) {
  switch (state) {
    case StepState::notAsked: return {Action::allow, std::nullopt};
    case StepState::refused: return {Action::settings, std::nullopt};
    case StepState::relaunch: return {Action::relaunch, Action::settings};
    case StepState::stillOff:
    case StepState::audioOnly: return {Action::settings, Action::relaunch};
    case StepState::asking:
    case StepState::allowed:
    case StepState::restricted:
    case StepState::unavailable: break;
  }
  return {std::nullopt, std::nullopt};
}

// Amber marks the states a person can still change through the settings or by reopening, red the
// blocked one, green the allowed one. Grey is left for what is unanswered or unavailable.
std::uint32_t chip_colour(StepState state) {
  switch (state) {
    case StepState::allowed: return 0x2FD17A;
    case StepState::restricted: return 0xF87171;
    case StepState::refused:
    case StepState::relaunch:
    case StepState::stillOff:
    case StepState::audioOnly: return 0xD9C142;
    case StepState::notAsked:
    case StepState::asking:
    case StepState::unavailable: break;
  }
  return 0x8A8A8A;
}

std::string_view step_line(Step step) {
  switch (step) {
    case Step::camera: return "Your face, on the recording and in the camera bubble.";
    case Step::mic: return "Your voice. Voice Follow listens to it too, on this computer.";
    case Step::screen: break;
  }
  return "Only needed if you record your screen or a window. The system's sound rides with it.";
}

std::string_view step_icon(Step step) {
  switch (step) {
    case Step::camera: return "icons/camera.svg";
    case Step::mic: return "icons/mic.svg";
    case Step::screen: break;
  }
  return "icons/screen.svg";
}

// An index past the end shows the last step, so a stray walk.step can't read outside the array.
Step shown_step(std::size_t index) { return kWalkSteps[std::min<std::size_t>(index, 2)]; }

// Records what an action would have done, in the log and as the sheet's note, when permissions are
// made up for a check and nothing may really be started.
void walk_said(Editor& e, std::string text) {
  log::diagnostic(fmt::format("a check's walk {}", text));
  e.walk.note = std::move(text);
}

void open_settings(Editor& e, Step step) {
  const std::string_view pane = settings_pane(step);
  if (room_access_of(e)->checks_made_up()) {
    walk_said(e, fmt::format("would open gnome-control-center {}", pane));
    return;
  }
  // The launcher in the walk's state, when set, takes the place of the program found on PATH. A
  // failure goes to the log and leaves the sheet's note as it was.
  Result<void, std::string> opened = open_settings_pane(e.walk.settings_launcher, pane);
  if (!opened) log::diagnostic(fmt::format("the settings couldn't be opened: {}", opened.error()));
}

// Starts a command that waits for this process to end, then quits. The order matters: the choice
// is saved first, the command started next, and the quit comes last, only once the start has
// succeeded.
void quit_and_reopen(Editor& e, ui::Context<Editor>& cx) {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // An unreadable link leaves an empty path, never a half-filled one, for the command to be built
  // from.
  if (error) executable.clear();
  const record::walk::Command command =
      record::walk::relaunch_command(executable, static_cast<std::uint32_t>(getpid()));
  // Ahead of the save, the start and the quit, so a check changes no setting and keeps the program
  // running.
  if (room_access_of(e)->checks_made_up()) {
    walk_said(e, fmt::format("would quit and reopen {}", project_folder::path_string(bundle_of(executable))));
    return;
  }
  // Saved before the quit, since nothing here runs after it. The reopened program then finds the
  // walk marked as shown.
  if (!e.settings.permissionsWalkShown.value_or(false)) {
    e.settings.permissionsWalkShown = true;
    e.save_settings();
  }
  Result<void, std::string> started = e.walk.starter ? e.walk.starter(command.program, command.arguments)
                                                     : start_detached(command.program, command.arguments);
  // With nothing started to bring the program back, quitting would just close it. It stays open
  // and the note asks the person to do it by hand.
  if (!started) {
    e.walk.note = fmt::format("couldn't reopen by itself ({}): quit and open it again", started.error());
    return;
  }
  log::diagnostic("Quit & Reopen");
  // A quit function set in the walk's state replaces the real one, so the path up to here can run
  // without ending the process.
  if (e.walk.quit) {
    e.walk.quit();
  } else {
    cx.app().quit();
  }
}

void press(Editor& e, Step step, Action action, ui::Context<Editor>& cx) {
  switch (action) {
    case Action::allow: e.walk_ask(device_of(step), cx); break;
    case Action::settings: open_settings(e, step); break;
    case Action::relaunch: quit_and_reopen(e, cx); break;
  }
  // One redraw for all three actions, which also brings up a note that one of them may have left.
  cx.notify();
}

// Reads the permissions on a background thread and brings them back to the editor. The job holds
// only the shared access object; the editor is touched through the weak handle afterwards, and if
// it has gone by then the result is dropped.
ui::Task<void> walk_read_task(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<record::Access> access) {
  auto job = app.background().spawn([access]() {
    // This order, screen, camera, microphone, is what the indices 0, 1 and 2 mean wherever
    // read_states is used.
    std::array<Permission, 3> states{access->status(Device::screen), access->status(Device::camera),
                                     access->status(Device::microphone)};
    return std::make_pair(states, access->audio_only_listed());
  });
  auto [states, audio_only] = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    WalkState& walk = e.walk;
    // Cleared before the early return below; left set, it would make walk_read turn away all later
    // reads.
    walk.reading = false;
    ++walk.reads;
    // An unchanged reading redraws nothing, so the reading each second costs no rebuild. The first
    // one always passes, as read_states has no value yet.
    if (walk.read_states == states && walk.audio_only == audio_only) return;
    walk.read_states = states;
    walk.audio_only = audio_only;
    // While a request is pending its own answer will set the room's permission, so a reading taken
    // meanwhile doesn't overwrite it. The walk's copy above is replaced either way.
    if (!has(e.room_devices.asking, Device::camera)) e.room_devices.permissions.camera = states[1];
    if (!has(e.room_devices.asking, Device::microphone)) e.room_devices.permissions.mic = states[2];
    cx.notify();
  });
}

// Waits for the system's answer to one request, up to 60 seconds, on a background thread so the
// window stays responsive. Back on the editor it clears the pending marks, files the answer and
// brings the recording room up to date.
ui::Task<void> walk_ask_task(ui::WeakEntity<Editor> weak, ui::App& app, Device device,
                             std::shared_ptr<record::Access> access) {
  auto job = app.background().spawn([access, device]() { return access->request(device, std::chrono::seconds(60)); });
  const Permission answer = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    std::erase(e.walk.asking, device);
    // The screen was never put on this list, so for it the erase finds nothing.
    std::erase(e.room_devices.asking, device);
    auto& read = e.walk.read_states;
    switch (device) {
      case Device::screen:
        // Having asked is remembered besides the answer: from here walk_states shows an unallowed
        // screen as waiting for a reopen and no longer as not asked.
        e.walk.screen_asked = true;
        e.room_devices.permissions.screen_asked = true;
        // Written to the settings once, so that a later run can tell "still off" from "not asked".
        if (!e.settings.screenRecordingAsked.value_or(false)) {
          e.settings.screenRecordingAsked = true;
          e.save_settings();
        }
        // Before the first reading is back there is nothing to patch, and that reading will bring
        // its own value.
        if (read) (*read)[0] = answer;
        break;
      case Device::camera:
        e.room_devices.permissions.camera = answer;
        if (read) (*read)[1] = answer;
        break;
      case Device::microphone:
        e.room_devices.permissions.mic = answer;
        if (read) (*read)[2] = answer;
        break;
    }
    log::diagnostic(
        fmt::format("the walk asked for the {}: {}", record::debug_name(device), record::debug_name(answer)));
    // The time of the last check is dropped before the sync, so the sync doesn't meet one made
    // before this answer.
    e.live_state.picks_checked_at.reset();
    e.record_live_sync(cx);
    cx.notify();
  });
}

// Reads again every second while the walk is open; ends at the first wake-up after it closed.
ui::Task<void> walk_reread_task(ui::WeakEntity<Editor> weak, ui::App& app) {
  for (;;) {
    // The wait comes first because walk_show has already made the first reading.
    co_await app.background().timer(ui::Delay::from_seconds(1));
    auto open = weak.update([](Editor& e, ui::Context<Editor>& cx) {
      if (!e.walk.open) return false;
      // A reading still under way makes this return at once, so slow ones don't pile up.
      e.walk_read(cx);
      return true;
    });
    // No value means the editor is gone, false that the walk was closed; either ends the loop.
    if (!open || !*open) co_return;
  }
}

ui::Div walk_button(Editor& e, const char* id, const char* label, bool primary, Step step, Action action,
                    ui::Context<Editor>& cx) {
  // With made-up permissions, a launcher or a program on PATH the button can do something.
  // Otherwise it is drawn disabled with a tip that says why and gets no click handler. It is still
  // marked under its id, so it can be found.
  if (action == Action::settings && !room_access_of(e)->checks_made_up() && !e.walk.settings_launcher &&
      !settings_program()) {
    return marked(controls::tip(controls::enabled(
                                    button_shape(id, label, primary).relative(),
                                    primary ? controls::ControlKind::primary : controls::ControlKind::secondary, false),
                                "No settings program found"),
                  id, e);
  }
  ui::Div element = button(id, label, primary);
  element.relative();
  // The step and action are captured as they were at this build, so the press acts on the button
  // the person saw, even if the walk has moved on.
  element.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(),
      [step, action](Editor& ed, ui::Window&, ui::Context<Editor>& c) { press(ed, step, action, c); }));
  return marked(std::move(element), id, e);
}

ui::Div action_button(Editor& e, Action action, bool primary, Step step, ui::Context<Editor>& cx) {
  switch (action) {
    case Action::allow: return walk_button(e, "walk-ask", "Allow\u2026", primary, step, action, cx);
    case Action::settings: return walk_button(e, "walk-settings", "Open Settings", primary, step, action, cx);
    case Action::relaunch: break;
  }
  return walk_button(e, "walk-relaunch", "Quit & Reopen", primary, step, action, cx);
}

// The template lets each footer button bring its own lambda. The wrapper redraws after it, so the
// lambdas only have to change the state.
template <class F>
ui::Div footer_button(Editor& e, const char* id, const char* label, bool primary, F f, ui::Context<Editor>& cx) {
  ui::Div element = button(id, label, primary);
  element.relative();
  element.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    f(ed, c);
    c.notify();
  }));
  return marked(std::move(element), id, e);
}

// One entry of the strip over the card. Lighter text and a coloured border mark the step on show,
// while the state's word keeps its own colour on all of them.
ui::Div step_pill(Editor& e, Step step, StepState state, bool current) {
  const std::string id = fmt::format("walk-step-{}", word_of(step));
  return marked(
      ui::div()
          .id(id)
          .relative()
          .flex_1()
          .min_w(0)
          .h(30)
          .padding_x(10)
          .flex()
          .flex_row()
          .items_center()
          .justify_between()
          .gap(6)
          .rounded(8)
          .border(1)
          .border_colour(ui::rgb(current ? 0x7A1F00 : 0x181818))
          .bg(ui::rgb(current ? 0x1F1F1F : 0x171717))
          .text_size(11.5f)
          .child(ui::text(std::string(step_title(step))).text_colour(ui::rgb(current ? 0xEDEDED : 0xA1A1A1)))
          .child(ui::text(std::string(chip_word(state))).text_size(10.5f).text_colour(ui::rgb(chip_colour(state)))),
      id, e);
}

}  // namespace

// Works out what each step shows, preferring the walk's own readings and falling back to the
// room's permissions until the first one is back.
std::vector<std::pair<Step, StepState>> Editor::walk_states() const {
  const record::Permissions& p = room_devices.permissions;
  const Permission screen = walk.read_states ? (*walk.read_states)[0] : p.screen;
  const Permission camera = walk.read_states ? (*walk.read_states)[1] : p.camera;
  const Permission mic = walk.read_states ? (*walk.read_states)[2] : p.mic;
  StepState screen_state = StepState::notAsked;
  if (screen == Permission::allowed) {
    screen_state = StepState::allowed;
  } else if (walk.audio_only == true || walk.screen_asked || p.screen_asked) {
    screen_state = walk.audio_only == true ? StepState::audioOnly : StepState::relaunch;
  } else if (settings.screenRecordingAsked.value_or(false)) {
    // The saved setting alone means that a request was made in an earlier run and the permission
    // is off even so.
    screen_state = StepState::stillOff;
  } else {
    screen_state = has(walk.asking, Device::screen) ? StepState::asking : StepState::notAsked;
  }
  return {{Step::camera, device_state(camera, has(walk.asking, Device::camera))},
          {Step::mic, device_state(mic, has(walk.asking, Device::microphone))},
          {Step::screen, screen_state}};
}

void Editor::walk_show(ui::Context<Editor>& cx) {
  // A second call while the walk is open changes nothing: it keeps the step and starts no second
  // loop.
  if (walk.open) return;
  walk.open = true;
  walk.step = 0;
  walk.note.reset();
  log::diagnostic("the permissions walk opens");
  // Reads at once, because the loop started below waits a second before its first reading.
  walk_read(cx);
  cx.spawn([](ui::WeakEntity<Editor> weak, ui::App& app) { return walk_reread_task(std::move(weak), app); }).detach();
  cx.notify();
}

// Starts one background reading at a time. The flag goes up before the task is spawned and comes
// down in walk_read_task.
void Editor::walk_read(ui::Context<Editor>& cx) {
  if (walk.reading) return;
  walk.reading = true;
  // The access object is taken here, while the editor is at hand, and moved along as a shared
  // pointer that outlasts the editor if need be.
  cx.spawn([access = room_access_of(*this)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return walk_read_task(std::move(weak), app, std::move(access));
    }).detach();
}

// One request per device at a time: the device is listed before the task starts, so a second press
// finds it and does nothing.
void Editor::walk_ask(Device device, ui::Context<Editor>& cx) {
  if (has(walk.asking, device)) return;
  walk.asking.push_back(device);
  // The room's list takes only the camera and the microphone, the two whose room permissions the
  // walk's readings write.
  if (device != Device::screen) room_devices.asking.push_back(device);
  log::diagnostic(fmt::format("the walk asks for the {}", record::debug_name(device)));
  cx.spawn([device, access = room_access_of(*this)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return walk_ask_task(std::move(weak), app, device, std::move(access));
    }).detach();
}

// Both "Done" and "Not Now" end here, so either one counts as having shown the walk. Lowering open
// also ends the rereading loop at its next wake-up.
void Editor::walk_close(ui::Context<Editor>& cx) {
  walk.open = false;
  if (!settings.permissionsWalkShown.value_or(false)) {
    settings.permissionsWalkShown = true;
    save_settings();
  }
  log::diagnostic("the permissions walk closes");
  // Forgotten before the picks are asked for again, so an earlier check doesn't stand for
  // permissions that may have changed during the walk.
  live_state.picks_checked_at.reset();
  record_ask_picked(cx);
  cx.notify();
}

std::optional<ui::AnyElement> Editor::walk_sheet(ui::Context<Editor>& cx) {
  if (!walk.open) return std::nullopt;
  const std::vector<std::pair<Step, StepState>> states = walk_states();
  const Step step = shown_step(walk.step);
  // Only a starting value: walk_states lists all three steps, so the loop finds the shown one.
  StepState state = StepState::notAsked;
  for (const auto& [s, st] : states) {
    if (s == step) state = st;
  }
  ui::Div strip = ui::div().flex().flex_row().gap(6);
  // The strip shows the states of all the steps, with the one on the card picked out.
  for (const auto& [s, st] : states) strip.child(step_pill(*this, s, st, s == step));

  const std::uint32_t colour = chip_colour(state);
  ui::Div chip = marked(ui::div()
                            .id("walk-state")
                            .relative()
                            .flex_none()
                            .rounded(9999)
                            .padding_y(4)
                            .padding_x(10)
                            .border(1)
                            .border_colour(ui::rgb(colour))
                            .text_size(10.5f)
                            .text_colour(ui::rgb(colour))
                            .child(ui::text(std::string(chip_word(state)))),
                        "walk-state", *this);
  ui::Div header =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(12)
          .child(ui::div()
                     .flex_none()
                     .w(36)
                     .h(36)
                     .flex()
                     .items_center()
                     .justify_center()
                     .rounded(9)
                     .bg(ui::rgb(0x0B0B0B))
                     .child(controls::icon(std::string(step_icon(step)), ui::rgb(0xA1A1A1)).size(18)))
          .child(ui::div()
                     .flex_1()
                     .min_w(0)
                     .flex()
                     .flex_col()
                     .gap(2)
                     .child(ui::text(std::string(step_title(step))).text_size(14).text_colour(ui::rgb(0xEDEDED)))
                     .child(ui::text(std::string(step_line(step))).text_size(11.5f).text_colour(ui::rgb(0x8A8A8A))))
          .child(std::move(chip));
  ui::Div actions = ui::div().flex().flex_row().gap(8);
  // A state that needs nothing from the person, such as allowed or asking, gives two empty actions
  // and an empty row.
  const auto [primary, secondary] = actions_of(state);
  if (primary) actions.child(action_button(*this, *primary, true, step, cx));
  if (secondary) actions.child(action_button(*this, *secondary, false, step, cx));
  ui::Div card = ui::div()
                     .flex()
                     .flex_col()
                     .padding(16)
                     .gap(10)
                     .rounded(12)
                     .bg(ui::rgb(0x171717))
                     .border(1)
                     .border_colour(ui::rgb(0x181818))
                     .child(std::move(header))
                     .child(marked(ui::div()
                                       .id("walk-sentence")
                                       .relative()
                                       .text_size(12.5f)
                                       .line_height(18)
                                       .text_colour(ui::rgb(0xA1A1A1))
                                       .child(ui::text(record::walk::sentence(state, step))),
                                   "walk-sentence", *this))
                     .child(std::move(actions));

  ui::Div right = ui::div().flex().flex_row().gap(8);
  // The first step has nowhere to go back to, so the button is left out there.
  if (walk.step > 0) {
    right.child(footer_button(
        *this, "walk-back", "Back", false,
        [](Editor& ed, ui::Context<Editor>&) {
          // Checked again at the click, as step is unsigned and going below 0 would wrap to a huge
          // index.
          if (ed.walk.step > 0) --ed.walk.step;
        },
        cx));
  }
  right.child(footer_button(
      *this, "walk-next", walk.step >= 2 ? "Done" : "Next", true,
      [](Editor& ed, ui::Context<Editor>& c) {
        // From step 0 the test is 1 < 3 and moves on; from step 2 it is 3 < 3, which fails, and
        // the walk closes. This agrees with the label, which turns to "Done" at 2.
        if (ed.walk.step + 1 < 3) {
          ++ed.walk.step;
        } else {
          ed.walk_close(c);
        }
      },
      cx));

  ui::Div sheet =
      ui::div()
          .id("walk-sheet")
          .relative()
          .flex()
          .flex_col()
          .w(580)
          .max_w(ui::percent(96))
          .padding(24)
          .gap(14)
          .rounded(16)
          .border(1)
          .border_colour(ui::rgb(0x262626))
          .bg(ui::rgb(0x111111))
          .child(ui::div()
                     .flex()
                     .flex_col()
                     .gap(5)
                     .child(ui::text(to_upper(fmt::format("Step {} of {}", std::min<std::size_t>(walk.step, 2) + 1, 3)))
                                .font_family("Sometype Mono")
                                .text_size(10.5f)
                                .text_colour(ui::rgb(0x4D4D4D)))
                     .child(ui::text("Three permissions, one at a time.")
                                .text_size(21)
                                .font_weight(600)
                                .text_colour(ui::rgb(0xEDEDED)))
                     .child(ui::text("The system asks once for each. Nothing is captured until you press "
                                     "Record, and nothing leaves this computer.")
                                .text_size(12.5f)
                                .text_colour(ui::rgb(0x8A8A8A))))
          .child(std::move(strip))
          .child(std::move(card));
  // Set by a check's walk or by a reopening that couldn't start. It stays through the steps until
  // the walk is next opened.
  if (walk.note) {
    sheet.child(ui::text(fmt::format("Check: {}", *walk.note)).text_size(11).text_colour(ui::rgb(0x4D4D4D)));
  }
  sheet.child(
      ui::text(fmt::format("You can come back to this from {} \u203a Settings \u203a Recording \u203a Permissions.",
                           kProductName))
          .text_size(11)
          .text_colour(ui::rgb(0x4D4D4D)));
  sheet.child(ui::div()
                  .flex()
                  .flex_row()
                  .items_center()
                  .justify_between()
                  .gap(8)
                  .child(footer_button(
                      *this, "walk-not-now", "Not Now", false,
                      [](Editor& ed, ui::Context<Editor>& c) { ed.walk_close(c); }, cx))
                  .child(std::move(right)));
  return sheet_over(*this, marked(std::move(sheet), "walk-sheet", *this), "walk-rise", cx);
}

// The state in the fewest words, used by both the strip and the card. The final return only serves
// a value outside the enumeration.
std::string_view chip_word(StepState state) {
  switch (state) {
    case StepState::notAsked: return "Not asked";
    case StepState::asking: return "Asking";
    case StepState::allowed: return "Allowed";
    case StepState::refused: return "Refused";
    case StepState::restricted: return "Blocked";
    case StepState::relaunch: return "Reopen to finish";
    case StepState::stillOff: return "Still off";
    case StepState::audioOnly: return "Wrong list";
    case StepState::unavailable: return "Unavailable";
  }
  return "Not asked";
}

std::string_view step_title(Step step) {
  switch (step) {
    case Step::camera: return "Camera";
    case Step::mic: return "Microphone";
    case Step::screen: break;
  }
  return "Screen recording";
}

}  // namespace corvelin::app::editor
