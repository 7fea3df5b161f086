/*
 * Builds the controls of the Recording page and works out what each click changes.
 * recording_control picks a builder by row key; the camera, microphone and screen builders list
 * the choices, compute the one after the current pick, and put it in the button's click. Changes
 * to the room's picks, system sound included, go through picks_changed, which saves them and
 * brings the live capture in line, while the count-down is just saved. The list, label and wording
 * functions work on their arguments alone, so they can be tested without an editor.
 */
#include "app/editor/settings/controls_recording.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/editor/walk_view/walk_words.h"
#include "app/settings_view/settings_widgets.h"
#include "core/text/ascii_text.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
namespace device_choice = ::corvelin::record::session::device_choice;
namespace screen_setting = record::screen_setting;

// pick_label compares this with the text knob_value returns, so the two must match to the byte,
// ellipsis character included. If they differ, the label keeps the knob's own text and the
// friendlier default words no longer appear.
constexpr std::string_view kLooking = "Looking\u2026";

ui::Div recording_frame() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

// The picks changed: kept in the settings, the room's cached words of them dropped, the live capture and
// the system's questions brought in line.
void picks_changed(Editor& e, Cx& cx) {
  // The picks are copied into the settings before the settings are saved; the other way round, the
  // save would hold the previous picks.
  e.record.choice.save_into(e.settings);
  e.save_settings();
  e.live_state.shown.screen_note.reset();
  e.live_state.picks_checked_at.reset();
  e.record_live_sync(cx);
  e.record_ask_picked(cx);
  cx.notify();
}

// A select button whose click, while no take is under way, runs `f` on the room's picks.
template <class F>
ui::Div pick_button(Editor& e, const std::string& id, std::string label, Cx& cx, F f) {
  // This is the state when the button is built. A disabled button gets its mark but no click
  // handler.
  const bool enabled = !e.record.busy();
  ui::Div button = settings_view::select_button(id, std::move(label), enabled);
  button.child(controls::named_mark(id, e.marks));
  if (!enabled) return button;
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f](Editor& ed, ui::Window&, Cx& c) {
    // Asked again at the click, because a take may have begun after the button was built.
    if (ed.record.busy()) return;
    f(ed.record.choice);
    picks_changed(ed, c);
  }));
  return button;
}

// A switch whose click, while no take is under way, stores the opposite of what it showed.
template <class F>
ui::Div recording_switch(Editor& e, const std::string& id, bool on, Cx& cx, F f) {
  ui::Div toggle = settings_view::switch_row(id, on, e.marks);
  // `on` is captured when the switch is built, so the click stores the opposite of what the person
  // saw, even if the setting has changed since then.
  toggle.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f, on](Editor& ed, ui::Window&, Cx& c) {
    if (ed.record.busy()) return;
    f(ed, !on, c);
  }));
  return toggle;
}

// The target is worked out while the row is built and captured by value. The click then stores
// that choice without looking at the device list again, so each later pick needs the row rebuilt,
// which the notify in picks_changed asks for.
ui::Div device_control(Editor& e, bool camera, Cx& cx) {
  const record::MenuRows& rows = e.room_devices.rows;
  const std::vector<record::DeviceChoice> choices = device_choices(camera ? rows.cameras : rows.mics);
  const record::DeviceChoice target = next_device(camera ? e.record.choice.camera : e.record.choice.mic, choices);
  return recording_frame().child(
      pick_button(e, camera ? "set-rec-camera" : "set-rec-mic",
                  pick_label(camera ? record::Knob::camera : record::Knob::mic, e.record.choice, rows), cx,
                  [camera, target](record::RoomChoice& choice) { (camera ? choice.camera : choice.mic) = target; }));
}

ui::Div screen_control(Editor& e, Cx& cx) {
  const record::MenuRows& rows = e.room_devices.rows;
  const record::ScreenSetting target = next_screen(e.record.choice.screen, screen_choices(rows));
  return recording_frame().child(pick_button(e, "set-rec-screen",
                                             pick_label(record::Knob::screen, e.record.choice, rows), cx,
                                             [target](record::RoomChoice& choice) { choice.screen = target; }));
}

// The status text gets its words and its all-allowed flag from one call to permission_words, so
// the two describe the same states. Show… closes the settings dialog before it starts the walk.
ui::Div permissions_control(Editor& e, Cx& cx) {
  const auto [words, all_allowed] = permission_words(e.walk_states());
  const std::string id = "set-permissions-show";
  ui::Div show = settings_view::small_button(id, "Show\u2026");
  show.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window& w, Cx& c) {
    close_settings(ed, &w, c);
    ed.walk_show(c);
    c.notify();
  }));
  return recording_frame()
      .child(settings_view::status_text(words, all_allowed))
      .child(std::move(show).child(controls::named_mark(id, e.marks)));
}

}  // namespace

