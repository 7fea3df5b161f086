#pragma once
// The multi-line text area: a view entity like the single-line input (text_input.h), whose text wraps
// to its width. It grows from `min_rows` to `max_rows` rows with its text and scrolls beyond them. Enter
// inserts a line break, then emits `PressEnter` (secondary with Control, Shift or Alt); Up and Down move
// between rows, and with Escape they are actions an element around the area may capture first.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "ui/text_input/text_field.h"

namespace corvelin::ui {

class TextArea final : public FieldView<TextArea> {
 public:
  explicit TextArea(std::string_view value = {}, std::size_t min_rows = 1, std::size_t max_rows = 8)
      : FieldView(true, value) {
    set_rows(min_rows, max_rows);
  }

  // At least one row; the most is never below the least.
  void set_rows(std::size_t min_rows, std::size_t max_rows) {
    field_->min_rows = std::max<std::size_t>(min_rows, 1);
    field_->max_rows = std::max(max_rows, field_->min_rows);
  }
  float scroll_top() const { return field_->scroll.y; }
};

}  // namespace corvelin::ui
