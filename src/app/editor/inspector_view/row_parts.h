#pragma once
// What an inspector row decides before it draws: whether a slider moved off its reference, which numbers
// a stepper's buttons send and whether they may, which item of a picker is current, and the texts a toggle
// and a text row show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::editor::inspector_view {

// Both present and further apart than 1e-9 (a NaN is never changed).
bool slider_changed(std::optional<double> shown, std::optional<double> reference);

struct StepperTargets {
  std::int64_t minus = 0;
  std::int64_t plus = 0;
  bool minus_on = false;
  bool plus_on = false;
};
// Counting from the value, or from min while the targets disagree; a button is on only when the row is
// not locked and its target lies within min..max (so never when min > max).
StepperTargets stepper_targets(std::optional<std::int64_t> value, std::int64_t min, std::int64_t max, bool locked);

// The item's value equals the current text byte for byte; none marks nothing.
bool is_current(const std::optional<std::string>& current, std::string_view value);
// The same ignoring ASCII letter case, for colour texts.
bool is_current_colour(const std::optional<std::string>& current, std::string_view value);

// The label, with " · mixed" when the targets disagree.
std::string toggle_label(std::string_view label, bool mixed);
// The value with each line break as " | ", or "mixed".
std::string shown_text(const std::optional<std::string>& value);

}  // namespace corvelin::app::editor::inspector_view
