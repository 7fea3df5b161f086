#pragma once
// Reading the value a row sent as the kind its field takes; a refusal is the sentence to show.

#include <string>

#include "app/inspector/field_input.h"
#include "core/result.h"

namespace corvelin::app::inspector::edit {

// The text of a text value, copied; anything else: "That isn't text.".
Result<std::string, std::string> text(const FieldInput& value);

}  // namespace corvelin::app::inspector::edit
