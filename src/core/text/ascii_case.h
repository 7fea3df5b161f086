#pragma once
// Comparing names where only the ASCII letters fold: ids and keywords, not text that people write
// (that goes through case_insensitive_eq, which folds all of Unicode).

#include <algorithm>
#include <string_view>

namespace corvelin {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the texts have the same length and the same bytes once "A" to "Z" are taken as "a" to "z".
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace corvelin
