#pragma once
// The words a graphic's field shows, to put in a text box over it, with how many characters it takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/graphics_mode/text_target.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::graphics_mode {

struct FieldText {
  std::string text;
  std::uint64_t limit = 0;  // characters

  friend bool operator==(const FieldText&, const FieldText&) = default;
};

// A text field's words (its maxLength, else 200), a number written with the field's decimals (12), or an
// item of a list (the field's maxLength, else 200); none for a colour, a list addressed as a whole, an
// item past the end, or a clip that is not a graphic placed from a template.
std::optional<FieldText> field_text(const Project& project, std::string_view clip, const TextTarget& target);

}  // namespace corvelin::app::graphics_mode
