#pragma once
// The character sets that script text and the aligner work with. Each listed set is an exact list of
// code points, not a Unicode property, so the split of a script does not move with Unicode versions;
// only letters, digits, upper case and lower-casing come from the Unicode tables.

#include <string>
#include <string_view>

namespace corvelin::script_chars {

// Spaces that separate words and that markdown skips: tab, LF, FF, CR, space, no-break space, the
// Unicode space separators and the line and paragraph separators (not VT, not NEL).
bool is_space(char32_t c);
// Blanks trimmed off sentences and cue texts: the spaces above less the line breaks.
bool is_blank(char32_t c);
// The Alphabetic property, or general category Nd, Nl or No.
bool is_letter_or_digit(char32_t c);
// The two apostrophes, U+0027 and U+2019.
bool is_apostrophe(char32_t c);
// Combining marks, joiners, variation selectors, skin tones and tag characters that stay with the
// character before them.
bool is_attached_mark(char32_t c);

// The characters of UTF-8 text; each ill-formed sequence gives one U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view chars);

// The text without blank characters at either end.
std::u32string_view trim_blanks(std::u32string_view text);

}  // namespace corvelin::script_chars
