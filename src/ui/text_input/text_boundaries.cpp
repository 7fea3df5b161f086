#include "ui/text_input/text_boundaries.h"

#include <QString>
#include <QTextBoundaryFinder>

#include "ui/text/utf8.h"

namespace corvelin::ui {

std::vector<std::size_t> grapheme_boundaries(std::string_view paragraph) {
  std::vector<std::size_t> result{0};
  if (paragraph.empty()) return result;
  const QString text = QString::fromUtf8(paragraph.data(), static_cast<qsizetype>(paragraph.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  Utf16Cursor cursor(paragraph);
  while (finder.toNextBoundary() > 0) result.push_back(cursor.utf8_at(static_cast<std::size_t>(finder.position())));
  if (result.back() != paragraph.size()) result.push_back(paragraph.size());
  return result;
}

std::vector<WordSpan> word_spans(std::string_view paragraph) {
  std::vector<WordSpan> result;
  if (paragraph.empty()) return result;
  const QString text = QString::fromUtf8(paragraph.data(), static_cast<qsizetype>(paragraph.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  Utf16Cursor cursor(paragraph);
  // A segment between word boundaries is a word when it begins with a letter or digit. The finder's own
  // start and end marks leave ideographs out, which are words one by one.
  qsizetype from = 0;
  for (qsizetype to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary()) {
    const char32_t first = text.at(from).isHighSurrogate() && from + 1 < to
                               ? QChar::surrogateToUcs4(text.at(from), text.at(from + 1))
                               : text.at(from).unicode();
    if (!QChar::isLetterOrNumber(first)) continue;
    const std::size_t start = cursor.utf8_at(static_cast<std::size_t>(from));
    result.push_back({start, cursor.utf8_at(static_cast<std::size_t>(to))});
  }
  return result;
}

}  // namespace corvelin::ui
