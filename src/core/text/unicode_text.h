#pragma once
// Unicode text functions for names that users type. ICU does the Unicode work; this is the one place
// that calls it, so the rest of the system never sees ICU's types.

#include <string>
#include <string_view>
#include <vector>

namespace corvelin {

// Whether both texts are equal after full Unicode lower-casing (which may change their lengths).
// Ill-formed UTF-8 is lower-cased with U+FFFD in place of each bad sequence.
bool case_insensitive_eq(std::string_view a, std::string_view b);

// The text after full Unicode lower-casing without a locale's special rules ("İ" gives "i" and a
// combining dot). Ill-formed UTF-8 is lower-cased with U+FFFD in place of each bad sequence; a text
// beyond ICU's 32-bit lengths has only its ASCII letters lower-cased.
std::string to_lower(std::string_view text);
// The text in Unicode canonical composition (NFC): "e" followed by a combining acute accent becomes "é".
// Ill-formed UTF-8 gets U+FFFD in place of each bad sequence; a text beyond ICU's 32-bit lengths is kept.
std::string precomposed(std::string_view text);
// The text after full Unicode upper-casing in the root locale ("straße" gives "STRASSE"); otherwise as
// to_lower.
std::string to_upper(std::string_view text);
// The text in Unicode compatibility composition (NFKC): "ﬁ" becomes "fi", "①" becomes "1", a full-width
// letter its plain form. Ill-formed UTF-8 and overlong texts as in precomposed.
std::string compatibility_composed(std::string_view text);

// Segment boundaries by Unicode text segmentation (UAX #29) in the root locale, as byte offsets in
// ascending order, 0 and the text's size included ({0} for the empty text). Every offset lies on a
// character boundary; an ill-formed UTF-8 sequence counts as one U+FFFD. A text beyond ICU's 32-bit
// lengths is one segment.
//
// grapheme_boundaries: around each extended grapheme cluster (a user-perceived character).
// word_boundaries: around each word, each run of spaces and each punctuation mark.
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
std::vector<std::size_t> word_boundaries(std::string_view text);

// The text without the characters of the White_Space property at either end; a view of the same text.
// Trimming stops at ill-formed UTF-8.
std::string_view trim_whitespace_and_newlines(std::string_view text);

// The pieces of the text between runs of White_Space characters, empty pieces dropped; views of the same
// text. Ill-formed UTF-8 bytes count as part of a piece.
std::vector<std::string_view> split_at_whitespace(std::string_view text);

// Whether the character shows as itself in a debug text: false for controls, format characters,
// surrogates, private-use and unassigned code points and every separator but the ASCII space.
bool is_printable(char32_t c);

// Whether the character extends the one before it into a single grapheme (the Grapheme_Extend
// property: combining marks and their kin).
bool is_grapheme_extend(char32_t c);

// The White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);

// Characters that end a line: LF, VT, FF, CR, NEL and the line and paragraph separators (U+000A to
// U+000D, U+0085, U+2028 and U+2029). A fixed list, not a Unicode property.
bool is_line_break(char32_t c);

// Whether the character has a numeric value (Numeric_Type other than None): the digits of every
// script, superscripts, fractions, Roman numerals, circled numbers, CJK numeral ideographs and so on.
bool has_numeric_value(char32_t c);

// Character classes of single code points (false for anything above U+10FFFF).
// The Alphabetic property.
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No (decimal digits, letter numbers such as Roman numerals, other numbers).
bool is_number(char32_t c);
// General category Cf: format characters, drawn as nothing or as a change to their neighbours (the zero-width
// space and joiners, the bidirectional marks and overrides, the soft hyphen, the byte-order mark, tags).
bool is_format_character(char32_t c);
// The Uppercase property.
bool is_uppercase(char32_t c);
// The Lowercase property.
bool is_lowercase(char32_t c);

// Appends the full lower-case mapping of the one character, taken alone (no context: a capital sigma
// always becomes U+03C3); it may be several characters (U+0130 gives "i" and U+0307).
void append_lowercase(std::u32string& out, char32_t c);

}  // namespace corvelin
