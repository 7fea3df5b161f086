// The Recording room's state as the editor changes and reports it: the level change, the next take's
// number, the ready line's facts and the room's segment of the dump.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/record/room_dump.h"
#include "app/record/stage_layout.h"
#include "core/log/log.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {
namespace {

using record::Phase;

std::string_view output_word(const std::optional<::corvelin::prompter::PlaceMode>& output) {
  if (!output) return "off";
  return *output == ::corvelin::prompter::PlaceMode::floating ? "floating" : "external";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<record::Knob> source_knob(const std::optional<record::RecMenu>& menu) {
  if (menu == record::RecMenu::screen) return record::Knob::screen;
  if (menu == record::RecMenu::camera) return record::Knob::camera;
  if (menu == record::RecMenu::mic) return record::Knob::mic;
  return std::nullopt;
}

}  // namespace

void Editor::rec_set_level(record::ControlLevel level, ui::Context<Editor>& cx) {
  if (!record::set_level(rec_room, level, record.phase == Phase::idle, ui::host_now())) return;
  settings.recordLevel = std::string(record::level_name(level));
  save_settings();
  log::diagnostic(fmt::format("the room's level: {}", record::level_name(level)));
  cx.notify();
}

std::uint64_t Editor::rec_take_number() const {
  std::optional<std::filesystem::path> key;
  std::int64_t highest = 0;
  const OpenProject* open = state.open_project();
  if (open && open->host && !next_take_new_project) {
    key = open->host->package();
    if (open->snapshot) highest = record::highest_take(*open->snapshot);
  }
  return record::next_take(record.sitting, key, highest);
}

record::ReadyLine Editor::rec_ready() const {
  record::ReadyFacts facts;
  for (const auto& [level, text] : record_warnings()) {
    if (level == record::Level::warning) facts.cautions.push_back(text);
  }
  facts.blocker = record_check();
  const record::Resolved resolved = record.choice.resolve_noting(room_devices.lists);
  facts.camera = ::corvelin::record::session::chosen(resolved.choice.camera);
  facts.screen = ::corvelin::record::session::chosen(resolved.choice.screen);
  facts.mic = ::corvelin::record::session::chosen(resolved.choice.mic);
  facts.prompter = prompter.room.running();
  facts.phase = record.phase;
  facts.paused = record.recorder && record.recorder->state().paused;
  facts.countdown = record::count_digit(record.count_started, ui::host_now());
  facts.take = rec_take_number();
  facts.room_error = record.problem;
  if (record.preflight) facts.free = {{record.preflight->available, record.preflight->bytes_per_second}};
  return record::ready_line(facts);
}

std::string Editor::rec_dump() const {
  record::RoomDumpFacts facts;
  facts.locked = record.phase != Phase::idle;
  const record::Resolved resolved = record.choice.resolve_noting(room_devices.lists);
  if (const std::optional<record::Knob> knob = source_knob(rec_room.menu)) {
    const record::SourceMenu menu = record::source_menu(*knob, record.choice, room_devices.rows, rec_room.windows_open,
                                                        ::corvelin::record::session::chosen(resolved.choice.screen));
    for (const record::MenuItem& item : menu.items) {
      facts.items.push_back(fmt::format("{}={}{}", item.id, item.label, item.checked ? "*" : ""));
    }
  }
  facts.screen_knob = record::knob_value(record::Knob::screen, record.choice, room_devices.rows);
  facts.camera_knob = record::knob_value(record::Knob::camera, record.choice, room_devices.rows);
  facts.mic_knob = record::knob_value(record::Knob::mic, record.choice, room_devices.rows);
  facts.script = scripts.open_name().value_or("");
  facts.prompter = std::string(output_word(prompter.settings.output));
  if (live_state.shown.mic && live_state.meter_reading) facts.mic_db = live_state.meter_reading->rms_db;
  const bool screen = live_state.shown.screen_preview != nullptr;
  const bool camera = live_state.shown.camera_preview != nullptr;
  facts.arrangement = screen && camera ? "screen+bubble" : screen ? "screen" : camera ? "camera" : "empty";
  facts.take = rec_take_number();
  facts.ready = rec_ready();
  if (record.toast) facts.toast = record.toast->text;
  facts.sitting = record.sitting.size();
  facts.count321 = settings.recordCountdown.value_or(true);
  facts.rolling = record.phase == Phase::rolling;
  if (facts.rolling && record.recorder) {
    facts.paused = record.recorder->state().paused;
    facts.elapsed = record.recorder->elapsed();
    for (const record::ToolView& tool : record::rolling_tools(record.recorder->state(), facts.elapsed.has_value())) {
      facts.tools.push_back(lower(tool.label) + (tool.enabled ? "" : "(off)"));
    }
  }
  facts.band = facts.rolling && prompter.room.running() && rec_prompter_words(60).has_value();
  facts.into = state.is_open() && !next_take_new_project;
  return record::room_dump(rec_room, facts);
}

}  // namespace corvelin::app::editor
