// The top bar's menu button on a desktop without a global menu (the offscreen platform has none): the
// menus as the menu bar holds them, greyed entries that take no clicks, and a chosen entry acting as the
// bar's own would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/testing/clicked_window.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "ui/desktop/menu_bar.h"

namespace corvelin::app::editor {
namespace {

using testing::ClickedWindow;
using testing::HeadlessEditor;
using testing::OpenedEditor;

std::string entry_id(std::size_t menu, std::size_t item) { return fmt::format("app-menu-{}-{}", menu, item); }

TEST(MenuButton, OffersTheMenuBarsEntriesAndChoosesThemAsTheBarWould) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });  // its sheet would cover the room
  ASSERT_TRUE(install(*h.test_app().app));
  ClickedWindow w(h);
  ASSERT_TRUE(ui::menu_bar_hidden(*w.window)) << "the offscreen desktop shows no menu bar";
  ASSERT_TRUE(w.shows("app-menu"));
  EXPECT_FALSE(w.shows("app-menu-list"));

  w.click("app-menu");
  const std::vector<ui::MenuBarMenu> menus = ui::offered_menus(*h.test_app().app);
  ASSERT_EQ(menus.size(), 5u);
  for (std::size_t m = 0; m < menus.size(); ++m) EXPECT_TRUE(w.shows(fmt::format("app-menu-{}", m))) << m;

  // Edit: a row for every entry but the separators; Undo is greyed, as in the bar, and takes no click.
  w.click("app-menu-2");
  for (std::size_t i = 0; i < menus[2].rows.size(); ++i) {
    EXPECT_EQ(w.shows(entry_id(2, i)), !menus[2].rows[i].separator) << i;
  }
  ASSERT_FALSE(menus[2].rows[0].enabled);
  w.click(entry_id(2, 0));
  EXPECT_TRUE(w.shows(entry_id(2, 0))) << "the menu stays open";
  EXPECT_FALSE(w.shows("app-menu-0"));

  // Back to the list, then View › Colour: the mode changes and the menu is put away.
  w.click("app-menu-back");
  w.click("app-menu-4");
  ASSERT_EQ(menus[4].rows[4].text, "Colour");
  EXPECT_EQ(menus[4].rows[4].key, "Ctrl+2");
  w.click(entry_id(4, 4));
  EXPECT_EQ(h.with([](Editor& e) { return e.mode; }), Mode::colour);
  EXPECT_FALSE(w.shows("app-menu-list"));

  // A press anywhere else puts it away too; the button's own press toggles it.
  w.click("app-menu");
  ASSERT_TRUE(w.shows("app-menu-list"));
  w.click_at({600, 400});
  EXPECT_FALSE(w.shows("app-menu-list"));
  w.click("app-menu");
  w.click("app-menu");
  EXPECT_FALSE(w.shows("app-menu-list"));
}

}  // namespace
}  // namespace corvelin::app::editor
