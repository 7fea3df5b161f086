/*
 * Translates between Qt's input-method protocol, which counts in UTF-16 units, and the edit
 * buffer, which counts in UTF-8 bytes. An event is applied in a fixed order: the commit first,
 * then any selection, whose offsets are read against the text as it stands after the commit, then
 * a preedit rebuilt from nothing. Queries change nothing and describe just the paragraph that
 * holds the caret.
 */
#include "ui/text_input/ime.h"

#include <QString>

#include <algorithm>
#include <string_view>

#include "ui/platform/qt_text.h"
#include "ui/text/utf8.h"

namespace corvelin::ui {
namespace {

// The UTF-8 offset of a UTF-16 offset into the text, clamped to it.
std::size_t utf8_of(std::string_view text, qsizetype utf16) {
  // A negative offset becomes 0 before the cast, which would otherwise wrap it to a huge unsigned
  // value.
  return Utf16Cursor(text).utf8_at(static_cast<std::size_t>(std::max<qsizetype>(utf16, 0)));
}

qsizetype utf16_of(std::string_view text, std::size_t utf8) {
  return static_cast<qsizetype>(Utf16Cursor(text).utf16_at(utf8));
}

}  // namespace

bool apply_input_method_event(const QInputMethodEvent& event, EditBuffer& buffer, Preedit& preedit) {
  bool changed = false;
  // An empty commit with a replacement length still counts: it deletes the range it names.
  if (!event.commitString().isEmpty() || event.replacementLength() != 0) {
    const TextSelection before = buffer.selection();
    if (event.replacementStart() != 0 || event.replacementLength() != 0) {
      const qsizetype caret = utf16_of(buffer.text(), buffer.caret());
      // The start is relative to the caret: with the caret at 3 in "teh", -2 and length 2 select 1
      // to 3, and committing "he" gives "the". A start before the text becomes 0 and the length
      // then counts from there.
      const qsizetype start = std::max<qsizetype>(caret + event.replacementStart(), 0);
      const qsizetype length = std::max(event.replacementLength(), 0);
      buffer.set_selection(utf8_of(buffer.text(), start), utf8_of(buffer.text(), start + length));
    }
    changed = buffer.insert(from_qt(event.commitString()));
    // The range was made the selection so that the insert would replace it; a refused insert has
    // to put the user's own selection back.
    if (!changed) buffer.set_selection(before.anchor, before.caret);
  }
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type != QInputMethodEvent::Selection) continue;
    const std::size_t anchor = utf8_of(buffer.text(), attribute.start);
    buffer.set_selection(anchor, utf8_of(buffer.text(), attribute.start + attribute.length));
  }

  preedit = {.text = EditBuffer::clean(from_qt(event.preeditString()), buffer.single_line())};
  // Stands unless a Cursor attribute below says otherwise.
  preedit.caret = preedit.text.size();
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type != QInputMethodEvent::Cursor) continue;
    preedit.caret = utf8_of(preedit.text, attribute.start);
    preedit.caret_visible = attribute.length != 0;
  }
  return changed;
}

QVariant input_method_query(Qt::InputMethodQuery query, const EditBuffer& buffer, const QRectF& caret_rect) {
  const std::string& text = buffer.text();
  const std::size_t start = buffer.step(buffer.caret(), TextDirection::kBackward, TextUnit::kLine);
  const std::size_t end = buffer.step(buffer.caret(), TextDirection::kForward, TextUnit::kLine);
  const std::string_view paragraph = std::string_view(text).substr(start, end - start);
  // Offsets within the paragraph; an anchor in another paragraph stands at its nearer end.
  const auto within = [&](std::size_t offset) {
    // In "first\nété here" the paragraph starts at byte 6, so a caret at byte 11 is 5 bytes in,
    // which is 3 UTF-16 units.
    return static_cast<int>(utf16_of(paragraph, std::clamp(offset, start, end) - start));
  };
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return caret_rect;
    case Qt::ImSurroundingText: return qt_text(paragraph);
    case Qt::ImCursorPosition: return within(buffer.caret());
    case Qt::ImAnchorPosition: return within(buffer.selection().anchor);
    case Qt::ImCurrentSelection: return qt_text(buffer.selected_text());
    case Qt::ImHints: return static_cast<int>(buffer.single_line() ? Qt::ImhNone : Qt::ImhMultiLine);
    default: return {};
  }
}

}  // namespace corvelin::ui
