#pragma once
// Trimming well-formed UTF-8 text of the characters a rule names, at both ends.

#include <string_view>

namespace corvelin {

// The text without the characters `trim` says yes to at either end; a view of the same text.
std::string_view trimmed_by(std::string_view text, bool (*trim)(char32_t));

}  // namespace corvelin
