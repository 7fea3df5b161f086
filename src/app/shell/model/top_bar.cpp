/*
 * Builds the top bar's contents from one set of inputs. `bar` adds items in the order they are
 * shown, and takes the undo, redo, review and mode states from the same test of an open project in
 * the Editing room, so the items and the states agree.
 */
#include "app/shell/model/top_bar.h"

#include <fmt/format.h>

namespace corvelin::app::top_bar {
namespace {

// The letter comes last in both spellings, so `symbols` and `words` hold just the modifiers, with
// any "+" included.
std::string shortcut(std::string_view symbols, std::string_view words, char letter, bool symbol_keys) {
  return fmt::format("{}{}", symbol_keys ? symbols : words, letter);
}

}  // namespace

std::string_view name(Item item) {
  switch (item) {
    case Item::project: return "Project";
    case Item::rooms: return "Rooms";
    case Item::modes: return "Modes";
    case Item::review: return "Review";
    case Item::history: return "History";
    case Item::agent: return "Agent";
    case Item::export_: return "Export";
    case Item::destination: return "Destination";
    case Item::levels: return "Levels";
    case Item::take_panel: return "TakePanel";
  }
  // Reached only by a value outside the enum; a new item needs its own case above.
  return "";
}

Bar bar(const Inputs& inputs) {
  const bool editing_project = inputs.editing && inputs.project_open;
  Bar bar;
  bar.items = {Item::project, Item::rooms};
  if (editing_project) {
    bar.items.push_back(Item::modes);
    // Must stay the same condition as the one that fills `bar.review` below, or the item would
    // show without its count.
    if (inputs.changes_to_review > 0) bar.items.push_back(Item::review);
  }
  bar.items.insert(bar.items.end(), {Item::history, Item::agent});
  // This asks for the room alone: Export is listed in the Editing room even with no project open.
  if (inputs.editing) {
    bar.items.push_back(Item::export_);
  } else {
    bar.items.insert(bar.items.end(), {Item::levels, Item::take_panel, Item::destination});
  }

  bar.undo_enabled = editing_project && inputs.undo_step.has_value();
  // The label reads the step only when the button is enabled, which guarantees that the optional
  // holds a value.
  bar.undo_label = bar.undo_enabled
                       ? fmt::format("Undo {} ({})", *inputs.undo_step, shortcut("⌘", "Ctrl+", 'Z', inputs.symbol_keys))
                       : "Nothing to undo";
  bar.redo_enabled = editing_project && inputs.redo_step.has_value();
  bar.redo_label = bar.redo_enabled ? fmt::format("Redo {} ({})", *inputs.redo_step,
                                                  shortcut("⇧⌘", "Ctrl+Shift+", 'Z', inputs.symbol_keys))
                                    : "Nothing to redo";
  if (editing_project && inputs.changes_to_review > 0) {
    bar.review = Review{inputs.changes_to_review, inputs.changes_to_review == 1 ? "change" : "changes"};
  }
  bar.modes_enabled = editing_project;
  return bar;
}

std::string agent_tip(const std::optional<std::string>& status, bool symbol_keys) {
  const std::string keys = shortcut("⌘", "Ctrl+", 'J', symbol_keys);
  if (!status) return fmt::format("Agent panel ({})", keys);
  return fmt::format("Agent panel ({}): {}", keys, *status);
}

}  // namespace corvelin::app::top_bar
