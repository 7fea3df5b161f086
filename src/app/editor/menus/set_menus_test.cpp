/*
 * Checks the menu bar at three levels: the cleaning of step names alone, the bar built as data,
 * and the application's installed bar while a headless editor applies edits, undoes them and
 * closes its project. The last test never calls set_menus itself, so it also proves that the
 * editor refreshes the bar after each of these changes.
 */
#include "app/editor/menus/set_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/editor/actions/actions.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/testing/opened_editor.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

using testing::batch_of;
using testing::OpenedEditor;

TEST(StepTitle, UntrustedNamesBecomeOneLineOfAtMost80Characters) {
  const std::string eighty(80, 'a');
  const std::string seventy_nine(79, 'a');
  // A trailing line break becomes a space and is not trimmed. In the row with two "é", the first
  // is the 80th character though it ends at byte 81, so it is kept whole; the second is the 81st
  // and gives way to the ellipsis.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Trim", "Trim"},
      {"Cut\tthe\nintro\r", "Cut the intro "},
      {eighty, eighty},
      {eighty + "b", eighty + "…"},
      // Characters, not bytes: a cut never splits a sequence.
      {seventy_nine + "é" + "é", seventy_nine + "é" + "…"},
      {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(step_title(name), expected) << name;
}

TEST(MenuBar, CheckForUpdatesWaitsForTheUpdater) {
  const auto entry = [](bool ready) {
    // Item 1 of the first menu, right after the settings entry. It is returned by value because
    // the bar it comes from is a temporary.
    return std::get<ui::MenuAction>(menu_bar(std::nullopt, std::nullopt, ready)[0].items[1]);
  };
  EXPECT_EQ(entry(false).title, "Check for Updates…");
  EXPECT_TRUE(entry(false).disabled);
  EXPECT_FALSE(entry(true).disabled);
}

// The Edit menu's Undo and Redo entries as the application's menu bar has them: title, and "off" when
// disabled.
std::pair<std::string, std::string> undo_redo(ui::App& app) {
  // Edit is the third menu, with Undo and Redo as its first two items; std::get throws if either
  // is not an action.
  const ui::Menu& edit = ui::menus(app).at(2);
  const auto words = [](const ui::MenuItem& item) {
    const auto& entry = std::get<ui::MenuAction>(item);
    return entry.title + (entry.disabled ? " off" : "");
  };
  return {words(edit.items.at(0)), words(edit.items.at(1))};
}

TEST(MenuBar, TheEditMenuNamesTheNextStepsThroughEditsUndoAndClose) {
  OpenedEditor opened;
  testing::HeadlessEditor& h = opened.h();
  ui::App& app = *h.test_app().app;
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(undo_redo(app), (Pair{"Undo off", "Redo off"}));  // opening a project set no steps

  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(batch_of(R"({"label":"First","commands":[{"addTrack":{"kind":"audio"}}]})"), cx);
  });
  // The JSON escape in the label stands for a real tab, which the menu must show as a space.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(batch_of(R"({"label":"Second\tstep","commands":[{"addTrack":{"kind":"audio"}}]})"), cx);
  });
  EXPECT_EQ(undo_redo(app), (Pair{"Undo Second step", "Redo off"}));

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(undo_redo(app), (Pair{"Undo First", "Redo Second step"}));
  // Only the nearest step is named: Redo now offers First, and Second waits behind it.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  EXPECT_EQ(undo_redo(app), (Pair{"Undo off", "Redo First"}));

  // First could still be redone here, so both entries going off shows that closing clears the
  // steps.
  h.act([](Editor& e, ui::Context<Editor>& cx) { perform_action(actions::CloseProject{}, e, nullptr, cx); });
  EXPECT_EQ(undo_redo(app), (Pair{"Undo off", "Redo off"}));
}

}  // namespace
}  // namespace corvelin::app::editor
