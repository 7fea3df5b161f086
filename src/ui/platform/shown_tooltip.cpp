#include "ui/platform/shown_tooltip.h"

#include <QCursor>
#include <QToolTip>

#include "ui/platform/qt_text.h"

namespace corvelin::ui {

void retext_shown_tooltip(const std::string& before, const std::string& after) {
  if (before == after || !QToolTip::isVisible()) return;
  const QString old_text = qt_text(before);
  if (QToolTip::text() != old_text) return;
  // The tip was raised by a hover that is still there: showing it again at the pointer keeps it in its place.
  QToolTip::showText(QCursor::pos(), qt_text(after));
}

}  // namespace corvelin::ui
