/*
 * Checks what install leaves behind in a test window's app: the keymap, the Quit handler and the
 * menu bar. Each fixture test installs into a window of its own and reads the result back, drawing
 * the window first where a key or a menu entry has to reach its elements. The death test instead
 * runs install_or_exit in a child process, because that call ends the process on a bad table.
 */
#include "app/editor/window/install.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/editor/actions/actions.h"
#include "app/shell/shortcuts/shortcut_table.h"
#include "app/shell/testing/qt_application.h"
#include "ui/desktop/menu_bar.h"
#include "ui/elements/styled_element.h"
#include "ui/input/keymap.h"
#include "ui/input/keystroke.h"
#include "ui/testing/test_window.h"
#include "ui/text_input/input_keys.h"

namespace corvelin::app::editor {
namespace {

// The context a binding's predicate names first ("RecordRoom && !RecordTyping && ..." is "RecordRoom"),
// "global" for none.
std::string context_of(const ui::KeyBinding& binding) {
  if (!binding.predicate) return "global";
  const std::string text = binding.predicate->text();
  // With no space in the text, find gives npos and substr keeps it whole, so a predicate of just
  // "TextInput" comes back unchanged.
  return text.substr(0, text.find(' '));
}

// The menu bar and the windows are Qt's.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }
};

TEST_F(Install, BindsTheTableButTheGalleryRowByContext) {
  ui::TestWindow window([](ui::Window&) { return ui::AnyElement(ui::div()); });
  ASSERT_TRUE(install(window.app()));
  const auto bindings = ui::keymap(window.app()).bindings();
  // The text fields' own editing keys come with the table's 55.
  const std::size_t field_keys = ui::text_input_bindings().size();
  // The 55 is the sum of the contexts expected below: 7 + 33 + 7 + 7 + 1. A change to the table
  // has to be matched in both places.
  ASSERT_EQ(bindings.size(), 55u + field_keys);
  std::map<std::string, int> by_context;
  std::vector<std::string> hold_before;
  std::size_t field_bindings = 0;
  for (const ui::KeyBinding& binding : bindings) {
    const std::string context = context_of(binding);
    // Field keys are counted apart so they don't show up in by_context. A table row bound in one
    // of these contexts would push the count past field_keys and fail the check below.
    if (context == "TextInput" || context == "TextArea") {
      ++field_bindings;
      continue;
    }
    ++by_context[context];
    EXPECT_NE(binding.action->name(), "corvelin::ShowGallery");
    if (binding.action->name() == actions::HoldBefore::kName) hold_before.push_back(binding.predicate->text());
  }
  const std::map<std::string, int> expected = {
      {"global", 7}, {"Editor", 33}, {"RecordRoom", 7}, {"LibraryRail", 7}, {"SettingsDialog", 1}};
  // Comparing whole maps also catches a context that isn't listed, not just a wrong count.
  EXPECT_EQ(by_context, expected);
  EXPECT_EQ(field_bindings, field_keys);
  // Must stop the test on failure, since the next lines index both entries. HoldBefore is bound
  // twice, once for each context, in the keymap's order.
  ASSERT_EQ(hold_before.size(), 2u);
  EXPECT_TRUE(hold_before[0].starts_with("Editor")) << hold_before[0];
  EXPECT_TRUE(hold_before[1].starts_with("RecordRoom && !RecordTyping")) << hold_before[1];
  // The controls gallery's keys reach nothing.
  EXPECT_TRUE(ui::keymap(window.app()).matching(*ui::parse_keystroke("cmd-alt-g"), {}).empty());
}

TEST_F(Install, QuitIsTheApplicationsFromAnyContext) {
  // The root has the RecordRoom context but no listener for Quit, so only the application's own
  // handler can answer the key.
  ui::TestWindow window([](ui::Window&) { return ui::AnyElement(ui::div().key_context("RecordRoom")); });
  ASSERT_TRUE(install(window.app()));
  window.draw();
  // Shows that installing and drawing don't quit by themselves, so the later true comes from the
  // key.
  ASSERT_FALSE(window.app().quitting());
  (void)window->dispatch_keystroke(*ui::parse_keystroke("cmd-q"));
  EXPECT_TRUE(window.app().quitting());
}

TEST_F(Install, TheFirstMenuBarHasNoStepsAndShowsTheBoundKeys) {
  ui::TestWindow window([](ui::Window&) { return ui::AnyElement(ui::div()); });
  ASSERT_TRUE(install(window.app()));
  const std::vector<ui::MenuBarMenu> bar = ui::read_menu_bar(*window);
  // Stops here on a wrong count, because the helper below indexes the menus unchecked; only the
  // rows within a menu go through at().
  ASSERT_EQ(bar.size(), 5u);
  const auto row = [&](std::size_t menu, std::size_t item) { return bar[menu].rows.at(item); };
  EXPECT_EQ(row(0, 1), (ui::MenuBarRow{"Check for Updates…", "", false, false}));
  EXPECT_EQ(row(0, 3).text, "Quit Nimbrello");
  EXPECT_EQ(row(1, 1), (ui::MenuBarRow{"Import Kit…", "", true, false}));
  // Undo and Redo show their keys even while disabled; the first false is what marks them so.
  EXPECT_EQ(row(2, 0), (ui::MenuBarRow{"Undo", "Ctrl+Z", false, false}));
  EXPECT_EQ(row(2, 1), (ui::MenuBarRow{"Redo", "Ctrl+Shift+Z", false, false}));
  EXPECT_EQ(row(2, 4), (ui::MenuBarRow{"Split at Playhead", "Ctrl+K", true, false}));
  EXPECT_EQ(row(2, 8), (ui::MenuBarRow{"Auto Zoom…", "Ctrl+Alt+Shift+Z", true, false}));
  EXPECT_EQ(row(4, 0), (ui::MenuBarRow{"Record Room", "", true, false}));
}

TEST_F(Install, AnEntryDispatchesItsActionAsItsKeyWould) {
  // Declared before the window so that it outlives the listeners recording into it.
  ui::Log log;
  ui::TestWindow window([&](ui::Window&) {
    return ui::AnyElement(ui::div()
                              .on_action<actions::ModeColour>(ui::recorder(log)("colour"))
                              .on_action<actions::Open>(ui::recorder(log)("open")));
  });
  ASSERT_TRUE(install(window.app()));
  window.draw();
  EXPECT_TRUE(ui::choose_menu_entry(*window, 4, 4));   // View › Colour
  EXPECT_TRUE(ui::choose_menu_entry(*window, 1, 0));   // File › Open…
  EXPECT_FALSE(ui::choose_menu_entry(*window, 2, 0));  // Undo, disabled
  // Exactly two entries in the order chosen: the refused Undo left nothing behind.
  EXPECT_EQ(log, (ui::Log{"colour", "open"}));
}

TEST(InstallDeathTest, ARowNamingNoActionEndsStartUpWithOneLine) {
  // The threadsafe style starts the test binary afresh for the child instead of carrying on from a
  // fork, which matters once a process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first row names a real action, so the message has to single out the second.
  static constexpr std::array<shortcuts::Shortcut, 2> kTable = {{
      {"cmd-o", "ctrl-o", "File › Open…", "Open", "Open a project"},
      {"cmd-y", "ctrl-y", std::nullopt, "Teleport", "Not an action"},
  }};
  // The pattern is matched against the child's standard error, and the dot in "doesn.t" stands for
  // the apostrophe.
  EXPECT_EXIT(
      {
        ui::TestApp t;
        install_or_exit(*t.app, kTable);
      },
      ::testing::ExitedWithCode(kBadTableStatus),
      "corvelin-app: shortcuts::ALL names an action the editor doesn.t bind: Teleport");
}

}  // namespace
}  // namespace corvelin::app::editor
