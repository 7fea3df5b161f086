#pragma once
// The text rules every asset search shares: a text cut into user-perceived characters (extended grapheme
// clusters, so an accented letter, an emoji with a skin tone or a flag counts once), accents folded away so
// that "crème" finds "creme", the blanks trimmed from tags, and which characters are emoji.
//
// Everything works on UTF-8 bytes. Ill-formed UTF-8 is read as U+FFFD for each bad sequence: it never stops a
// rule and never makes one read past the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/text/unicode_properties.h"

namespace corvelin {

// The text's user-perceived characters in order, as views of it: joining them gives the text back, and the
// empty text has none. Unicode 17.0's extended grapheme cluster rules, Indic conjuncts included.
std::vector<std::string_view> characters(std::string_view text);

// The byte offset where the character that begins at `start` (a character boundary below text.size()) ends.
std::size_t character_end(std::string_view text, std::size_t start);

// The text with its accents taken off ("Crème Brûlée" gives "Creme Brulee"); never more code points than
// the text. After a base letter below U+0510 (Latin, Greek, Cyrillic) every Grapheme_Extend mark goes; after
// any other base only the combining diacritical marks U+0300 to U+036F and the Cyrillic marks U+0483 to
// U+0489 go, so vowel signs stay. Precomposed letters lose their accents through the fold map; letters with
// no decomposition (Æ, Ø, ß, Đ, Ł) stay.
std::string diacritic_folded(std::string_view text);

// diacritic_folded one code point at a time, for callers that fold as they go.
class DiacriticFolder {
 public:
  // Appends what the code point folds to (nothing for a mark that goes) in UTF-8.
  void push(char32_t c, std::string& out);
  // What the code point, whose properties are `p`, folds to; none for a mark that goes.
  std::optional<char32_t> fold(char32_t c, unicode17::CharacterProperties p);

 private:
  char32_t base_ = 0;
  bool has_base_ = false;
};

// Tab, space, no-break space, U+1680, U+2000 to U+200A, U+202F, U+205F and U+3000: the blanks trimmed from
// tags. Line breaks are not among them.
bool is_whitespace(char32_t c);

// The text without is_whitespace characters at either end, as a view of it.
std::string_view trimming_whitespace(std::string_view text);

// Whether one user-perceived character is an emoji: its first code point shows as an emoji by default
// (Emoji_Presentation), or it is an emoji-capable code point (Emoji) followed by more code points, such as
// a variation selector, a skin tone, a keycap mark or a joined sequence. A plain digit, "#" or "*" is none.
bool is_emoji(std::string_view character);

// The characters of the text that are emoji, in order and with repeats, as views of it.
std::vector<std::string_view> emoji_in(std::string_view text);

// Whether the code point is a letter, a mark or a number (general categories L, M and N): what search
// words are made of.
bool is_word_character(char32_t c);

}  // namespace corvelin
