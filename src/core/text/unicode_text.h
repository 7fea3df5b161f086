#pragma once
// Unicode text functions for names that users type. ICU does the Unicode work; this is the one place
// that calls it, so the rest of the system never sees ICU's types.

#include <string>
#include <string_view>

namespace corvelin {

// Whether both texts are equal after full Unicode lower-casing (which may change their lengths).
// Ill-formed UTF-8 is lower-cased with U+FFFD in place of each bad sequence.
bool case_insensitive_eq(std::string_view a, std::string_view b);

// The text without the characters of the White_Space property at either end; a view of the same text.
// Trimming stops at ill-formed UTF-8.
std::string_view trim_whitespace_and_newlines(std::string_view text);

// Whether the character shows as itself in a debug text: false for controls, format characters,
// surrogates, private-use and unassigned code points and every separator but the ASCII space.
bool is_printable(char32_t c);

// Whether the character extends the one before it into a single grapheme (the Grapheme_Extend
// property: combining marks and their kin).
bool is_grapheme_extend(char32_t c);

// Character classes of single code points (false for anything above U+10FFFF).
// The Alphabetic property.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No (decimal digits, letter numbers such as Roman numerals, other numbers).
bool is_number(char32_t c);
// The Uppercase property.
bool is_uppercase(char32_t c);
// The White_Space property.
bool is_white_space(char32_t c);

// Appends the full lower-case mapping of the one character, taken alone (no context: a capital sigma
// always becomes U+03C3); it may be several characters (U+0130 gives "i" and U+0307).
void append_lowercase(std::u32string& out, char32_t c);

}  // namespace corvelin
