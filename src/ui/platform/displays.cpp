/*
 * Copies what Qt reports about each screen into plain values, so callers keep no QScreen pointers.
 * The list is built afresh on every call, and main_display() takes the first entry of the same
 * list.
 */
#include "ui/platform/displays.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

#include "ui/platform/qt_text.h"

namespace corvelin::ui {
namespace {

Bounds bounds(const QRect& rect) {
  return {{static_cast<float>(rect.x()), static_cast<float>(rect.y())},
          {static_cast<float>(rect.width()), static_cast<float>(rect.height())}};
}

}  // namespace

std::vector<ConnectedDisplay> displays() {
  std::vector<ConnectedDisplay> all;
  // Without an application object there are no screens to ask for, so the list is empty.
  if (QGuiApplication::instance() == nullptr) return all;
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const QScreen* screen = screens[i];
    // The values follow the member order of ConnectedDisplay. Trimming turns the lone space left
    // by an empty maker and model into an empty string.
    ConnectedDisplay display{from_qt(screen->name()),
                             bounds(screen->geometry()),
                             bounds(screen->availableGeometry()),
                             static_cast<float>(screen->devicePixelRatio()),
                             screen == primary,
                             from_qt((screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed()),
                             from_qt(screen->serialNumber().trimmed()),
                             static_cast<std::size_t>(i)};
    // With screens A, B and C where B is primary, the result is B, A, C with order 1, 0, 2.
    if (display.main) {
      all.insert(all.begin(), std::move(display));
    } else {
      all.push_back(std::move(display));
    }
  }
  return all;
}

std::optional<ConnectedDisplay> main_display() {
  auto all = displays();
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

}  // namespace corvelin::ui
