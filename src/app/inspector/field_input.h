#pragma once
// The value an inspector row sends with its field: a number, a text (typed words, a choice key, a colour
// written as text, a name), a flag, or a place on a colour wheel (hue in degrees and amount).

#include <string>
#include <utility>
#include <variant>

namespace corvelin::app::inspector {

struct FieldInput {
  std::variant<double, std::string, bool, std::pair<double, double>> value;

  static FieldInput number(double v) { return FieldInput{v}; }
  static FieldInput text(std::string v) { return FieldInput{std::move(v)}; }
  static FieldInput flag(bool v) { return FieldInput{v}; }
  static FieldInput point(double hue, double amount) { return FieldInput{std::pair{hue, amount}}; }

  friend bool operator==(const FieldInput&, const FieldInput&) = default;
};

}  // namespace corvelin::app::inspector
