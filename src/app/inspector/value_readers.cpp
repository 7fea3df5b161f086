#include "app/inspector/value_readers.h"

namespace corvelin::app::inspector::edit {

Result<std::string, std::string> text(const FieldInput& value) {
  if (const auto* words = std::get_if<std::string>(&value.value)) return *words;
  return unexpected(std::string("That isn't text."));
}

}  // namespace corvelin::app::inspector::edit
