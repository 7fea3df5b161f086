#pragma once
// The font families a font picker offers: those that match what was typed, the family a typed name means,
// and what a font row shows for its value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/panel.h"

namespace corvelin::text {
struct FontFamilies;
}

namespace corvelin::app::inspector::fonts {

// At most 40 choices: with nothing typed, first the default entry (an empty key, the default text as its
// label); then the app's own families and after them the installed ones whose lower-cased names hold
// every typed word. A choice's `off` marks a family of the app's own.
std::vector<Choice> choices(const text::FontFamilies& families, std::string_view query, std::string_view default_text);

// The family a typed name means: the first of the app's own, then of the installed families, that equals
// it ignoring ASCII case, in the family's own spelling; else the first family holding every typed word.
std::optional<std::string> best(const text::FontFamilies& families, std::string_view typed);

// "mixed" for no value, the default text for an empty one, else the value.
std::string shown(const std::optional<std::string>& value, std::string_view default_text);

}  // namespace corvelin::app::inspector::fonts
