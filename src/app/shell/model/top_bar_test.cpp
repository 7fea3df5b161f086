/*
 * Feeds `bar` a table of rooms, projects and pending steps and compares the items by name, so a
 * failure prints readable words. The agent button's tooltip has a test of its own, as it doesn't
 * depend on `Inputs`.
 */
#include "app/shell/model/top_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::top_bar {
namespace {

// Uses emplace_back because a string is made from a string_view only explicitly.
std::vector<std::string> names(const Bar& bar) {
  std::vector<std::string> out;
  for (Item item : bar.items) out.emplace_back(name(item));
  return out;
}

TEST(TopBar, ItemsAndButtonsByRoomAndProject) {
  struct Case {
    Inputs inputs;
    std::vector<std::string> items;
    std::string undo, redo;
    std::optional<Review> review;
  };
  // Inputs are in field order: editing, project open, undo step, redo step, changes to review,
  // symbol keys. The last row has steps and five changes but no project, so Modes and Review drop
  // out and both buttons are off.
  const std::vector<Case> cases = {
      // The Recording room never offers undo, whatever the project has.
      {{false, true, "Trim clip", "Cut", 2, false},
       {"Project", "Rooms", "History", "Agent", "Levels", "TakePanel", "Destination"},
       "Nothing to undo",
       "Nothing to redo",
       std::nullopt},
      {{true, true, "Trim clip", std::nullopt, 1, true},
       {"Project", "Rooms", "Modes", "Review", "History", "Agent", "Export"},
       "Undo Trim clip (⌘Z)",
       "Nothing to redo",
       Review{1, "change"}},
      {{true, true, std::nullopt, "Cut", 3, false},
       {"Project", "Rooms", "Modes", "Review", "History", "Agent", "Export"},
       "Nothing to undo",
       "Redo Cut (Ctrl+Shift+Z)",
       Review{3, "changes"}},
      {{true, true, "Cut", std::nullopt, 0, false},
       {"Project", "Rooms", "Modes", "History", "Agent", "Export"},
       "Undo Cut (Ctrl+Z)",
       "Nothing to redo",
       std::nullopt},
      {{true, false, "Cut", "Cut", 5, false},
       {"Project", "Rooms", "History", "Agent", "Export"},
       "Nothing to undo",
       "Nothing to redo",
       std::nullopt},
  };
  for (const Case& c : cases) {
    // The qualifier is needed: the variable being declared already hides the function of the same
    // name.
    const Bar bar = top_bar::bar(c.inputs);
    EXPECT_EQ(names(bar), c.items) << c.undo;
    EXPECT_EQ(bar.undo_label, c.undo);
    // The enabled flag has no column; it is expected exactly when the label isn't the empty
    // wording.
    EXPECT_EQ(bar.undo_enabled, c.undo != "Nothing to undo");
    EXPECT_EQ(bar.redo_label, c.redo);
    EXPECT_EQ(bar.redo_enabled, c.redo != "Nothing to redo");
    EXPECT_EQ(bar.review, c.review) << c.undo;
    EXPECT_EQ(bar.modes_enabled, c.inputs.editing && c.inputs.project_open);
  }
}

TEST(TopBar, AgentTooltip) {
  EXPECT_EQ(agent_tip(std::nullopt, true), "Agent panel (⌘J)");
  EXPECT_EQ(agent_tip(std::nullopt, false), "Agent panel (Ctrl+J)");
  EXPECT_EQ(agent_tip("thinking", false), "Agent panel (Ctrl+J): thinking");
}

}  // namespace
}  // namespace corvelin::app::top_bar
