/*
 * Both methods try Field first; the variant has just two alternatives, so the std::get<Item> that
 * follows finds the other one.
 */
#include "app/graphics_mode/text_target.h"

#include <fmt/format.h>

namespace corvelin::app::graphics_mode {

std::uint8_t TextTarget::field_index() const {
  if (const auto* f = std::get_if<Field>(&value)) return f->field;
  return std::get<Item>(value).field;
}

std::string TextTarget::id() const {
  if (const auto* f = std::get_if<Field>(&value)) return fmt::format("field-{}", f->field);
  const auto& i = std::get<Item>(value);
  return fmt::format("item-{}-{}", i.field, i.item);
}

}  // namespace corvelin::app::graphics_mode
