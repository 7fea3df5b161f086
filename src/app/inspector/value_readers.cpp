/*
 * Each reader looks at which alternative the input holds and gives back either the wanted kind or
 * a sentence of refusal. Only number accepts two kinds, a double or typed text; finite_number
 * calls it and then passes the result through finite.
 */
#include "app/inspector/value_readers.h"

#include <fmt/format.h>

#include "app/inspector/edit_blocks.h"
#include "core/json/number_text.h"

namespace corvelin::app::inspector::edit {

Result<std::string, std::string> text(const FieldInput& value) {
  if (const auto* words = std::get_if<std::string>(&value.value)) return *words;
  return unexpected(std::string("That isn't text."));
}

Result<double, std::string> number(const FieldInput& value) {
  if (const auto* n = std::get_if<double>(&value.value)) return *n;
  if (const auto* words = std::get_if<std::string>(&value.value)) {
    // The optional is tested, not the double inside it, so a typed 0 is still accepted.
    if (const auto read = typed_decimal_to_double(*words)) return *read;
    return unexpected(fmt::format("{} isn't a number.", *words));
  }
  return unexpected(std::string("That isn't a number."));
}

Result<double, std::string> finite_number(const FieldInput& value) {
  // TRY returns number's own refusal as it stands, so a typed word is still named in the message.
  const double read = TRY(number(value));
  return finite(read);
}

Result<bool, std::string> boolean(const FieldInput& value) {
  if (const auto* flag = std::get_if<bool>(&value.value)) return *flag;
  return unexpected(std::string("That isn't on or off."));
}

Result<RGBA, std::string> colour(const FieldInput& value) {
  const auto* words = std::get_if<std::string>(&value.value);
  if (!words) return unexpected(std::string("That isn't text."));
  if (const auto read = RGBA::from_hex(*words)) return *read;
  return unexpected(fmt::format("{} isn't a colour: try #RRGGBB.", *words));
}

}  // namespace corvelin::app::inspector::edit
