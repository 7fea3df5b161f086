#include "ui/platform/status_item.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "ui/platform/qt_text.h"
#include "ui/platform/shown_tooltip.h"

namespace corvelin::ui {
namespace {

// An enabled "Open", a separator and a disabled "Quit" give "Open|-|Quit*".
std::string describe(const StatusMenu& menu) {
  std::string text;
  for (const auto& row : menu.rows) {
    if (!text.empty()) text += '|';
    if (const auto* shown = std::get_if<StatusRow>(&row)) {
      text += shown->title;
      if (!shown->enabled) text += '*';
    } else {
      text += '-';
    }
  }
  return text;
}

// The first match wins when rows share a tag, as in `action_tagged`. The pointer is into `menu`
// and lasts only until its rows change.
const StatusRow* row_tagged(const StatusMenu& menu, int tag) {
  for (const auto& row : menu.rows) {
    if (const auto* shown = std::get_if<StatusRow>(&row); shown != nullptr && shown->tag == tag) return shown;
  }
  return nullptr;
}

// The item in the desktop's status area, over Qt's tray icon and a menu of its own.
class TrayStatusItem final : public StatusItem {
 public:
  TrayStatusItem(const QIcon& icon, QString name, StatusPress on_press)
      : name_(std::move(name)), on_press_(std::move(on_press)), tray_(icon) {
    tray_.setToolTip(name_);
    tray_.setContextMenu(&menu_);
    tray_.show();
  }

  ~TrayStatusItem() override { tray_.hide(); }

  // Triggering runs the handler before this returns, and the handler may call `show` and rebuild
  // the menu, so the action is not touched afterwards.
  bool press(int tag) override {
    QAction* action = action_tagged(tag);
    if (action == nullptr || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }

  std::string read_back() const override {
    StatusMenu held;
    for (const QAction* action : menu_.actions()) {
      if (action->isSeparator()) {
        held.rows.emplace_back(StatusSeparator{});
      } else {
        held.rows.emplace_back(StatusRow{from_qt(action->text()), action->isEnabled(), action->data().toInt()});
      }
    }
    return describe(held);
  }

 protected:
  void rebuild(const StatusMenu& menu) override {
    // The press that led here may still be running inside one of these actions: they go afterwards.
    for (QAction* old : menu_.actions()) {
      // Taken out at once, so `read_back` and `press` see only the new rows, though the objects
      // live a little longer.
      menu_.removeAction(old);
      old->deleteLater();
    }
    for (const auto& row : menu.rows) {
      const auto* shown = std::get_if<StatusRow>(&row);
      if (shown == nullptr) {
        menu_.addSeparator();
        continue;
      }
      QAction* action = menu_.addAction(qt_menu_text(shown->title));
      action->setData(shown->tag);
      action->setEnabled(shown->enabled);
      // The tag is captured by value because `shown` points into the caller's menu, which may be
      // gone by the time of a press.
      QObject::connect(action, &QAction::triggered, &menu_, [this, tag = shown->tag] {
        if (on_press_) on_press_(tag);
      });
    }
    // Read before it is overwritten: a tip on screen is recognised by its old text.
    const QString before = tray_.toolTip();
    // Uses `qt_text`, not `qt_menu_text`: a tooltip has no mnemonics, so a doubled "&" would show
    // as two.
    tray_.setToolTip(menu.title.empty() ? name_ : qt_text(menu.title));
    retext_shown_tooltip(from_qt(before), from_qt(tray_.toolTip()));
  }

 private:
  QAction* action_tagged(int tag) const {
    for (QAction* action : menu_.actions()) {
      // A separator carries no data, which reads as 0, so without the check it would match a row's
      // default tag.
      if (!action->isSeparator() && action->data().toInt() == tag) return action;
    }
    return nullptr;
  }

  QString name_;
  StatusPress on_press_;
  QMenu menu_;
  QSystemTrayIcon tray_;  // after the menu it shows, so it goes first
};

}  // namespace

void StatusItem::show(const StatusMenu& menu) {
  // `shown_` is unset at first, so even an empty menu is built once.
  if (shown_ == menu) return;
  rebuild(menu);
  shown_ = menu;
  ++builds_;
}

Result<std::unique_ptr<StatusItem>, std::string> install_status_item(std::span<const std::byte> icon_png,
                                                                     const std::string& name, StatusPress on_press) {
  // The menu is a widget, which Qt cannot create without a QApplication. The cast also gives null
  // when there is no application object at all.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return unexpected(std::string("the program runs without widgets"));
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return unexpected(std::string("the desktop has no status area"));
  QPixmap pixmap;
  // An icon that cannot be read leaves the item without one rather than without the item.
  (void)pixmap.loadFromData(reinterpret_cast<const uchar*>(icon_png.data()), static_cast<uint>(icon_png.size()), "PNG");
  return std::unique_ptr<StatusItem>(
      std::make_unique<TrayStatusItem>(QIcon(pixmap), qt_text(name), std::move(on_press)));
}

bool FakeStatusItem::press(int tag) {
  const StatusRow* row = row_tagged(menu_, tag);
  if (row == nullptr || !row->enabled) return false;
  // The handler may replace `menu_` through `show`, leaving `row` dangling, so nothing reads it
  // after this.
  if (on_press_) on_press_(tag);
  return true;
}

std::string FakeStatusItem::read_back() const { return describe(menu_); }

void FakeStatusItem::rebuild(const StatusMenu& menu) {
  // The titles as the desktop's item would hold them, so both read back alike.
  menu_ = menu;
  // "Save & quit" is held as "Save && quit". The base class keeps the titles as given, so `show`
  // still recognises a repeat.
  for (auto& row : menu_.rows) {
    if (auto* shown = std::get_if<StatusRow>(&row)) shown->title = from_qt(qt_menu_text(shown->title));
  }
}

}  // namespace corvelin::ui
