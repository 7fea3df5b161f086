/*
 * Divides UTF-8 text into the characters a reader sees, which may each be several code points, and
 * builds emoji search on that division. character_end finds one boundary, and characters and
 * emoji_in walk the text by starting each call where the last one ended. The other functions go
 * code point by code point: they drop diacritics, trim blanks and classify. Returned views point
 * into the caller's text, which has to outlive them.
 */
#include "assets/text/characters.h"

#include "assets/text/unicode_properties.h"
#include "core/json/utf8.h"

namespace corvelin {

namespace {

using unicode17::ConjunctBreak;
using unicode17::GraphemeBreak;
using unicode17::properties_of;

bool breaks_around_controls(GraphemeBreak b) {
  return b == GraphemeBreak::Control || b == GraphemeBreak::CR || b == GraphemeBreak::LF;
}

// Korean syllables are built from leading consonants (L), vowels (V) and trailing consonants (T),
// or come composed as LV and LVT. The sequence L, V, T stays together, but after a T only another
// T may follow, so a new L starts the next character.
bool hangul_continues(GraphemeBreak previous, GraphemeBreak current) {
  using enum GraphemeBreak;
  switch (previous) {
    case L: return current == L || current == V || current == LV || current == LVT;
    case LV:
    case V: return current == V || current == T;
    case LVT:
    case T: return current == T;
    default: return false;
  }
}

}  // namespace

// Returns the byte offset just after the character. The start has to lie before the end of the
// text and on a character's first byte, because one code point is decoded before any check. For
// "e", U+0301, "x" from 0 the result is 3: one byte for the letter and two for the accent.
std::size_t character_end(std::string_view text, std::size_t start) {
  std::size_t i = start;
  const auto first = properties_of(utf8::decode_next(text, i));
  GraphemeBreak previous = first.grapheme_break();
  // Every sequence the rules join across lies inside one character, so the state starts afresh at each start.
  // An emoji sequence: Extended_Pictographic, then Extend marks, then a zero-width joiner.
  bool pictographic_run = first.extended_pictographic();
  bool joiner_after_pictographic = false;
  // An Indic conjunct: a consonant, then conjunct extenders and linkers; `linked` once a linker came.
  bool consonant_run = first.conjunct_break() == ConjunctBreak::Consonant;
  bool linked = false;
  // Regional indicators in a row so far.
  std::size_t regional = previous == GraphemeBreak::RegionalIndicator ? 1 : 0;

  while (i < text.size()) {
    std::size_t next = i;
    const auto p = properties_of(utf8::decode_next(text, next));
    const GraphemeBreak current = p.grapheme_break();
    bool joined;
    // The first rule that fits decides, so this one has to precede the control rule, which would
    // split the pair: "\r\n" is one character, "\n\r" two.
    if (previous == GraphemeBreak::CR && current == GraphemeBreak::LF)
      joined = true;
    else if (breaks_around_controls(previous) || breaks_around_controls(current))
      joined = false;
    else if (hangul_continues(previous, current))
      joined = true;
    else if (current == GraphemeBreak::Extend || current == GraphemeBreak::ZWJ || current == GraphemeBreak::SpacingMark)
      joined = true;
    else if (previous == GraphemeBreak::Prepend)
      joined = true;
    else if (p.conjunct_break() == ConjunctBreak::Consonant && consonant_run && linked)
      joined = true;
    else if (p.extended_pictographic() && joiner_after_pictographic)
      joined = true;
    else
      joined = current == GraphemeBreak::RegionalIndicator && previous == GraphemeBreak::RegionalIndicator &&
               regional % 2 == 1;
    // Regional indicators join in pairs. With four in a row the second sees a count of 1 and
    // joins; the third sees 2 and breaks, so the text gives two flags.
    if (!joined) break;

    // Has to be set before the run is updated, because the joiner itself ends the run below. In
    // pictograph, U+FE0F, U+200D, pictograph, the run survives U+FE0F, the joiner sets this flag,
    // and the last pictograph joins.
    joiner_after_pictographic = pictographic_run && current == GraphemeBreak::ZWJ;
    if (p.extended_pictographic())
      pictographic_run = true;
    else if (current != GraphemeBreak::Extend)
      pictographic_run = false;
    switch (p.conjunct_break()) {
      case ConjunctBreak::Consonant:
        // A consonant may begin a further conjunct, so it needs a new linker after it. In U+0915,
        // U+094D, U+0937 the middle sign sets `linked` and the last consonant joins.
        consonant_run = true;
        linked = false;
        break;
      case ConjunctBreak::Linker: linked = linked || consonant_run; break;
      case ConjunctBreak::Extend: break;
      case ConjunctBreak::None: consonant_run = linked = false; break;
    }
    regional = current == GraphemeBreak::RegionalIndicator ? regional + 1 : 0;
    previous = current;
    i = next;
  }
  return i;
}

// The pieces follow each other without gaps, so joined together they give the text back.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = character_end(text, start);
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

// Gives none for a mark that sits on a base, and the base stays, so a whole run of marks is
// dropped. A mark with nothing before it is kept and becomes the base. Bases below U+0510 lose
// every extending mark; later ones lose only U+0300 to U+036F and U+0483 to U+0489, so the
// Devanagari sign U+093C after U+0915 stays.
std::optional<char32_t> DiacriticFolder::fold(char32_t c, unicode17::CharacterProperties p) {
  if (has_base_) {
    const bool mark =
        base_ < 0x0510 ? p.grapheme_extend() : (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489);
    if (mark) return std::nullopt;
  }
  base_ = c;
  has_base_ = true;
  if (p.folds()) return unicode17::fold_replacement(c).value_or(c);
  return c;
}

void DiacriticFolder::push(char32_t c, std::string& out) {
  if (const std::optional<char32_t> folded = fold(c, properties_of(c))) utf8::append(out, *folded);
}

std::string diacritic_folded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One folder serves the whole text, because a mark can only be judged by the base before it.
  DiacriticFolder folder;
  for (std::size_t i = 0; i < text.size();) folder.push(utf8::decode_next(text, i), out);
  return out;
}

// Tab and the space separators only. Line feed and carriage return are not blanks here, so
// trimming stops at them.
bool is_whitespace(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trimming_whitespace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_whitespace(utf8::decode_next(text, next))) break;
    start = next;
  }
  // From the end: step back over continuation bytes to the start of the last sequence, and take it only
  // when it decodes as one blank that ends exactly there.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t lead = end - 1;
    while (lead > start && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    // A no-break space (C2 A0) is found from its last byte and removed whole. A space followed by
    // a stray 0x80 decodes one byte short of the end, so both stay.
    std::size_t next = lead;
    if (!is_whitespace(utf8::decode_next(text, next)) || next != end) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

// Expects a single character. Digits have the emoji property but no emoji presentation, so "1"
// alone is not an emoji, while "1", U+FE0F, U+20E3 is one because more follows the digit.
bool is_emoji(std::string_view character) {
  if (character.empty()) return false;
  std::size_t i = 0;
  const auto first = properties_of(utf8::decode_next(character, i));
  return first.emoji_presentation() || (first.emoji() && i < character.size());
}

std::vector<std::string_view> emoji_in(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = character_end(text, start);
    const std::string_view character = text.substr(start, end - start);
    if (is_emoji(character)) out.push_back(character);
    start = end;
  }
  return out;
}

bool is_word_character(char32_t c) { return properties_of(c).letter_mark_or_number(); }

}  // namespace corvelin
