#include "ui/platform/qt_text.h"

#include <QByteArray>

namespace corvelin::ui {

QString qt_text(std::string_view text) {
  QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  converted.remove(QChar(u'\0'));
  return converted;
}

QString qt_menu_text(std::string_view text) { return qt_text(text).replace(u'&', QStringLiteral("&&")); }

std::string from_qt(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace corvelin::ui
