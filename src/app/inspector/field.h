#pragma once
// What an inspector row changes (Field) and, for a graphic placed from a template, which of its controls
// (TemplateControl). Only the variants that typing on the canvas sends exist so far; the other fields and
// controls come with the inspector.

#include <cstdint>
#include <variant>

namespace corvelin::app::inspector {

struct TemplateControl {
  // The template field at that index.
  struct Field {
    std::uint8_t field = 0;
    friend bool operator==(const Field&, const Field&) = default;
  };
  // One entry of a list field.
  struct Item {
    std::uint8_t field = 0;
    std::uint8_t item = 0;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::variant<Field, Item> value;

  friend bool operator==(const TemplateControl&, const TemplateControl&) = default;
};

struct Field {
  // A control of the selected graphic template.
  struct Template {
    TemplateControl control;
    friend bool operator==(const Template&, const Template&) = default;
  };
  std::variant<Template> value;

  friend bool operator==(const Field&, const Field&) = default;
};

}  // namespace corvelin::app::inspector