std::vector<record::DeviceChoice> device_choices(
    const std::vector<std::pair<record::DeviceChoice, record::Row>>& listed) {
  // The list starts with the two fixed choices, so both are offered even when nothing is listed.
  // The room's own rows for them are then found as duplicates and skipped: none, default, a, a, b
  // gives none, default, a, b.
  std::vector<record::DeviceChoice> choices{device_choice::None{}, device_choice::Default{}};
  for (const auto& [choice, row] : listed) {
    if (std::find(choices.begin(), choices.end(), choice) == choices.end()) choices.push_back(choice);
  }
  return choices;
}

record::DeviceChoice next_device(const record::DeviceChoice& pick, const std::vector<record::DeviceChoice>& choices) {
  const auto at = std::find(choices.begin(), choices.end(), pick);
  // An empty list ends here too, since the search then gives the end. That keeps front() below
  // from being called on an empty vector.
  if (at == choices.end()) return device_choice::Default{};
  return std::next(at) == choices.end() ? choices.front() : *std::next(at);
}

std::vector<record::ScreenSetting> screen_choices(const record::MenuRows& rows) {
  std::vector<record::ScreenSetting> choices{{screen_setting::None{}}, {screen_setting::Main{}}};
  for (const auto& [setting, row] : rows.screens) {
    // Just numbered displays pass. The room's main display row is dropped here because the list
    // already starts with it, and window rows are dropped because a click on this page does not
    // offer them.
    if (!std::holds_alternative<screen_setting::Display>(setting.value)) continue;
    if (std::find(choices.begin(), choices.end(), setting) == choices.end()) choices.push_back(setting);
  }
  return choices;
}

record::ScreenSetting next_screen(const record::ScreenSetting& pick,
                                  const std::vector<record::ScreenSetting>& choices) {
  const auto at = std::find(choices.begin(), choices.end(), pick);
  // A picked window is never in the choices, so the next click turns the screen off instead of
  // jumping to some display. This differs from next_device, which falls back to the default.
  if (at == choices.end() || choices.empty()) return {screen_setting::None{}};
  return std::next(at) == choices.end() ? choices.front() : *std::next(at);
}

std::string pick_label(record::Knob knob, const record::RoomChoice& choice, const record::MenuRows& rows) {
  // The knob's own words are the starting point; the cases below replace them where they would say
  // less than the pick itself does.
  std::string text = record::knob_value(knob, choice, rows);
  if (knob == record::Knob::screen) {
    // The main display can be named before the screens are known. Another pick keeps the looking
    // text until the room has a name for it.
    if (text == kLooking && std::holds_alternative<screen_setting::Main>(choice.screen.value)) return "Main display";
    return text;
  }
  const record::DeviceChoice& pick = knob == record::Knob::camera ? choice.camera : choice.mic;
  // No device is decided from the pick and not from the knob's text, so the label is the same
  // whether or not the room is still looking.
  if (std::holds_alternative<device_choice::None>(pick)) return "None";
  // Once the knob has other words for the default, those are shown; the fixed words only stand in
  // for the looking text.
  if (std::holds_alternative<device_choice::Default>(pick) && text == kLooking) return "System default";
  return text;
}

std::pair<std::string, bool> permission_words(
    const std::vector<std::pair<record::walk::Step, record::walk::State>>& states) {
  std::string words;
  // Starts false for an empty list, so no states at all does not count as everything allowed.
  bool all_allowed = !states.empty();
  for (const auto& [step, state] : states) {
    if (!words.empty()) words += " \u00B7 ";
    // The step's title keeps its capitals and the state's word is lowered, so a refused microphone
    // reads "Microphone refused". The dot goes in front of each entry but the first.
    words += fmt::format("{} {}", step_title(step), ascii_lowered(chip_word(state)));
    all_allowed = all_allowed && state == record::walk::State::allowed;
  }
  return {words, all_allowed};
}

// The keys are those of the page's rows, while the ids given to the buttons are separate names
// starting with "set-". An unknown key gives none, so the caller can tell that the row is not
// handled here.
std::optional<ui::AnyElement> recording_control(Editor& e, std::string_view key, ui::Window&, Cx& cx) {
  if (key == "rec-camera") return ui::AnyElement(device_control(e, true, cx));
  if (key == "rec-mic") return ui::AnyElement(device_control(e, false, cx));
  if (key == "rec-screen") return ui::AnyElement(screen_control(e, cx));
  if (key == "rec-system-sound") {
    return ui::AnyElement(recording_frame().child(
        recording_switch(e, "set-rec-system", e.record.choice.system_sound, cx, [](Editor& ed, bool next, Cx& c) {
          ed.record.choice.system_sound = next;
          picks_changed(ed, c);
        })));
  }
  if (key == "rec-permissions") return ui::AnyElement(permissions_control(e, cx));
  if (key == "rec-countdown") {
    return ui::AnyElement(recording_frame().child(recording_switch(
        e, "set-rec-countdown", e.settings.recordCountdown.value_or(true), cx, [](Editor& ed, bool next, Cx& c) {
          // The count-down is no part of the room's picks, so it is saved and redrawn without
          // touching the live capture. A setting that was never stored shows as on, and its first
          // click therefore stores false.
          ed.settings.recordCountdown = next;
          ed.save_settings();
          c.notify();
        })));
  }
  return std::nullopt;
}

}  // namespace corvelin::app::editor
