// The composer's "@" and "/" menu on the editor: its rows for the composer's text, the highlight's move and
// a pick, which sends a starter at once or leaves a reference as a pill.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent/composer.h"
#include "app/agent/composer_menu.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/model/project.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

// No composer means no rows, so agent_menu_move then returns false.
std::vector<agent_view::MenuRow> Editor::agent_menu_rows() const {
  if (!agent.composer) return {};
  return agent_menu_rows_for(agent.composer_text());
}

std::vector<agent_view::MenuRow> Editor::agent_menu_rows_for(std::string_view text) const {
  const OpenProject* open = state.open_project();
  // Places can be listed only with both a snapshot and timeline lanes. Without them menu_rows gets
  // a null places pointer.
  if (open == nullptr || !open->snapshot || !open->timeline.lanes) {
    return agent_view::menu_rows(text, agent.comment.has_value(), agent.menu_closed_for, nullptr);
  }
  // The lambda captures by reference and is passed by address, so it must not outlive this call.
  const agent_view::Places places = [&](std::string_view query, std::size_t limit) {
    return agent::refs::choices(*open->snapshot, *open->timeline.lanes, query, limit);
  };
  return agent_view::menu_rows(text, agent.comment.has_value(), agent.menu_closed_for, &places);
}

bool Editor::agent_menu_move(int delta, ui::Context<Editor>& cx) {
  const std::size_t rows = agent_menu_rows().size();
  // With no rows the highlight stays put and no redraw is asked for, so menu_moved gets a count of
  // at least 1.
  if (rows == 0) return false;
  agent.menu_index = agent_view::menu_moved(agent.menu_index, delta, rows);
  cx.notify();
  return true;
}

void Editor::agent_menu_pick(agent_view::MenuRow row, ui::Context<Editor>& cx) {
  if (!agent.composer) return;
  // Copied before set_composer replaces the text, because before_query still needs it below.
  const std::string text(agent_view::without_trailing_breaks(agent.composer_text()));
  agent.menu_index = 0;
  if (const auto* starter = std::get_if<agent_view::MenuRow::Starter>(&row.value)) {
    // The typed query is cleared first, and the starter's own prompt is sent in its place.
    agent_view::set_composer(*agent.composer, "");
    agent_send_text(std::string(agent_view::STARTERS.at(starter->index).prompt), cx);
    return;
  }
  // The link refers into row, which this function owns by value, so it stays valid to the end.
  const agent::refs::Link& link = std::get<agent_view::MenuRow::Place>(row.value).choice.link;
  // Picking a place that already has a pill adds no second one, but its query is still removed.
  if (std::find(agent.pills.begin(), agent.pills.end(), link) == agent.pills.end()) agent.pills.push_back(link);
  agent_view::set_composer(*agent.composer, agent_view::before_query(text));
  cx.notify();
}

}  // namespace corvelin::app::editor
