/*
 * Turns the text key of a menu bar command into its `Action` by searching a fixed table. The match
 * is exact and case-sensitive, and an unknown or empty key gives none.
 */
#include "app/shell/model/menu_bar_action.h"

#include <array>
#include <utility>

namespace corvelin::app::menu_bar {

std::optional<Action> from_key(std::string_view key) {
  // The size must equal the number of rows: with a row too few, the spare element would have an
  // empty name and match an empty key.
  static constexpr std::array<std::pair<std::string_view, Action>, 7> kKeys = {{
      {"recording-room", Action::recording_room},
      {"editing-room", Action::editing_room},
      {"record", Action::record},
      {"take-panel", Action::take_panel},
      {"prompter", Action::prompter},
      {"updates", Action::updates},
      {"quit", Action::quit},
  }};
  for (const auto& [name, action] : kKeys) {
    if (name == key) return action;
  }
  return std::nullopt;
}

}  // namespace corvelin::app::menu_bar
