#pragma once
// Row makers the card readers share: a slider from its range and format, the value every selected clip
// gives, a toggle's state over several targets, and colour rows from a colour or from a text that may not
// be one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/shared.h"

namespace corvelin {
struct RGBA;
}

namespace corvelin::app::inspector::read {

// A card with a title (which may be empty) and no scope.
Card plain_card(std::string_view title, std::vector<Row> rows);

// A slider without a reset value. A range given the wrong way round is turned round, and a step that is
// not positive becomes 0.01, so a slider always keeps min <= max and a positive step.
Row slider(std::string_view label, const Field& field, std::optional<double> value, double min, double max, double step,
           Format format);

// What every item gives, by `common`: an absent value is a value of its own.
template <class Item, class Get>
auto shared_by(const std::vector<Item>& items, Get get) {
  using Value = std::decay_t<std::invoke_result_t<Get&, const Item&>>;
  std::vector<Value> values;
  values.reserve(items.size());
  for (const Item& item : items) values.push_back(get(item));
  return common(values);
}

// The number every clip gives (within 1e-9 of the first clip's); none when they differ.
template <class Read>
std::optional<double> shared_number(const std::vector<Found>& found, Read read) {
  std::vector<double> numbers;
  numbers.reserve(found.size());
  for (const Found& f : found) numbers.push_back(read(*f.clip));
  return common_number(numbers);
}

// A segmented control that can be used: its choices, the note shown with it and the chosen key (none when
// the targets disagree).
Row segmented(std::vector<Choice> choices, std::optional<std::string> note, std::optional<std::string> value,
              const Field& field);

// A note row.
Row note_row(std::string_view text);

// A toggle's state: 1 when every flag is set, 0 when none is (or there are none), 2 for a mix.
std::uint8_t toggle_state(const std::vector<bool>& on);

// The eight palette colours, with no colour of the value's own.
std::vector<Swatch> default_swatches();

// A colour row that takes typed colours: the palette of the colour and its "#RRGGBB" text; with no colour
// (the targets disagree) the default swatches and no value.
Row colour_row(std::string_view label, const Field& field, const std::optional<RGBA>& colour);
// The same for a colour text: as above when it reads as a colour, else the default swatches and the text
// as it is.
Row colour_text_row(std::string_view label, const Field& field, std::string_view text);

}  // namespace corvelin::app::inspector::read
