#pragma once
// UTF-8 validation (on the parse hot path, so our own) and encoding of code points.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvelin::utf8 {

namespace detail {

// The sequence that starts at p (p < end, *p >= 0x80): its length and whether it is well-formed.
// An ill-formed one is as long as its maximal subpart (at least one byte), the unit that becomes one
// U+FFFD when text is decoded leniently.
struct Sequence {
  std::size_t length;
  bool valid;
};

inline Sequence sequence_at(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = *p;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t k = 1;
  for (; k < len && p + k < end; ++k) {
    const unsigned char byte_lo = k == 1 ? lo : 0x80, byte_hi = k == 1 ? hi : 0xBF;
    if (p[k] < byte_lo || p[k] > byte_hi) break;
  }
  return {k, k == len};
}

}  // namespace detail

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool is_valid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // Skip ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const auto seq = detail::sequence_at(p, end);
    if (!seq.valid) return false;
    p += seq.length;
  }
  return true;
}

// The code point that starts at byte `i`, moving `i` past it. An ill-formed sequence gives U+FFFD and
// moves `i` past its maximal subpart.
inline char32_t decode_next(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  if (*p < 0x80) {
    ++i;
    return *p;
  }
  const auto seq = detail::sequence_at(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
  i += seq.length;
  if (!seq.valid) return 0xFFFD;
  static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = p[0] & kLeadMask[seq.length];
  for (std::size_t k = 1; k < seq.length; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  return cp;
}

// The number of code points, each ill-formed sequence counting as the one U+FFFD it decodes to.
inline std::size_t code_point_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) decode_next(s, i);
  return count;
}

// The text with every ill-formed sequence replaced by U+FFFD (one for each maximal subpart).
inline std::string lossy(std::string_view s) {
  if (is_valid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    const auto seq = detail::sequence_at(p, end);
    if (seq.valid)
      out.append(reinterpret_cast<const char*>(p), seq.length);
    else
      out += "\xEF\xBF\xBD";
    p += seq.length;
  }
  return out;
}

// Appends the code point (at most U+10FFFF, not a surrogate) in UTF-8.
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace corvelin::utf8
