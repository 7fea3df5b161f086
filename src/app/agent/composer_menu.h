#pragma once
// The composer's menu: the starter tasks a text that begins with "/" offers, and the takes and clips an "@"
// and the word after it offer. The rows are made again from the composer's text on every draw; the only
// state is the highlighted row and the text at which Escape closed the menu.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/agent_model/refs.h"

namespace corvelin::app::agent_view {

struct Starter {
  std::string_view title;
  std::string_view hint;
  std::string_view prompt;
  std::string_view key;
};

inline constexpr std::array<Starter, 3> STARTERS{{
    {"Tighten the pauses", "shortens the long silences, keeps your layout",
     "Tighten the pauses in this project. Tell me how much it took out.", "tighten"},
    {"Keep the best take of each line", "for a project read from the Script",
     "Keep the best take of each line of the Script, and tell me which lines you weren't sure about.", "best-takes"},
    {"Make a 60 s Short from the best part", "a 9:16 version; the main cut stays as it is",
     "Make a 60 second Short from the best part of this project. Tell me which part you chose and why.", "short"},
}};

// The most reference rows the menu lists.
inline constexpr std::size_t kMenuLimit = 40;

struct MenuRow {
  struct Starter {
    std::size_t index = 0;  // into STARTERS
    friend bool operator==(const Starter&, const Starter&) = default;
  };
  struct Place {
    agent::refs::Choice choice;
    friend bool operator==(const Place&, const Place&) = default;
  };
  std::variant<Starter, Place> value;

  // "/tighten" or the choice's label; the starter's title or the choice's detail; "Starters", "Takes" or
  // "Clips".
  std::string main_text() const;
  std::string detail() const;
  std::string_view group() const;

  friend bool operator==(const MenuRow&, const MenuRow&) = default;
};

// The rows for a composer text. None while a comment is written or while `closed_for` is that very text;
// the reference rows are what `places` gives for the lower-cased query (it is not asked without an open
// project: pass none then).
using Places = std::function<std::vector<agent::refs::Choice>(std::string_view query, std::size_t limit)>;
std::vector<MenuRow> menu_rows(std::string_view text, bool commenting, const std::optional<std::string>& closed_for,
                               const Places* places);

// The highlighted row after a move by `delta` over `rows` rows, wrapping round at both ends.
std::size_t menu_moved(std::size_t index, int delta, std::size_t rows);

// What is left of a text once a reference is picked: everything before the query's "@" (the white space
// before it kept), the whole text when it has no query.
std::string before_query(std::string_view text);

// The text without the line breaks at its end.
std::string_view without_trailing_breaks(std::string_view text);

}  // namespace corvelin::app::agent_view
