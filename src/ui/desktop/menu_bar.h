#pragma once
// The application's menus, shown as the desktop's menu bar. `set_menus` replaces the whole model; every
// normal window (not a pop-up) gets a menu bar built from it, and choosing an entry dispatches its
// action in that window as a bound key would: along the focus path, then to the application's
// handlers.
//
// The menu bar asks to be the desktop's own (a global menu). Where the desktop has none (many X11
// desktops, headless runs) it is kept but not shown: a strip inside the window would move every
// coordinate the views lay out by. The window then offers the same menus from its own chrome
// (`menu_bar_hidden`, `offered_menus`), and an entry chosen there goes through the bar's own entry
// (`choose_menu_entry`). What the bar holds stays readable either way (`read_menu_bar`).
//
// Beside each entry stands the keystroke of the first key binding of its action, written into the
// entry's label; it is never a shortcut of the menu's own, so keys keep going through the keymap.

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/input/action.h"

namespace corvelin::ui {

class App;
class Window;

struct MenuSeparator {};

struct MenuAction {
  std::string title;
  std::shared_ptr<const Action> action;
  bool disabled = false;
};

using MenuItem = std::variant<MenuSeparator, MenuAction>;

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

void set_menus(App& app, std::vector<Menu> menus);
const std::vector<Menu>& menus(App& app);

// What a window's menu bar holds, as the desktop is given it.
struct MenuBarRow {
  std::string text;  // from `read_menu_bar` with "&" written twice, as Qt takes it; as written otherwise
  std::string key;   // the keystroke beside it, "" for none
  bool enabled = true;
  bool separator = false;

  friend bool operator==(const MenuBarRow&, const MenuBarRow&) = default;
};

struct MenuBarMenu {
  std::string title;
  std::vector<MenuBarRow> rows;

  friend bool operator==(const MenuBarMenu&, const MenuBarMenu&) = default;
};

// Empty for a window without a menu bar.
std::vector<MenuBarMenu> read_menu_bar(const Window& window);

// The window has a menu bar and the desktop does not show it: no global menu.
bool menu_bar_hidden(const Window& window);

// The menus as every window's bar is built from them, titles as written: the same entries, keys and
// greyed states, for a window that offers them itself.
std::vector<MenuBarMenu> offered_menus(App& app);

// Chooses the entry at that place, as the user would. False when there is none there, or it is a
// separator or disabled.
bool choose_menu_entry(Window& window, std::size_t menu, std::size_t item);

}  // namespace corvelin::ui
