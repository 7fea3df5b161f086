/*
 * Answers whether a key input holds the keyboard, counting a missing input or an empty read as not
 * focused.
 */
#include "app/library_ui/generate_ui.h"

namespace corvelin::app::library_view {

bool KeyInput::focused() const {
  return input.read([](const ui::TextInput& view) { return view.focused(); }).value_or(false);
}

bool typing_in(const std::optional<KeyInput>& field) { return field && field->focused(); }

}  // namespace corvelin::app::library_view
