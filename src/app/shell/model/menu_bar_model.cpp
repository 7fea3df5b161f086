/*
 * Builds the status menu as a list of rows and separators from a snapshot of inputs, and can print
 * it as one line of text. An action travels as an enum value, as a text key or as an integer tag
 * that can be turned back into the action. Beside the model sit two pieces of process-wide state,
 * a mutex-guarded queue of pressed actions and an atomic flag, each set by one function and
 * emptied by its counterpart.
 */
#include "app/shell/model/menu_bar_model.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "app/shell/model/product_name.h"

namespace corvelin::app::menu_bar {

namespace {

// Kept in the order the enum declares its values, because `tag` counts from the enum value while
// `from_tag` indexes this array. `record` has the value 2, gets tag 3 and is found again at index
// 2.
constexpr std::array<Action, 7> kMenuActions = {
    Action::recording_room, Action::editing_room, Action::record, Action::take_panel,
    Action::prompter,       Action::updates,      Action::quit};

struct MenuPresses {
  std::mutex mutex;
  std::vector<Action> actions;
};

MenuPresses& menu_presses() {
  static MenuPresses queue;
  return queue;
}

std::atomic<bool>& menu_reopened() {
  static std::atomic<bool> flag{false};
  return flag;
}

// A title between double quotes, with the quote and the backslash escaped.
std::string menu_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// An unavailable phase shares its title with a ready one; `Model::make` tells them apart by
// disabling the row.
std::string record_row_title(RecordPhase phase) {
  switch (phase) {
    case RecordPhase::counting_down: return "Cancel the Count";
    case RecordPhase::recording: return "Stop Recording";
    case RecordPhase::ready:
    case RecordPhase::unavailable: break;
  }
  return "Record";
}

}  // namespace

std::string_view key(Action action) {
  switch (action) {
    case Action::recording_room: return "recording-room";
    case Action::editing_room: return "editing-room";
    case Action::record: return "record";
    case Action::take_panel: return "take-panel";
    case Action::prompter: return "prompter";
    case Action::updates: return "updates";
    case Action::quit: break;
  }
  return "quit";
}

int tag(Action action) { return static_cast<int>(action) + 1; }

std::optional<Action> from_tag(int tag) {
  if (tag < 1 || tag > static_cast<int>(kMenuActions.size())) return std::nullopt;
  return kMenuActions[static_cast<std::size_t>(tag - 1)];
}

// For 3723 seconds the hours are 1, the minutes 62 % 60 = 2 and the seconds 3, giving "1:02:03".
std::string take_clock(std::uint64_t seconds) {
  if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

Model Model::make(const Inputs& in) {
  Model model;
  auto& rows = model.rows;
  rows.emplace_back(Row{"Recording Room", true, Action::recording_room});
  rows.emplace_back(Row{"Editing Room", true, Action::editing_room});
  rows.emplace_back(Separator{});
  rows.emplace_back(Row{record_row_title(in.record), in.record != RecordPhase::unavailable, Action::record});
  // Asks whether the optional holds a value, not what it is: a held false still adds the row, as
  // "Show Take Controls".
  if (in.take_controls_shown)
    rows.emplace_back(
        Row{*in.take_controls_shown ? "Hide Take Controls" : "Show Take Controls", true, Action::take_panel});
  rows.emplace_back(
      Row{in.prompter_playing ? "Pause Devovoru" : "Play Devovoru", in.prompter_playable, Action::prompter});
  rows.emplace_back(Separator{});
  // The separator is added together with the row, so without an updater no two separators end up
  // next to each other.
  if (in.updater_ready) {
    rows.emplace_back(Row{"Check for Updates\u2026", *in.updater_ready, Action::updates});
    rows.emplace_back(Separator{});
  }
  rows.emplace_back(Row{fmt::format("Quit {}", kProductName), true, Action::quit});
  if (in.record == RecordPhase::recording) model.title = take_clock(in.take_seconds);
  return model;
}

std::string Model::describe() const {
  std::string pieces;
  for (const auto& item : rows) {
    const auto* row = std::get_if<Row>(&item);
    if (!row) continue;
    if (!pieces.empty()) pieces += ' ';
    pieces += fmt::format("{}{}={}", key(row->action), row->enabled ? "" : "*", menu_quoted(row->title));
  }
  return fmt::format("[{}] title {}", pieces, menu_quoted(title));
}

void push(Action action) {
  auto& queue = menu_presses();
  const std::lock_guard lock(queue.mutex);
  queue.actions.push_back(action);
}

std::vector<Action> take() {
  auto& queue = menu_presses();
  std::vector<Action> taken;
  const std::lock_guard lock(queue.mutex);
  // The swap empties the queue under the same lock that reads it, so a press is handed over
  // exactly once.
  taken.swap(queue.actions);
  return taken;
}

void reopen() { menu_reopened().store(true); }

// One atomic exchange reads and clears; with a separate load and store, a reopen arriving between
// the two would be lost.
bool take_reopened() { return menu_reopened().exchange(false); }

}  // namespace corvelin::app::menu_bar
