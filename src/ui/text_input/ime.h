#pragma once
// Input methods: the composition an input method is building shows at the caret, underlined, until it
// commits. The input's view hands Qt's input-method events and queries here; everything the input
// method says is checked, since its offsets are UTF-16 units relative to a text it may have misread.

#include <QInputMethodEvent>
#include <QRectF>
#include <QVariant>

#include <cstddef>
#include <string>

#include "ui/text_input/edit_buffer.h"

namespace corvelin::ui {

// The text being composed, not yet in the buffer; it stands at the buffer's caret.
struct Preedit {
  std::string text{};
  // Where the input method's own caret stands in it, in bytes; none when it hides it.
  std::size_t caret = 0;
  bool caret_visible = true;

  bool empty() const { return text.empty(); }
  bool operator==(const Preedit&) const = default;
};

// Applies the event: the commit replaces the range the event names around the caret, or the selection,
// as one undo step the validator may refuse (the selection then stays as it was); a selection the event
// sets moves the caret; the preedit is replaced. Offsets past the text or inside a grapheme move to the
// nearest boundary. True when the buffer's text changed.
bool apply_input_method_event(const QInputMethodEvent& event, EditBuffer& buffer, Preedit& preedit);

// Answers the input method's query about the text: the paragraph around the caret as the surrounding
// text, the caret and anchor within it, the selected text, and the caret's rectangle in the window,
// which only the view knows. An invalid value for queries it does not answer.
QVariant input_method_query(Qt::InputMethodQuery query, const EditBuffer& buffer, const QRectF& caret_rect);

}  // namespace corvelin::ui
