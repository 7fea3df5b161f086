/*
 * Reduces a word to a short key of mostly consonant sounds, so that words that sound alike tend to
 * share one. The word is normalised, upper-cased and cut into letters, its opening letters are
 * reshaped once, and then a single pass codes the letters by their neighbours. Rules that consume
 * several letters move the loop index past them; neighbours are read from the reshaped letters,
 * not from the key.
 */
#include "core/voice/metaphone.h"

#include <optional>
#include <string>
#include <vector>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "core/voice/word_normalizer.h"

namespace corvelin::voice {

namespace {

// Stands for a letter that upper-cases to several characters in one grapheme: it codes as nothing, but
// still counts as a neighbour.
constexpr char32_t kSeveralCharacters = 0xE000;

// The upper-cased letters of the word's normalised form, one character a grapheme.
std::u32string letters_of(std::string_view word) {
  // Upper-casing comes before the split, so ß has become two S letters by the time graphemes are
  // counted.
  const std::string upper = to_upper(normalize(word));
  const std::string_view text = upper;
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  std::u32string letters;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::size_t i = bounds[k];
    const char32_t first = utf8::decode_next(text, i);
    // A grapheme that does not begin with a letter leaves no gap, so the letters around it become
    // neighbours.
    if (!is_alphabetic(first)) continue;
    letters += i == bounds[k + 1] ? first : kSeveralCharacters;
  }
  return letters;
}

// The rules for the word's first letters, of which the first that applies is used.
void reshape_beginning(std::u32string& letters) {
  // KNIGHT becomes NIGHT here and WRIGHT becomes RIGHT; the main pass then never sees the dropped
  // letter, not even as a neighbour.
  if (starts_with("KN", letters) || starts_with("GN", letters) || starts_with("PN", letters) ||
      starts_with("AE", letters) || starts_with("WR", letters)) {
    letters.erase(0, 1);
  } else if (starts_with("TW", letters) || starts_with("WH", letters)) {
    letters.erase(1, 1);
  } else if (!letters.empty() && letters[0] == U'X') {
    letters[0] = U'S';
  }
}

bool is_vowel(std::optional<char32_t> c) {
  return c && (*c == U'A' || *c == U'E' || *c == U'I' || *c == U'O' || *c == U'U');
}
// Y softens a C or G like E and I, though is_vowel does not count it.
bool is_front_vowel(std::optional<char32_t> c) { return c && (*c == U'E' || *c == U'I' || *c == U'Y'); }
bool is(std::optional<char32_t> c, char32_t letter) { return c && *c == letter; }

}  // namespace

bool starts_with(std::string_view prefix, std::u32string_view letters) {
  std::size_t k = 0;
  // i walks the prefix in bytes while k counts characters, so É takes two bytes but one letter. An
  // empty prefix matches anything.
  for (std::size_t i = 0; i < prefix.size(); ++k) {
    const char32_t c = utf8::decode_next(prefix, i);
    if (k >= letters.size() || letters[k] != c) return false;
  }
  return true;
}

std::string encode(std::string_view word) {
  std::u32string letters = letters_of(word);
  if (letters.empty()) return {};
  reshape_beginning(letters);

  // Reading past the end gives none, which fails every letter test, so the rules can look two
  // letters ahead without a length check.
  const auto at = [&](std::size_t i) -> std::optional<char32_t> {
    if (i >= letters.size()) return std::nullopt;
    return letters[i];
  };
  std::string key;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char32_t c = letters[i];
    const std::optional<char32_t> prev = i > 0 ? at(i - 1) : std::nullopt, next = at(i + 1), next2 = at(i + 2);
    // The second T of LETTER is skipped; C is exempt because in ACCENT the first codes K and the
    // second S.
    if (is(prev, c) && c != U'C') continue;
    switch (c) {
      case U'A':
      case U'E':
      case U'I':
      case U'O':
      case U'U':
        if (i == 0) key += static_cast<char>(c);
        break;
      case U'B':
        if (!(is(prev, U'M') && i + 1 == letters.size())) key += 'B';
        break;
      case U'C':
        if (is(prev, U'S') && is_front_vowel(next)) break;  // "sce", "sci": the S already gave the sound
        if (is(next, U'I') && is(next2, U'A')) {
          key += 'X';
          i += 2;
        } else if (is_front_vowel(next)) {
          key += 'S';
        } else if (is(next, U'H')) {
          key += 'X';
          // Skipping the H matters: in CHURCH it stands between a consonant and a vowel and would
          // otherwise add an H to the key.
          i += 1;
        } else {
          key += 'K';
        }
        break;
      case U'D':
        if (is(next, U'G') && is_front_vowel(next2)) {
          key += 'J';
          i += 2;
        } else {
          key += 'T';
        }
        break;
      case U'G':
        // GH codes F after a vowel, as in KNIGHT, and nothing elsewhere; either way the H is used
        // up.
        if (is(next, U'H')) {
          if (i > 0 && is_vowel(prev)) key += 'F';
          i += 1;
          break;
        }
        if (is(next, U'N')) break;
        if (is(prev, U'D') && is_front_vowel(next)) break;  // the D of "dge" gave the J
        if (is_front_vowel(next)) {
          key += 'J';
        } else {
          key += 'K';
        }
        break;
      case U'H':
        if (is_vowel(next) && !is_vowel(prev)) key += 'H';
        break;
      case U'K':
        if (!is(prev, U'C')) key += 'K';
        break;
      case U'P':
        if (is(next, U'H')) {
          key += 'F';
          i += 1;
        } else {
          key += 'P';
        }
        break;
      case U'Q': key += 'K'; break;
      case U'S':
        if (is(next, U'H')) {
          key += 'X';
          i += 1;
        } else if (is(next, U'I') && (is(next2, U'A') || is(next2, U'O'))) {
          key += 'X';
        } else if (i == 0 && (starts_with("SURE", letters) || starts_with("SUGAR", letters))) {
          key += 'X';
        } else {
          key += 'S';
        }
        break;
      case U'T':
        // MATCH gives MX: the T stays silent and the C that follows codes the CH.
        if (is(next, U'C')) {
          if (!is(next2, U'H')) key += 'T';
        } else if (is(next, U'H')) {
          key += '0';
          i += 1;
        } else if (is(next, U'I') && (is(next2, U'O') || is(next2, U'A'))) {
          key += 'X';
          i += 2;
        } else {
          key += 'T';
        }
        break;
      case U'V': key += 'F'; break;
      case U'W':
      case U'Y':
        if (is_vowel(next)) key += static_cast<char>(c);
        break;
      case U'X': key += "KS"; break;
      case U'Z': key += 'S'; break;
      case U'F':
      case U'J':
      case U'L':
      case U'M':
      case U'N':
      case U'R': key += static_cast<char>(c); break;
      default: break;  // letters outside A to Z code as nothing
    }
  }
  return key;
}

}  // namespace corvelin::voice
