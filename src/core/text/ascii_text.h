#pragma once
// ASCII-only case folding for markup and keywords, where Unicode rules must not apply: a folded text keeps
// every byte offset of the original, so positions found in one hold in the other.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvelin {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hexadecimal digit in either case, -1 for any other byte.
constexpr int ascii_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the texts have the same length and the same bytes once "A" to "Z" are taken as "a" to "z". Ids and
// keywords compare this way; text that people write goes through case_insensitive_eq, which folds all of Unicode.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The text with A to Z lower-cased and every other byte unchanged.
std::string ascii_lowered(std::string_view text);

// Whether the text at `at` starts with `lower_needle` (written in lower case) when ASCII case is ignored.
bool starts_with_ascii_insensitive(std::string_view text, std::size_t at, std::string_view lower_needle);

// The first offset at or after `from` where `lower_needle` (written in lower case) occurs with ASCII case
// ignored; npos when none does.
std::size_t find_ascii_insensitive(std::string_view text, std::string_view lower_needle, std::size_t from = 0);

}  // namespace corvelin
