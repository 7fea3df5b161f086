#pragma once
// Reading the value a row sent as the kind its field takes; a refusal is the sentence to show. A number
// may arrive as typed text ("1e3", "+2", "inf", "NaN"): every arm that writes one checks it with
// `edit::finite` first, since a patch cannot carry a number that is not finite.

#include <string>

#include "app/inspector/field_input.h"
#include "core/colour/rgba.h"
#include "core/result.h"

namespace corvelin::app::inspector::edit {

// The text of a text value, copied; anything else: "That isn't text.".
Result<std::string, std::string> text(const FieldInput& value);
// A number as it stands, or a whole text read as a decimal number ("{} isn't a number." with the text
// when it is not one); a flag: "That isn't a number.".
Result<double, std::string> number(const FieldInput& value);
// `number` of a value an editor writes: one that reads as infinite or NaN is "That isn't a number.".
Result<double, std::string> finite_number(const FieldInput& value);
// The flag of a flag value; anything else: "That isn't on or off.".
Result<bool, std::string> boolean(const FieldInput& value);
// A text read as "RRGGBB" or "RRGGBBAA" with an optional "#" ("{} isn't a colour: try #RRGGBB." with the
// text when it is not one); anything but text: "That isn't text.".
Result<RGBA, std::string> colour(const FieldInput& value);

}  // namespace corvelin::app::inspector::edit
