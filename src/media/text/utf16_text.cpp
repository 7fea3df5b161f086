/*
 * Relates UTF-8 bytes to UTF-16 units. create() walks the bytes once, recording for each unit the
 * byte offset of its character and then the total size as a closing entry; units() decodes the
 * same text into the units themselves. The two must agree on the number of units, since Typeset
 * uses len to index what units() returns.
 */
#include "media/text/utf16_text.h"

#include "core/json/utf8.h"

namespace corvelin::text {

Utf16Text Utf16Text::create(std::string_view text) {
  Utf16Text out;
  out.text = text;
  out.offsets.reserve(text.size() + 1);
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  while (p < end) {
    const auto at = static_cast<std::uint32_t>(p - begin);
    if (*p < 0x80) {
      if (*p == '\n' && !out.first_newline) out.first_newline = out.offsets.size();
      out.offsets.push_back(at);
      ++p;
      continue;
    }
    const auto seq = utf8::detail::sequence_at(p, end);
    out.offsets.push_back(at);
    // Both halves share one offset: "a", U+1F600, "b" gives 0, 1, 1, 5 and the closing 6, with len
    // 4.
    if (seq.valid && seq.length == 4) out.offsets.push_back(at);  // astral: a surrogate pair
    p += seq.length;
  }
  out.len = out.offsets.size();
  out.offsets.push_back(static_cast<std::uint32_t>(text.size()));
  return out;
}

std::u16string Utf16Text::units() const {
  std::u16string out;
  out.reserve(len);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

}  // namespace corvelin::text
