#pragma once
// The single-line input: a view entity the application keeps across frames and places in its tree with
// `render`. It emits `text_input::Change` after each edit, `Focus` and `Blur`, and `PressEnter` on
// Enter (secondary with Control, Shift or Alt). Line breaks and tabs pasted or typed into it become
// spaces; the text scrolls sideways to keep the caret in view. Escape is left to what surrounds it.

#include <string_view>

#include "ui/text_input/text_field.h"

namespace corvelin::ui {

class TextInput final : public FieldView<TextInput> {
 public:
  explicit TextInput(std::string_view value = {}) : FieldView(false, value) {}
};

}  // namespace corvelin::ui
