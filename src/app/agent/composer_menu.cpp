/*
 * Works out the composer's menu from its text. `menu_rows` lets `menu_query` decide whether a menu
 * is open, then filters the starters or asks the caller's `places`; `before_query` uses the same
 * parse to find what stays once a reference is picked.
 */
#include "app/agent/composer_menu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace corvelin::app::agent_view {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string MenuRow::main_text() const {
  // Inside the class `Starter` is the nested index, not the record in `STARTERS`; `at` throws if
  // the index is out of range.
  if (const auto* starter = std::get_if<Starter>(&value)) return fmt::format("/{}", STARTERS.at(starter->index).key);
  return std::get<Place>(value).choice.label;
}

std::string MenuRow::detail() const {
  if (const auto* starter = std::get_if<Starter>(&value)) return std::string(STARTERS.at(starter->index).title);
  return std::get<Place>(value).choice.detail;
}

std::string_view MenuRow::group() const {
  if (std::holds_alternative<Starter>(value)) return "Starters";
  return std::get<Place>(value).choice.group;
}

std::vector<MenuRow> menu_rows(std::string_view text, bool commenting, const std::optional<std::string>& closed_for,
                               const Places* places) {
  std::vector<MenuRow> rows;
  if (commenting || (closed_for && *closed_for == text)) return rows;
  const std::optional<agent::refs::MenuQuery> query = agent::refs::menu_query(text);
  if (!query) return rows;
  const std::string wanted = lowered(query->query);
  if (query->slash) {
    for (std::size_t i = 0; i < STARTERS.size(); ++i) {
      // Keys are compared as written, so they must be lower case in `STARTERS`. An empty query
      // matches every starter.
      if (STARTERS[i].key.find(wanted) != std::string_view::npos ||
          lowered(STARTERS[i].title).find(wanted) != std::string::npos) {
        rows.push_back(MenuRow{MenuRow::Starter{i}});
      }
    }
    return rows;
  }
  if (places == nullptr || !*places) return rows;
  for (agent::refs::Choice& choice : (*places)(wanted, kMenuLimit)) {
    // Holds the limit even if `places` returns more than it was asked for.
    if (rows.size() == kMenuLimit) break;
    rows.push_back(MenuRow{MenuRow::Place{std::move(choice)}});
  }
  return rows;
}

std::size_t menu_moved(std::size_t index, int delta, std::size_t rows) {
  if (rows == 0) return 0;
  const auto n = static_cast<long long>(rows);
  const long long from = static_cast<long long>(std::min(index, rows - 1));
  // The second modulo brings a negative remainder back into range: from row 0 of 3, a move by -1
  // gives (-1 + 3) % 3 = 2.
  return static_cast<std::size_t>(((from + delta) % n + n) % n);
}

std::string before_query(std::string_view text) {
  const std::optional<agent::refs::MenuQuery> query = agent::refs::menu_query(text);
  const std::size_t n = query ? std::min(query->position, text.size()) : text.size();
  return std::string(text.substr(0, n));
}

std::string_view without_trailing_breaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace corvelin::app::agent_view
