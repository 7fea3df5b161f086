#pragma once
// What words typed on the canvas go into: a template field, or one item of a list field.

#include <cstdint>
#include <string>
#include <variant>

#include "app/inspector/field.h"

namespace corvelin::app::graphics_mode {

// The same two places the inspector's template controls name, so typed words go to its editor as they are.
struct TextTarget {
  using Field = inspector::TemplateControl::Field;
  using Item = inspector::TemplateControl::Item;
  std::variant<Field, Item> value;

  static TextTarget field(std::uint8_t field) { return TextTarget{Field{field}}; }
  static TextTarget item(std::uint8_t field, std::uint8_t item) { return TextTarget{Item{field, item}}; }

  std::uint8_t field_index() const;
  // "field-{field}" or "item-{field}-{item}".
  std::string id() const;

  friend bool operator==(const TextTarget&, const TextTarget&) = default;
};

}  // namespace corvelin::app::graphics_mode
