/*
 * Holds the shortcut table to a separately kept set of action names, then checks the lookups built
 * on it: the editor's rows, scope names, menu titles and key words. Row numbers are written into
 * several cases, so inserting or moving a row means updating them here. The first test walks the
 * whole table for agreement between rows, while the others compare picked inputs with exact texts.
 */
#include "app/shell/shortcuts/shortcut_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace corvelin::app::shortcuts {
namespace {

// The editor's actions the table may name.
const std::set<std::string_view> kEditorActions{
    "Open",
    "CloseProject",
    "Quit",
    "PlayPause",
    "ShuttleBack",
    "Stop",
    "ShuttleForward",
    "FrameBack",
    "FrameForward",
    "GoToStart",
    "GoToEnd",
    "ModeEdit",
    "ModeColour",
    "ModeSound",
    "ModeGraphics",
    "SelectTool",
    "BladeTool",
    "ToggleSnap",
    "DeleteSelection",
    "SplitAtPlayhead",
    "AddZoom",
    "AddLayout",
    "AutoZoom",
    "HoldBefore",
    "Undo",
    "Redo",
    "ToggleAgent",
    "ToggleExport",
    "ToggleSettings",
    "RecordNow",
    "RecordPauseResume",
    "RecordChapter",
    "RecordRetake",
    "RecordMarker",
    "CancelCountdown",
    "LibraryMedia",
    "LibraryScript",
    "LibraryText",
    "LibraryEffects",
    "LibraryGraphics",
    "LibraryAudio",
    "LibraryBrands",
    "FocusLibraryRail",
    "RailNext",
    "RailPrevious",
    "RailActivate",
    "RailLeave",
    "SettingsSearch",
};

TEST(ShortcutTable, RowsNameTheEditorsActionsAndAgreeWithEachOther) {
  // A set drops repeats, so this count catches a name entered twice in the list above, which the
  // comparison at the end of the test could not see.
  ASSERT_EQ(kEditorActions.size(), 48u);
  std::set<std::string_view> named;
  std::map<std::string_view, std::optional<std::string_view>> menus;
  for (std::size_t i = 0; i < ALL.size(); ++i) {
    const Shortcut& row = ALL[i];
    SCOPED_TRACE(::testing::Message() << "row " << i << " " << row.mac);
    // Row 55 is the last, and it alone may be marked as debug only. The editor rows test leans on
    // this when it expects the same index in both lists.
    EXPECT_EQ(row.debug_only, i == 55);
    if (row.debug_only) {
      EXPECT_EQ(row.action, "ShowGallery");
      // Skipping here keeps ShowGallery out of `named`, which must equal the editor's set exactly.
      continue;
    }
    EXPECT_TRUE(kEditorActions.contains(row.action)) << row.action;
    named.insert(row.action);
    // Rows of one action go to one menu item.
    const auto [known, first] = menus.emplace(row.action, row.menu);
    // `emplace` keeps the entry of the action's first row, so later rows are compared with that
    // one. Having no menu item counts as a value too: one row with a menu and one without would
    // fail.
    if (!first) {
      EXPECT_EQ(known->second, row.menu);
    }
    // Without a Command key: Control in its place, first, the other modifiers in their order.
    const std::string_view mac = row.mac;
    const std::size_t cmd = mac.find("cmd-");
    if (cmd == std::string_view::npos) {
      EXPECT_EQ(row.other, mac);
    } else {
      // For "alt-cmd-z", `cmd` is 4, so "alt-" and "z" join to "alt-z" and the expected text is
      // "ctrl-alt-z".
      const std::string without = std::string(mac.substr(0, cmd)) + std::string(mac.substr(cmd + 4));
      EXPECT_EQ(row.other, "ctrl-" + without);
    }
  }
  // The loop showed that each bound row's action is in the set; this adds the other direction,
  // that each action in the set has at least one row.
  EXPECT_EQ(named, kEditorActions);
  EXPECT_EQ(ALL[21].other, "ctrl-alt-z");
  EXPECT_EQ(ALL[34].other, "ctrl-right");
}

TEST(ShortcutTable, EditorRowsLeaveOutTheGallery) {
  const std::vector<const Shortcut*> rows = editor_rows();
  ASSERT_EQ(rows.size(), 55u);
  // Compares addresses, not contents: the rows must point into `ALL` itself and keep its order.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], &ALL[i]);
}

TEST(ShortcutTable, ScopesNameTheirContextsAndShowTheirNames) {
  struct Case {
    ShortcutScope scope;
    std::optional<std::string_view> context;
    std::string_view name;
  };
  const Case cases[] = {
      {ShortcutScope::everywhere, std::nullopt, "Everywhere"},
      {ShortcutScope::edit_room, "Editor", "Edit room"},
      {ShortcutScope::record_room, "RecordRoom", "Recording room"},
      {ShortcutScope::library_rail, "LibraryRail", "The library's rail, with the keyboard on it"},
      {ShortcutScope::settings_dialog, "SettingsDialog", "Settings"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_context(c.scope), c.context);
    EXPECT_EQ(display_name(c.scope), c.name);
  }
}

TEST(ShortcutTable, MenuWords) {
  struct Case {
    std::string_view action;
    std::string_view words;
  };
  // The titles keep their trailing "…", and the lookup is case-sensitive, as "deleteselection"
  // finds nothing.
  const Case cases[] = {
      {"DeleteSelection", "Delete"},
      {"ToggleAgent", "Agent Panel"},
      {"Open", "Open…"},
      {"Quit", "Quit Nimbrello"},
      {"AutoZoom", "Auto Zoom…"},
      {"RecordNow", "Record or Stop (no count)"},
      {"PlayPause", ""},
      {"ShowRecordRoom", "Record Room"},
      {"ShowEditRoom", "Edit Room"},
      {"ShowGallery", ""},
      {"deleteselection", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_words(c.action), c.words) << c.action;
}

TEST(ShortcutTable, LinuxShowsKeysInWordsWithControlForCommand) {
  struct Case {
    std::size_t row;
    std::string_view words;
  };
  // The first number is an index into `ALL`. Row 55 has words although the editor doesn't bind it.
  const Case cases[] = {
      {0, "Ctrl+O"},        {3, "Space"},   {18, "Backspace"},  {21, "Ctrl+Alt+Z"}, {23, "Ctrl+Alt+Shift+Z"},
      {27, "Ctrl+Shift+Z"}, {31, "Ctrl+,"}, {34, "Ctrl+Right"}, {46, "Shift+Tab"},  {51, "Enter"},
      {55, "Ctrl+Alt+G"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_words(ALL[c.row]), c.words) << "row " << c.row;
}

}  // namespace
}  // namespace corvelin::app::shortcuts
