/*
 * Answers where the caret stands in a laid-out line and passes the line's glyphs on to be drawn.
 * The first x or index question copies Qt's caret places into the shared QtLine under a once flag,
 * and later ones, from copies of the line too, search that list. A line without data or a Qt
 * layout answers zero, empty text or its start.
 */
#include "ui/text/shaped_line.h"

#include <algorithm>
#include <cmath>

#include "ui/text/glyph_cache.h"
#include "ui/text/qt_text.h"
#include "ui/text/utf8.h"

namespace corvelin::ui {

namespace {

// The line's caret places, made once from Qt's: Qt's own search from x back to a caret stumbles over
// clusters of several glyphs (an emoji and its skin tone drawn as two missing glyphs).
const std::vector<detail::Caret>& carets(const ShapedLineData& data) {
  const detail::QtLine& qt = *data.qt;
  std::call_once(qt.carets_made, [&] {
    const detail::QtParagraph& paragraph = *qt.paragraph;
    const QTextLine line = paragraph.layout->lineAt(qt.index);
    Utf16Cursor bytes(paragraph.text);
    const int end = line.textStart() + line.textLength();
    for (int at = line.textStart(); at <= end; ++at) {
      // Both ends are kept whatever Qt says of them, so the list is never empty and an empty line
      // has one caret.
      if (at != end && at != line.textStart() && !paragraph.layout->isValidCursorPosition(at)) continue;
      qt.carets.push_back(detail::Caret{bytes.utf8_at(static_cast<std::size_t>(at)),
                                        static_cast<float>(line.cursorToX(at) * paragraph.scale)});
    }
  });
  return qt.carets;
}

}  // namespace

std::string_view ShapedLine::text() const {
  if (!data_ || !data_->qt) return {};
  return std::string_view(data_->qt->paragraph->text).substr(data_->start, data_->end - data_->start);
}

float ShapedLine::x_for_index(std::size_t index) const {
  if (!data_ || !data_->qt) return 0;
  const auto& places = carets(*data_);
  // With carets at 0, 1, 4, 12 and 13, index 2 gives the caret at 4.
  const auto at = std::lower_bound(places.begin(), places.end(), index,
                                   [](const detail::Caret& caret, std::size_t i) { return caret.index < i; });
  return at != places.end() ? at->x : places.back().x;
}

std::size_t ShapedLine::index_for_x(float x) const {
  if (!data_ || !data_->qt) return start();
  const detail::Caret* nearest = nullptr;
  for (const detail::Caret& caret : carets(*data_)) {
    // Strictly nearer, so halfway between two carets the earlier in the text wins.
    if (nearest == nullptr || std::abs(caret.x - x) < std::abs(nearest->x - x)) nearest = &caret;
  }
  return nearest != nullptr ? nearest->index : start();
}

std::size_t ShapedLine::end_within(float x) const {
  if (!data_ || !data_->qt) return start();
  std::size_t end = start();
  for (const detail::Caret& caret : carets(*data_)) {
    // No early stop: in right-to-left text x falls as the index grows.
    if (caret.x <= x) end = std::max(end, caret.index);
  }
  return end;
}

void ShapedLine::paint(Painter& painter, Point origin, float line_height, Hsla colour) const {
  if (!data_) return;
  detail::draw_glyphs(painter, *data_, Point{origin.x, origin.y + baseline(line_height)}, colour);
}

}  // namespace corvelin::ui
