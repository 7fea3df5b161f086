/*
 * Case-maps, normalises, segments, trims, splits and classifies text through ICU. The functions
 * that map, normalise or segment a whole text work on a UTF-16 copy, where an ill-formed sequence
 * becomes U+FFFD; they check the size against a 32-bit limit first, each with its own fallback.
 * Segmentation also records the byte each unit came from, so that ICU's positions turn into
 * offsets in the caller's text. Trimming and splitting walk the bytes directly and return views.
 * The only state kept here between calls is a pair of break iterators per thread.
 */
#include "core/text/unicode_text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/json/utf8.h"

namespace corvelin {

namespace {

// UTF-16 of the text, ill-formed sequences replaced by U+FFFD.
std::u16string to_utf16(std::string_view text) {
  // An empty result stands for an empty text and for one over the limit alike, so callers compare
  // the size with kIcuLimit, the same bound, before they get here.
  if (text.empty() || text.size() > INT32_MAX / 2) return {};
  std::u16string out(text.size(), u'\0');  // UTF-16 never needs more units than UTF-8 has bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  // Cuts the spare units: "é" is two bytes, so two units were set aside, but ICU wrote one.
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// UTF-8 of UTF-16; empty when ICU refuses it.
std::string to_utf8(const std::u16string& text) {
  if (text.empty()) return {};
  std::string out(text.size() * 3, '\0');  // one UTF-16 unit never needs more than 3 bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

enum class Case { lower, upper };

// An ICU transform of UTF-16 into a buffer, called again once with the length it asks for; the source
// unchanged when ICU refuses it. `transform` takes the buffer, its length and the status.
template <class Transform>
std::u16string transformed(const std::u16string& src, Transform transform) {
  std::u16string out(src.size(), u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Reset for each attempt, because ICU functions return at once when handed a status that
    // already holds an error.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = transform(out.data(), static_cast<int32_t>(out.size()), &status);
    // Upper-casing "ß" starts with room for one unit; ICU reports the overflow and a length of 2,
    // and the second attempt fits "SS" exactly. A full buffer without a terminating zero is only a
    // warning, which U_FAILURE does not count.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return src;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return src;
}

// The text's full case mapping in the root locale (lengths may change: "ß" upper-cases to "SS").
std::u16string mapped(std::string_view text, Case to) {
  const std::u16string src = to_utf16(text);
  if (src.empty()) return {};
  const auto map = to == Case::lower ? u_strToLower : u_strToUpper;
  return transformed(src, [&](UChar* out, int32_t capacity, UErrorCode* status) {
    // The empty locale name selects the root locale. A null one would select the process's
    // default, and the result for "i" could then depend on the machine's language.
    return map(out, capacity, src.data(), static_cast<int32_t>(src.size()), "", status);
  });
}

std::u16string lower(std::string_view text) { return mapped(text, Case::lower); }

// Far beyond any name or cue; ICU counts in 32 bits.
constexpr std::size_t kIcuLimit = INT32_MAX / 2;

// Over the limit only ASCII letters change. Multi-byte characters stay intact, since none of their
// bytes falls in either letter range.
std::string case_mapped(std::string_view text, Case to) {
  if (text.size() > kIcuLimit) {
    std::string out(text);
    for (char& c : out) {
      if (to == Case::lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (to == Case::upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  return to_utf8(mapped(text, to));
}

// The text through one of ICU's normalisers (NFC, NFKC); unchanged when ICU refuses it.
std::string normalized(std::string_view text, const UNormalizer2* (*instance)(UErrorCode*)) {
  if (text.size() > kIcuLimit) return std::string(text);
  const std::u16string src = to_utf16(text);
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be closed here.
  const UNormalizer2* normalizer = instance(&status);
  // Without a normaliser the text still makes the trip through UTF-16, so bad sequences are
  // replaced in this case too.
  if (U_FAILURE(status) || src.empty()) return to_utf8(src);
  return to_utf8(transformed(src, [&](UChar* out, int32_t capacity, UErrorCode* result) {
    return unorm2_normalize(normalizer, src.data(), static_cast<int32_t>(src.size()), out, capacity, result);
  }));
}

// UTF-16 of the text with the byte offset each unit's character starts at, and the text's size after the
// last unit, so boundaries found in the units map back to the bytes. Each ill-formed sequence is one U+FFFD.
struct MappedUnits {
  std::u16string units;
  std::vector<std::size_t> byte_at;
};

// The flag U+1F1EB U+1F1F7 followed by "!" gives five units and byte_at {0, 0, 4, 4, 8, 9}: a
// boundary at unit 4 is byte 8, and the end, unit 5, is byte 9.
MappedUnits mapped_units(std::string_view text) {
  MappedUnits m;
  m.units.reserve(text.size());
  m.byte_at.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::decode_next(text, i);
    if (c < 0x10000) {
      m.units.push_back(static_cast<char16_t>(c));
      m.byte_at.push_back(start);
    } else {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition.
      // U+1F1EB gives 0xD7C0 + 0x7C = 0xD83C, then 0xDC00 | 0x1EB = 0xDDEB.
      m.units.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
      m.units.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
      // Both halves of the pair get the character's first byte, which keeps one entry per unit and
      // no offset inside a character.
      m.byte_at.insert(m.byte_at.end(), 2, start);
    }
  }
  m.byte_at.push_back(text.size());
  return m;
}

// The character and word iterators of the root locale, made once per thread.
struct BreakIterators {
  UBreakIterator* character = nullptr;
  UBreakIterator* word = nullptr;

  BreakIterators() {
    UErrorCode status = U_ZERO_ERROR;
    character = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) character = nullptr;
    // Cleared so that a failure to open the character iterator does not stop the word iterator
    // from opening.
    status = U_ZERO_ERROR;
    word = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    if (U_FAILURE(status)) word = nullptr;
  }
  // The destructor closes both handles, so a copy would close them twice.
  BreakIterators(const BreakIterators&) = delete;
  BreakIterators& operator=(const BreakIterators&) = delete;
  ~BreakIterators() {
    if (character) ubrk_close(character);
    if (word) ubrk_close(word);
  }
};

// When ICU cannot be used, the whole text is returned as one segment, so callers get a valid list
// in every case.
std::vector<std::size_t> boundaries(std::string_view text, UBreakIteratorType type) {
  if (text.empty()) return {0};
  if (text.size() > kIcuLimit) return {0, text.size()};
  // An iterator holds its current text and position, so two threads must not share one. Each
  // thread opens its pair on first use and closes it when it ends.
  thread_local BreakIterators iterators;
  UBreakIterator* it = type == UBRK_CHARACTER ? iterators.character : iterators.word;
  if (!it) return {0, text.size()};
  const MappedUnits m = mapped_units(text);
  UErrorCode status = U_ZERO_ERROR;
  // ICU keeps a pointer to the units, not a copy, so `m` has to outlive the walk below.
  ubrk_setText(it, m.units.data(), static_cast<int32_t>(m.units.size()), &status);
  if (U_FAILURE(status)) return {0, text.size()};
  std::vector<std::size_t> out;
  // For "e", U+0301, "t", "é" the byte offsets are {0, 1, 3, 4, 6}. ICU's character boundaries 0,
  // 2, 3, 4 therefore come out as bytes 0, 3, 4, 6.
  for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
    if (b >= 0 && static_cast<std::size_t>(b) <= m.units.size()) out.push_back(m.byte_at[static_cast<std::size_t>(b)]);
  // Detach the iterator from the units, which are about to go away.
  ubrk_setText(it, nullptr, 0, &status);
  // These two checks keep the promise that 0 and the size are in the list, whatever the iterator
  // reported.
  if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

}  // namespace

std::string to_lower(std::string_view text) { return case_mapped(text, Case::lower); }

std::string precomposed(std::string_view text) { return normalized(text, unorm2_getNFCInstance); }

std::string compatibility_composed(std::string_view text) { return normalized(text, unorm2_getNFKCInstance); }

std::vector<std::size_t> grapheme_boundaries(std::string_view text) { return boundaries(text, UBRK_CHARACTER); }

std::vector<std::size_t> word_boundaries(std::string_view text) { return boundaries(text, UBRK_WORD); }

std::string to_upper(std::string_view text) { return case_mapped(text, Case::upper); }

bool case_insensitive_eq(std::string_view a, std::string_view b) {
  // Besides saving work, this is what lets two identical texts over the limit compare equal;
  // differing ones of that size count as unequal.
  if (a == b) return true;
  if (a.size() > kIcuLimit || b.size() > kIcuLimit) return false;
  // Lower-casing is not case folding: "STRASSE" and "straße" differ, because "ß" is already lower
  // case.
  return lower(a) == lower(b);
}

std::string_view trim_whitespace_and_newlines(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(s, next, length, c);
    // U8_NEXT gives a negative value for ill-formed bytes. `start` has not moved yet, so the
    // character that stops the loop stays in the result.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // The backward walk is bounded by `start`, so a text of nothing but white space ends as an empty
  // view. For "  Voice \n" start is 2 and end is 7, which leaves five bytes.
  while (end > start) {
    int32_t prev = end;
    UChar32 c = 0;
    U8_PREV(s, start, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::vector<std::string_view> split_at_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  // -1 means that no piece is open. In "  two   words " a piece opens at 2 and closes at 5, and
  // another opens at 8 and closes at 13; further spaces find nothing to close, so no empty pieces
  // arise.
  int32_t piece_start = -1;
  int32_t i = 0;
  while (i < length) {
    const int32_t here = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && piece_start >= 0) {
      pieces.push_back(
          text.substr(static_cast<std::size_t>(piece_start), static_cast<std::size_t>(here - piece_start)));
      piece_start = -1;
    } else if (!space && piece_start < 0) {
      piece_start = here;
    }
  }
  // A piece that runs to the end of the text has no white space after it to close it.
  if (piece_start >= 0)
    pieces.push_back(
        text.substr(static_cast<std::size_t>(piece_start), static_cast<std::size_t>(length - piece_start)));
  return pieces;
}

bool is_printable(char32_t c) {
  // Answered first, because the space's own category, U_SPACE_SEPARATOR, is refused below.
  if (c == U' ') return true;
  // Checked before the cast: UChar32 is signed, and very large values would turn negative.
  if (c > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

bool is_grapheme_extend(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

bool is_alphabetic(char32_t c) {
  // ASCII is answered without a property lookup, with the same result.
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Goes by category, so it is narrower than has_numeric_value: the ideograph U+4E00 has a numeric
// value but is a letter by category, and gives false here.
bool is_number(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  if (c > 0x10FFFF) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

bool is_format_character(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

// The property is wider than the upper-case letter category: Roman numeral one, U+2160, is a
// number by category and still gives true.
bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= U'a' && c <= U'z';
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

// Looks at one character alone, so CR LF gives true twice; a caller that counts lines has to pair
// them itself.
bool is_line_break(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool is_white_space(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool has_numeric_value(char32_t c) {
  if (c > 0x10FFFF) return false;
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

void append_lowercase(std::u32string& out, char32_t c) {
  if (c < 0x80) {
    out += (c >= U'A' && c <= U'Z') ? static_cast<char32_t>(c + 32) : c;
    return;
  }
  // A lone surrogate is no character and would not form valid UTF-16, so it is passed through as
  // it is.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out += c;
    return;
  }
  UChar src[2];
  int32_t src_length = 0;
  // Writes one unit, or two for a character above U+FFFF, and advances src_length to match.
  U16_APPEND_UNSAFE(src, src_length, static_cast<UChar32>(c));
  // No single character lower-cases to more than three, each at most two UTF-16 units.
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(lowered, 8, src, src_length, "", &status);
  if (U_FAILURE(status) || length > 8) {
    out += c;
    return;
  }
  // Joins surrogate pairs again: U+10400 goes in as D801 DC00, comes back as D801 DC28 and is
  // appended as the single character U+10428.
  for (int32_t i = 0; i < length;) {
    UChar32 d = 0;
    U16_NEXT(lowered, i, length, d);
    out += static_cast<char32_t>(d);
  }
}

}  // namespace corvelin
