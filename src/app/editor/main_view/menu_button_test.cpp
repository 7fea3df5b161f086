// The top bar's menu button on a desktop without a global menu (the offscreen platform has none): the
// menus as the menu bar holds them, greyed entries that take no clicks, and a chosen entry acting as the
// bar's own would.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/testing/clicked_window.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "app/shell/fonts.h"
#include "ui/desktop/menu_bar.h"
#include "ui/input/platform_input.h"
#include "ui/text/font.h"
#include "ui/text/text_system.h"

namespace corvelin::app::editor {
namespace {

using testing::ClickedWindow;
using testing::HeadlessEditor;
using testing::OpenedEditor;

std::string entry_id(std::size_t menu, std::size_t item) { return fmt::format("app-menu-{}-{}", menu, item); }

// A line's width as the text system lays it out in `family`.
float label_width(const std::string& text, float size, std::string_view family) {
  if (text.empty()) return 0;
  ui::FontRequest request;
  request.family = std::string(family);
  const auto font = ui::TextSystem::shared().font_id(request);
  if (!font) return 0;
  const ui::FontRun run{text.size(), *font};
  return ui::TextSystem::shared().layout_line(text, size, std::span(&run, 1)).width();
}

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

// Escape closes the open level only: a menu's entries go back to the list, the list puts the menu away,
// and a key the menu does not want is left alone.
TEST(MenuButton, EscapeClosesTheOpenLevel) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });
  ASSERT_TRUE(install(*h.test_app().app));
  ClickedWindow w(h);
  const auto key = [&](std::string name, ui::Modifiers modifiers = {}) {
    (void)w.window->dispatch(ui::KeyDownEvent{ui::Keystroke{modifiers, std::move(name), {}}, false});
    h.act([](Editor&, ui::Context<Editor>&) {});
    w.redraw();
  };
  w.click("app-menu");
  w.click("app-menu-4");
  ui::Modifiers shift;
  shift.shift = true;
  key("escape", shift);
  key("a");
  EXPECT_TRUE(w.shows(entry_id(4, 0))) << "only a bare Escape is the menu's";
  key("escape");
  EXPECT_FALSE(w.shows(entry_id(4, 0)));
  EXPECT_TRUE(w.shows("app-menu-0")) << "back at the list of the menus";
  key("escape");
  EXPECT_FALSE(w.shows("app-menu-list"));
  EXPECT_FALSE(h.with([](Editor& e) { return e.menus_open; }));
}

// Every menu is as wide as its widest entry with its key: no label is cut, and the key stays inside.
TEST(MenuButton, EachMenuFitsItsLongestEntryAndKey) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });
  ASSERT_TRUE(install(*h.test_app().app));
  ClickedWindow w(h);
  const std::vector<ui::MenuBarMenu> menus = ui::offered_menus(*h.test_app().app);
  w.click("app-menu");
  const std::optional<ui::Bounds> titles = w.mark("app-menu-list");
  ASSERT_TRUE(titles);
  for (std::size_t m = 0; m < menus.size(); ++m) {
    w.click(fmt::format("app-menu-{}", m));
    const std::optional<ui::Bounds> list = w.mark("app-menu-list");
    ASSERT_TRUE(list) << m;
    // The list keeps its right edge under the button however wide it grows.
    EXPECT_FLOAT_EQ(list->origin.x + list->size.width, titles->origin.x + titles->size.width) << m;
    for (std::size_t i = 0; i < menus[m].rows.size(); ++i) {
      if (menus[m].rows[i].separator) continue;
      const std::optional<ui::Bounds> row = w.mark(entry_id(m, i));
      ASSERT_TRUE(row) << m << " " << i;
      const float needed = label_width(menus[m].rows[i].text, 12.5f, fonts::kInterfaceFamily) +
                           label_width(menus[m].rows[i].key, 10.5f, fonts::kMonospaceFamily);
      // 10 of padding each side and 10 between the label and its key.
      EXPECT_GE(row->size.width, needed + 30 - 0.5f) << menus[m].rows[i].text;
      EXPECT_LE(row->origin.x + row->size.width, list->origin.x + list->size.width) << menus[m].rows[i].text;
    }
    w.click("app-menu-back");
  }
}

}  // namespace
}  // namespace corvelin::app::editor
