#include "core/text/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <string>

namespace corvelin {

namespace {

// UTF-16 of the text, ill-formed sequences replaced by U+FFFD.
std::u16string to_utf16(std::string_view text) {
  if (text.empty() || text.size() > INT32_MAX / 2) return {};
  std::u16string out(text.size(), u'\0');  // UTF-16 never needs more units than UTF-8 has bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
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
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = transform(out.data(), static_cast<int32_t>(out.size()), &status);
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
    return map(out, capacity, src.data(), static_cast<int32_t>(src.size()), "", status);
  });
}

std::u16string lower(std::string_view text) { return mapped(text, Case::lower); }

// Far beyond any name or cue; ICU counts in 32 bits.
constexpr std::size_t kIcuLimit = INT32_MAX / 2;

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

// Unicode canonical composition (NFC) of UTF-16; the text unchanged when ICU refuses it.
std::u16string composed(const std::u16string& src) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status) || src.empty()) return src;
  return transformed(src, [&](UChar* out, int32_t capacity, UErrorCode* result) {
    return unorm2_normalize(nfc, src.data(), static_cast<int32_t>(src.size()), out, capacity, result);
  });
}

}  // namespace

std::string to_lower(std::string_view text) { return case_mapped(text, Case::lower); }

std::string precomposed(std::string_view text) {
  if (text.size() > kIcuLimit) return std::string(text);
  return to_utf8(composed(to_utf16(text)));
}

std::string to_upper(std::string_view text) { return case_mapped(text, Case::upper); }

bool case_insensitive_eq(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a.size() > kIcuLimit || b.size() > kIcuLimit) return false;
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
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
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
  if (piece_start >= 0)
    pieces.push_back(
        text.substr(static_cast<std::size_t>(piece_start), static_cast<std::size_t>(length - piece_start)));
  return pieces;
}

bool is_printable(char32_t c) {
  if (c == U' ') return true;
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
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c > 0x10FFFF) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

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
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out += c;
    return;
  }
  UChar src[2];
  int32_t src_length = 0;
  U16_APPEND_UNSAFE(src, src_length, static_cast<UChar32>(c));
  // No single character lower-cases to more than three, each at most two UTF-16 units.
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(lowered, 8, src, src_length, "", &status);
  if (U_FAILURE(status) || length > 8) {
    out += c;
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 d = 0;
    U16_NEXT(lowered, i, length, d);
    out += static_cast<char32_t>(d);
  }
}

}  // namespace corvelin
