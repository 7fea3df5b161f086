/*
 * Works out what the inspector's rows show and send, from plain values alone: nothing here draws,
 * keeps state or depends on an earlier call. An empty optional is answered in its own way by each
 * function, so it is never taken for a zero or an empty text.
 */
#include "app/editor/inspector_view/row_parts.h"

#include <cmath>
#include <limits>

namespace corvelin::app::editor::inspector_view {

bool slider_changed(std::optional<double> shown, std::optional<double> reference) {
  // Two equal infinities subtract to a NaN, which compares false, so they count as unchanged.
  return shown && reference && std::fabs(*reference - *shown) > 1e-9;
}

StepperTargets stepper_targets(std::optional<std::int64_t> value, std::int64_t min, std::int64_t max, bool locked) {
  const std::int64_t base = value.value_or(min);
  StepperTargets t;
  // At the ends of the integers there is no number past the base: that button stays off.
  const bool has_minus = base > std::numeric_limits<std::int64_t>::min();
  const bool has_plus = base < std::numeric_limits<std::int64_t>::max();
  // The limit is checked before the step because signed overflow is undefined.
  t.minus = has_minus ? base - 1 : base;
  t.plus = has_plus ? base + 1 : base;
  // Each target is held to both ends, so a value just outside can step back in: 7 in 1..6 may go
  // to 6 but not to 8.
  t.minus_on = !locked && has_minus && min <= t.minus && t.minus <= max;
  t.plus_on = !locked && has_plus && min <= t.plus && t.plus <= max;
  return t;
}

bool is_current(const std::optional<std::string>& current, std::string_view value) {
  return current && *current == value;
}

bool is_current_colour(const std::optional<std::string>& current, std::string_view value) {
  // Equal lengths let one index run over both texts.
  if (!current || current->size() != value.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower((*current)[i]) != lower(value[i])) return false;
  }
  return true;
}

std::string toggle_label(std::string_view label, bool mixed) {
  std::string text(label);
  if (mixed) text += " \u00b7 mixed";
  return text;
}

std::string shown_text(const std::optional<std::string>& value) {
  if (!value) return "mixed";
  std::string out;
  for (std::size_t i = 0; i < value->size(); ++i) {
    const char c = (*value)[i];
    if (c == '\r' && i + 1 < value->size() && (*value)[i + 1] == '\n') continue;  // one break for CR LF
    if (c == '\n' || c == '\r') {
      out += " | ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace corvelin::app::editor::inspector_view
