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
  // Qt writes a lone surrogate as "?"; it is a character that could not be read, so U+FFFD says so.
  QString whole = text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (text.at(i).isSurrogate()) {
      whole[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  const QByteArray bytes = whole.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace corvelin::ui
