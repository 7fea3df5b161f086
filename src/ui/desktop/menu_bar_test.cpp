/*
 * Checks that a menu model set on the application becomes rows in its windows' Qt menu bars, and
 * that choosing a row becomes an action again. `edit_menus` supplies the model and
 * `bind_edit_keys` the shortcuts; where a test uses both, the bindings go in first. The tests then
 * read a window's bar, choose rows by position, or send raw key events to the host widget to see
 * where they land.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/desktop/menu_bar.h"
#include "ui/elements/styled_element.h"
#include "ui/input/keymap.h"
#include "ui/testing/test_window.h"
#include "ui/window/qt_window.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

// An action without data. The base takes the type itself as its argument, which keeps the actions
// apart; `kName` need not match the type's name.
struct Split : UnitAction<Split> {
  static constexpr std::string_view kName = "test::SplitAtPlayhead";
};
struct AutoZoom : UnitAction<AutoZoom> {
  static constexpr std::string_view kName = "test::AutoZoom";
};
struct Remove : UnitAction<Remove> {
  static constexpr std::string_view kName = "test::DeleteSelection";
};
struct Undo : UnitAction<Undo> {
  static constexpr std::string_view kName = "test::Undo";
};
struct ImportKit : UnitAction<ImportKit> {
  static constexpr std::string_view kName = "test::ImportKit";
};

template <class A>
MenuItem entry(std::string title, bool disabled = false) {
  return MenuAction{std::move(title), std::make_shared<A>(), disabled};
}

// Separators take up rows and count in positions: in the first menu Undo is 0, Delete 2, Split 3
// and Auto Zoom 5. The last title is seven bytes with a NUL in the middle, so its length is given;
// a plain literal would end at the NUL.
std::vector<Menu> edit_menus() {
  return {{"Edit",
           {entry<Undo>("Undo", true), MenuSeparator{}, entry<Remove>("Delete"), entry<Split>("Split at Playhead"),
            MenuSeparator{}, entry<AutoZoom>("Auto Zoom…")}},
          {"File & Kits", {entry<ImportKit>("Import & Export Kit…"), entry<ImportKit>(std::string("Im\0port", 7))}}};
}

// Each `make` result is dereferenced at once, so every key text must be a valid one. Remove has
// two keys, and backspace comes first.
void bind_edit_keys(App& app) {
  bind_keys(app, {*KeyBinding::make<Split>("cmd-k", "Editor"), *KeyBinding::make<AutoZoom>("alt-shift-cmd-z"),
                  *KeyBinding::make<Remove>("backspace"), *KeyBinding::make<Remove>("delete"),
                  *KeyBinding::make<Undo>("cmd-z")});
}

TEST(MenuBar, TheModelBecomesRowsWithTheirKeys) {
  TestWindow window([](Window&) { return AnyElement(div()); });
  bind_edit_keys(window.app());
  EXPECT_FALSE(menu_bar_hidden(*window)) << "no menus, no bar to hide";
  set_menus(window.app(), edit_menus());
  // The two flags are enabled and separator: Undo was made with `disabled` true, so its first flag
  // is false. Qt takes a single `&` in a title as a mnemonic mark, hence the doubled ones, and the
  // NUL is gone from the seven-byte title.
  const std::vector<MenuBarMenu> expected = {
      {"Edit",
       {{"Undo", "Ctrl+Z", false, false},
        {"", "", true, true},
        {"Delete", "Backspace", true, false},  // the first of its bindings
        {"Split at Playhead", "Ctrl+K", true, false},
        {"", "", true, true},
        {"Auto Zoom…", "Ctrl+Alt+Shift+Z", true, false}}},
      {"File && Kits", {{"Import && Export Kit…", "", true, false}, {"Import", "", true, false}}},
  };
  EXPECT_EQ(read_menu_bar(*window), expected);
  // Offered by the window itself, the same rows with their titles as written.
  std::vector<MenuBarMenu> offered = expected;
  offered[1] = {"File & Kits",
                {{"Import & Export Kit…", "", true, false}, {std::string("Im\0port", 7), "", true, false}}};
  EXPECT_EQ(offered_menus(window.app()), offered);

  // A new model replaces the whole bar, in every window, and windows opened later get it too.
  set_menus(window.app(), {{"View", {entry<Split>("Split")}}});
  ASSERT_EQ(read_menu_bar(*window).size(), 1u);
  EXPECT_EQ(read_menu_bar(*window)[0].title, "View");
  TestWindow::View view{[](Window&) { return AnyElement(div()); }};
  // Opened after the second `set_menus`, so its bar can match only if opening a window picks up
  // the current model.
  auto later = open_window(window.app(), {.title = "later", .show = false},
                           window.app().new_entity<TestWindow::View>([&](auto&) { return view; }));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(read_menu_bar(*later->get()), read_menu_bar(*window));
  auto panel = open_window(window.app(), {.title = "panel", .kind = WindowKind::popup, .show = false},
                           window.app().new_entity<TestWindow::View>([&](auto&) { return view; }));
  EXPECT_TRUE(read_menu_bar(*panel->get()).empty());
  EXPECT_FALSE(menu_bar_hidden(*panel->get()));
}

TEST(MenuBar, AChosenEntryDispatchesItsActionAlongTheFocusPath) {
  // Declared before the window whose view refers to them, `log` and `editor` are still alive when
  // it is destroyed.
  std::vector<std::string> log;
  const FocusHandle editor;
  TestWindow window([&](Window&) {
    return AnyElement(
        div()
            .size_full()
            .on_action<Split>([&](const Split&, Window&) { log.push_back("root split"); })
            .child(div().key_context("Editor").track_focus(editor).on_action<Split>([&](const Split&, Window& w) {
              log.push_back("editor split");
              // Lets the action go on to the root's listener, which is why the log holds two
              // entries, the inner one first.
              w.propagate();
            })));
  });
  bind_edit_keys(window.app());
  set_menus(window.app(), edit_menus());
  window->focus(editor);
  window.draw();

  EXPECT_TRUE(choose_menu_entry(*window, 0, 3));
  EXPECT_EQ(log, (std::vector<std::string>{"editor split", "root split"}));
  log.clear();
  EXPECT_FALSE(choose_menu_entry(*window, 0, 0));  // disabled Undo
  EXPECT_FALSE(choose_menu_entry(*window, 0, 1));  // a separator
  // Past the last row, which is 5; the next call names a menu past the last, which is 1.
  EXPECT_FALSE(choose_menu_entry(*window, 0, 9));
  EXPECT_FALSE(choose_menu_entry(*window, 7, 0));
  EXPECT_TRUE(log.empty());
}

TEST(MenuBar, WithoutAGlobalMenuTheBarIsNotShownAndTakesNoKeys) {
  std::vector<std::string> keys;
  TestWindow window([&](Window&) {
    return AnyElement(div().size_full().on_key_down(
        [&](const KeyDownEvent& event, Window&) { keys.push_back(event.keystroke.text()); }));
  });
  set_menus(window.app(), edit_menus());
  QWidget& host = qt_host(*window);
  window->show();
  // Showing a window is completed by events, so they are run until it is exposed; the bound of 200
  // rounds keeps the test from hanging.
  for (int i = 0; i < 200 && !window->exposed(); ++i) QCoreApplication::processEvents();
  const auto* bar = host.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isNativeMenuBar());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(menu_bar_hidden(*window));
  window.draw();

  // Alt alone is what opens a menu bar from the keyboard; the keys after it still reach the window.
  for (const auto& [type, key, modifiers] : {std::tuple{QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier},
                                             std::tuple{QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier},
                                             std::tuple{QEvent::KeyPress, Qt::Key_X, Qt::NoModifier}}) {
    QKeyEvent event(type, key, modifiers, key == Qt::Key_X ? QStringLiteral("x") : QString());
    QApplication::sendEvent(&host, &event);
  }
  // Pressing and releasing Alt leaves no entry here. Had Alt moved the focus into the bar, the x
  // would be missing too.
  EXPECT_EQ(keys, std::vector<std::string>{"x"});
  EXPECT_FALSE(bar->hasFocus());
}

}  // namespace
}  // namespace corvelin::ui
