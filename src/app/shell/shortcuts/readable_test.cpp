/*
 * Checks readable in two ways: on chosen strings, in symbols or in words, and on the mac string of
 * each row of the shortcut table. The second list is matched to the table by position, so a row
 * added, moved or given another key in ALL needs the same change here.
 */
#include "app/shell/shortcuts/readable.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell/shortcuts/shortcut_table.h"

namespace corvelin::app::shortcuts {
namespace {

TEST(Readable, SymbolsAndWords) {
  struct Case {
    std::string_view key;
    bool symbols;
    std::string_view shown;
  };
  // The strings ending in a dash show where the key is cut off: "cmd-" has an empty key and leaves
  // ⌘ alone, while "cmd--" has the key "-" and gives ⌘-.
  const Case cases[] = {
      // Modifiers in a fixed order whatever the string's, each once; unknown ones dropped.
      {"alt-shift-cmd-z", true, "⌥⇧⌘Z"},
      {"cmd-shift-z", true, "⇧⌘Z"},
      {"cmd-alt-g", true, "⌥⌘G"},
      {"shift-ctrl-shift-x", true, "⌃⇧X"},
      {"hyper-k", true, "K"},
      {"ctrl-alt-shift-z", false, "Ctrl+Alt+Shift+Z"},
      {"shift-alt-ctrl-z", false, "Ctrl+Alt+Shift+Z"},
      {"alt-cmd-z", false, "Alt+Z"},  // Command has no word
      {"cmd-o", false, "O"},
      // Named keys, in both forms.
      {"escape", false, "Esc"},
      {"escape", true, "Esc"},
      {"shift-tab", true, "⇧⇥"},
      {"shift-tab", false, "Shift+Tab"},
      {"space", true, "Space"},
      {"enter", true, "↩"},
      {"enter", false, "Enter"},
      {"backspace", true, "⌫"},
      {"delete", true, "⌦"},
      {"up", true, "↑"},
      {"down", false, "Down"},
      {"left", true, "←"},
      {"ctrl-right", false, "Ctrl+Right"},
      {"home", true, "Home"},
      {"end", false, "End"},
      // Other keys upper-cased, in full Unicode.
      {"cmd-,", true, "⌘,"},
      {"j", true, "J"},
      {"alt-é", true, "⌥É"},
      {"ß", false, "SS"},
      // Any text.
      {"", true, ""},
      {"", false, ""},
      {"cmd", true, "CMD"},
      {"cmd-", true, "⌘"},
      {"cmd--", true, "⌘-"},
      {"ctrl--", false, "Ctrl+-"},
      {"-", false, "-"},
      {"shift-Tab", true, "⇧TAB"},  // names are lower case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readable(c.key, c.symbols), c.shown) << c.key << (c.symbols ? " in symbols" : " in words");
  }
}

TEST(Readable, TheTableShowsAsItsShownColumn) {
  // The debug row counts too: the last entry is row 55, whose "cmd-alt-g" shows as ⌥⌘G because the
  // order of the modifiers is fixed.
  const std::string_view shown[] = {
      "⌘O",  "⌘W",  "⌘Q",  "Space", "J",   "K",   "L",  "←",   "→",   "Home", "End",   "⌘1",  "⌘2",  "⌘3",
      "⌘4",  "V",   "B",   "N",     "⌫",   "⌦",   "⌘K", "⌥⌘Z", "⌥⌘L", "⌥⇧⌘Z", "H",     "H",   "⌘Z",  "⇧⌘Z",
      "⇧⌘A", "⌘J",  "⌘E",  "⌘,",    "⇧⌘R", "⇧⌘P", "⌘→", "⇧⌘T", "⇧⌘M", "Esc",  "⌥⌘1",   "⌥⌘2", "⌥⌘3", "⌥⌘4",
      "⌥⌘5", "⌥⌘6", "⌥⌘7", "⇥",     "⇧⇥",  "↓",   "↑",  "⇥",   "⇧⇥",  "↩",    "Space", "Esc", "⌘F",  "⌥⌘G",
  };
  // Ends the test when the sizes differ, as the loop could otherwise read past the end of shown.
  ASSERT_EQ(std::size(shown), ALL.size());
  for (std::size_t i = 0; i < ALL.size(); ++i) EXPECT_EQ(readable(ALL[i].mac, true), shown[i]) << "row " << i;
}

}  // namespace
}  // namespace corvelin::app::shortcuts
