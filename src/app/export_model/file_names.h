#pragma once
// The names an export suggests for its files: a text made safe as a file name, and the default stem.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::exporting {

// The text with the characters file managers refuse or mangle (quote, * / : < > ? \ | and every control
// character) turned into "-", leading full stops dropped, trailing full stops and spaces dropped, and white
// space trimmed at both ends. May be empty.
std::string clean_file_name(std::string_view text);

// At most `count` characters (code points; an ill-formed sequence counts as one) from the start of the text.
std::string_view first_characters(std::string_view text, std::size_t count);

// The cleaned title ("Recording" when nothing is left) followed by " — " and the cleaned preset name, or by
// " Edit" without a preset.
std::string default_stem(std::string_view title, const std::optional<std::string>& preset_name);

}  // namespace corvelin::app::exporting
