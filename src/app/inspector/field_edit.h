#pragma once
// An inspector field being typed into, or a font being picked for it: what the edit opened with (the
// slider that makes the text a number, the panel's targets, the families a pick offers) and how many
// times the text changed since. The editor keeps at most one, with the text input it types into; what
// the typed text commits is decided here, without the input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/slider.h"
#include "app/inspector/targets.h"
#include "media/text/font_families.h"

namespace corvelin::app::inspector {

// The families a font pick offers, read once when it opens, and the family an empty value stands for.
struct FontPick {
  text::FontFamilies families;
  std::string defaults;
};

struct FieldEdit {
  std::optional<Slider> slider;  // the text is this slider's number
  Targets targets;
  std::optional<FontPick> fonts;  // set: a font pick, which commits nothing when it finishes
  Field field;
  std::uint64_t typed = 0;  // text changes since the edit opened
};

// What finishing an edit with the text commits: a value, or a notice and no commit, or neither.
struct TypedOutcome {
  std::optional<FieldInput> value;
  std::optional<std::string> notice;
};

// A slider's number is read by its format and held to min..max (not snapped to the step); a text that is
// no number says so, cut to its first 80 characters, unless it is blank. Any other field commits the text
// trimmed, except the text body, whose " | " marks are its line breaks and which is kept as typed.
TypedOutcome typed_value(const Field& field, const std::optional<Slider>& slider, std::string_view text);

// What a template field commits when typing pauses: the text trimmed, none when that is empty.
std::optional<std::string> paused_text(std::string_view text);

}  // namespace corvelin::app::inspector
