/*
 * Makes the rows and plain cards that card readers put together, tidying the input on the way.
 * slider repairs its range and step, toggle_state folds several flags into one state, and
 * colour_text_row tries the text as a colour before handing over to colour_row. The functions
 * share no state and return rows that own their texts.
 */
#include "app/inspector/read/rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/colour/rgba.h"

namespace corvelin::app::inspector::read {
namespace {

constexpr double kFallbackStep = 0.01;

}  // namespace

Card plain_card(std::string_view title, std::vector<Row> rows) {
  return Card{std::string(title), std::move(rows), std::nullopt, std::nullopt, std::nullopt};
}

Row slider(std::string_view label, const Field& field, std::optional<double> value, double min, double max, double step,
           Format format) {
  if (max < min) std::swap(min, max);
  // Written as a negated test so that NaN is caught along with zero and negative steps; infinity
  // passes it and needs the second check.
  if (!(step > 0) || !std::isfinite(step)) step = kFallbackStep;
  Slider s;
  s.value = value;
  s.format = format;
  s.label = std::string(label);
  s.field = field;
  s.min = min;
  s.max = max;
  s.step = step;
  return Row{Row::Slider{std::move(s)}};
}

Row segmented(std::vector<Choice> choices, std::optional<std::string> note, std::optional<std::string> value,
              const Field& field) {
  return Row{Row::Segmented{std::move(choices), std::move(note), std::move(value), field, false}};
}

Row note_row(std::string_view text) { return Row{Row::Note{std::string(text)}}; }

std::uint8_t toggle_state(const std::vector<bool>& on) {
  const auto set = std::count(on.begin(), on.end(), true);
  // Must come before the comparison below: an empty list has 0 set out of 0 and would otherwise
  // count as all on. One set out of two gives 2, a mix.
  if (set == 0) return 0;
  return static_cast<std::size_t>(set) == on.size() ? 1 : 2;
}

// Black is one of the eight, so its palette adds no colour of its own.
std::vector<Swatch> default_swatches() { return palette(RGBA{0, 0, 0, 1}); }

Row colour_row(std::string_view label, const Field& field, const std::optional<RGBA>& colour) {
  Row::Swatches row;
  row.label = std::string(label);
  row.field = field;
  row.typed = true;
  if (colour) {
    // The palette includes this colour, adding it at the end when needed, so the row's value has a
    // matching swatch.
    row.swatches = palette(*colour);
    row.value = colour->hex();
  } else {
    row.swatches = default_swatches();
  }
  return Row{std::move(row)};
}

Row colour_text_row(std::string_view label, const Field& field, std::string_view text) {
  if (const std::optional<RGBA> colour = RGBA::from_hex(text)) return colour_row(label, field, colour);
  Row row = colour_row(label, field, std::nullopt);
  // colour_row leaves the value empty without a colour, so the unreadable text is put in
  // afterwards and the user still sees what is stored.
  std::get<Row::Swatches>(row.value).value = std::string(text);
  return row;
}

}  // namespace corvelin::app::inspector::read
