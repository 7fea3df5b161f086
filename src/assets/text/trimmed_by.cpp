/*
 * Moves an offset in from each end, one decoded character at a time, until `trim` says no.
 */
#include "assets/text/trimmed_by.h"

#include "core/json/utf8.h"

namespace corvelin {

std::string_view trimmed_by(std::string_view text, bool (*trim)(char32_t)) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!trim(utf8::decode_next(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Steps back over continuation bytes to the lead byte: two steps for U+3000, which is E3 80
    // 80.
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    std::size_t after = lead;
    if (!trim(utf8::decode_next(text, after))) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

}  // namespace corvelin
