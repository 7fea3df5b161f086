#include "ui/desktop/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <array>
#include <string_view>
#include <utility>

#include "ui/core/app.h"
#include "ui/input/keymap.h"
#include "ui/platform/qt_text.h"
#include "ui/window/qt_window.h"
#include "ui/window/window.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

constexpr const char* kBarName = "corvelin-menu-bar";

struct MenuModel {
  std::vector<Menu> menus;
  Subscription opened;
  bool following = false;  // menu bars are built for windows as they open
};

struct KeyName {
  std::string_view key;
  std::string_view label;
};

constexpr std::array<KeyName, 12> kKeyLabels = {{{"space", "Space"},
                                                 {"tab", "Tab"},
                                                 {"enter", "Enter"},
                                                 {"escape", "Esc"},
                                                 {"backspace", "Backspace"},
                                                 {"delete", "Del"},
                                                 {"left", "Left"},
                                                 {"right", "Right"},
                                                 {"up", "Up"},
                                                 {"down", "Down"},
                                                 {"home", "Home"},
                                                 {"end", "End"}}};

// The keystroke as desktop menus write one: "Ctrl+Shift+Z".
QString key_label(const Keystroke& keystroke) {
  QString label;
  if (keystroke.modifiers.control) label += QStringLiteral("Ctrl+");
  if (keystroke.modifiers.alt) label += QStringLiteral("Alt+");
  if (keystroke.modifiers.shift) label += QStringLiteral("Shift+");
  if (keystroke.modifiers.super) label += QStringLiteral("Meta+");
  for (const KeyName& name : kKeyLabels) {
    if (keystroke.key == name.key) return label + qt_text(name.label);
  }
  return label + qt_text(keystroke.key).toUpper();
}

std::string key_for(const Keymap& keymap, const Action& action) {
  for (const KeyBinding& binding : keymap.bindings()) {
    if (binding.action && binding.action->equals(action)) return from_qt(key_label(binding.keystroke));
  }
  return {};
}

// An entry as it is offered, in the desktop's menu bar or the window's own menu button alike.
MenuBarRow offered_row(const Keymap& keys, const MenuItem& item) {
  const auto* entry = std::get_if<MenuAction>(&item);
  if (entry == nullptr) return {"", "", true, true};
  return {entry->title, entry->action ? key_for(keys, *entry->action) : std::string(),
          !entry->disabled && entry->action != nullptr, false};
}

QMenuBar* bar_of(const QWidget& host) {
  return host.findChild<QMenuBar*>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly);
}

void add_items(QMenu& shown, const std::vector<MenuItem>& items, Window& window, QMenuBar& bar) {
  const Keymap& keys = keymap(window.app());
  for (const MenuItem& item : items) {
    const MenuBarRow row = offered_row(keys, item);
    if (row.separator) {
      shown.addSeparator();
      continue;
    }
    QString text = qt_menu_text(row.text);
    if (!row.key.empty()) text += u'\t' + qt_text(row.key);
    QAction* added = shown.addAction(text);
    added->setMenuRole(QAction::NoRole);  // never moved to a menu of the desktop's own by its title
    added->setEnabled(row.enabled);
    const auto* entry = std::get_if<MenuAction>(&item);
    if (entry->action) {
      QObject::connect(added, &QAction::triggered, &bar,
                       [&window, action = entry->action] { (void)window.dispatch_action(*action); });
    }
  }
}

void build(Window& window, const std::vector<Menu>& menus) {
  QWidget& host = qt_host(window);
  if (host.windowType() != Qt::Window) return;  // pop-ups have none
  if (QMenuBar* old = bar_of(host)) {
    // An entry of the old menu may be what asked for the new one: it goes once that event is over.
    old->setObjectName(QString());
    old->hide();
    old->deleteLater();
  }
  auto* bar = new QMenuBar(&host);
  bar->setObjectName(QLatin1String(kBarName));
  bar->setNativeMenuBar(true);
  for (const Menu& menu : menus) add_items(*bar->addMenu(qt_menu_text(menu.title)), menu.items, window, *bar);
  if (!bar->isNativeMenuBar()) bar->hide();
}

}  // namespace

void set_menus(App& app, std::vector<Menu> menus) {
  MenuModel& model = app.global<MenuModel>();
  model.menus = std::move(menus);
  if (!model.following) {
    model.following = true;
    model.opened = on_window_opened(app, [&model](Window& window) { build(window, model.menus); });
  }
  for (Window* window : windows(app)) build(*window, model.menus);
}

const std::vector<Menu>& menus(App& app) { return app.global<MenuModel>().menus; }

std::vector<MenuBarMenu> offered_menus(App& app) {
  const Keymap& keys = keymap(app);
  std::vector<MenuBarMenu> offered;
  for (const Menu& menu : menus(app)) {
    MenuBarMenu& shown = offered.emplace_back(MenuBarMenu{menu.title, {}});
    for (const MenuItem& item : menu.items) shown.rows.push_back(offered_row(keys, item));
  }
  return offered;
}

bool menu_bar_hidden(const Window& window) {
  const QMenuBar* bar = bar_of(qt_host(window));
  return bar != nullptr && !bar->isNativeMenuBar();
}

std::vector<MenuBarMenu> read_menu_bar(const Window& window) {
  std::vector<MenuBarMenu> read;
  const QMenuBar* bar = bar_of(qt_host(window));
  if (bar == nullptr) return read;
  for (const QAction* top : bar->actions()) {
    MenuBarMenu& menu = read.emplace_back(MenuBarMenu{from_qt(top->text()), {}});
    if (top->menu() == nullptr) continue;
    for (const QAction* action : top->menu()->actions()) {
      if (action->isSeparator()) {
        menu.rows.push_back({"", "", true, true});
        continue;
      }
      const QString text = action->text();
      const qsizetype tab = text.indexOf(u'\t');
      menu.rows.push_back(
          {from_qt(text.left(tab)), tab < 0 ? std::string() : from_qt(text.mid(tab + 1)), action->isEnabled(), false});
    }
  }
  return read;
}

bool choose_menu_entry(Window& window, std::size_t menu, std::size_t item) {
  const QMenuBar* bar = bar_of(qt_host(window));
  if (bar == nullptr) return false;
  const auto tops = bar->actions();
  if (menu >= static_cast<std::size_t>(tops.size()) || tops[static_cast<qsizetype>(menu)]->menu() == nullptr) {
    return false;
  }
  const auto items = tops[static_cast<qsizetype>(menu)]->menu()->actions();
  if (item >= static_cast<std::size_t>(items.size())) return false;
  QAction* chosen = items[static_cast<qsizetype>(item)];
  if (chosen->isSeparator() || !chosen->isEnabled()) return false;
  chosen->trigger();
  return true;
}

}  // namespace corvelin::ui
