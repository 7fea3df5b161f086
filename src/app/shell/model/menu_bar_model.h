#pragma once
// The menu-bar status item's menu as plain values: its rows (rooms, the take, the take controls, the
// prompter, updates, quit) and the take clock as its title, made from what the editor knows; the queue
// that hands row presses to the editor's window task, and the flag a reopen of the running application
// sets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/shell/model/menu_bar_action.h"

namespace corvelin::app::menu_bar {

// The key driver scripts name the action by.
std::string_view key(Action action);
// The row's tag on the desktop's item: the action's place in the list, counted from 1.
int tag(Action action);
// The action of a row tag; none for a tag no action has.
std::optional<Action> from_tag(int tag);

enum class RecordPhase { ready, counting_down, recording, unavailable };

struct Inputs {
  RecordPhase record = RecordPhase::unavailable;
  std::uint64_t take_seconds = 0;
  bool prompter_playable = false;
  bool prompter_playing = false;
  std::optional<bool> take_controls_shown;  // none: there is no take panel
  std::optional<bool> updater_ready;        // none: there is no updater
};

struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};

struct Row {
  std::string title;
  bool enabled = true;
  Action action = Action::quit;

  friend bool operator==(const Row&, const Row&) = default;
};

using Item = std::variant<Separator, Row>;

struct Model {
  std::vector<Item> rows;
  std::string title;  // beside the icon: the take clock while recording, else empty

  static Model make(const Inputs& inputs);
  // "[recording-room=\"Recording Room\" ... quit=\"Quit Nimbrello\"] title \"\"": the rows without
  // separators, each as its key, "*" when disabled, and its quoted title.
  std::string describe() const;

  friend bool operator==(const Model&, const Model&) = default;
};

// "4:07" below an hour, "1:02:03" from an hour on.
std::string take_clock(std::uint64_t seconds);

// Presses arrive on the main thread from the desktop's item and wait here for the window task's next tick.
void push(Action action);
// Every press since the last call, in press order.
std::vector<Action> take();
// The running application was asked to show itself again (a second start without links).
void reopen();
// Whether a reopen arrived since the last call; clears it.
bool take_reopened();

}  // namespace corvelin::app::menu_bar
