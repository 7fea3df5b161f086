/*
 * Folds and searches text byte by byte, changing only ASCII letters, so offsets hold in the
 * original; the search finds candidates by first byte and leaves the full comparison to the prefix
 * check.
 */
#include "core/text/ascii_text.h"

#include <cstring>

namespace corvelin {

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool starts_with_ascii_insensitive(std::string_view text, std::size_t at, std::string_view lower_needle) {
  // The offset is checked first because the subtraction is unsigned and would wrap around for an
  // offset past the end.
  if (at > text.size() || text.size() - at < lower_needle.size()) return false;
  for (std::size_t k = 0; k < lower_needle.size(); ++k)
    if (ascii_lower(text[at + k]) != lower_needle[k]) return false;
  return true;
}

std::size_t find_ascii_insensitive(std::string_view text, std::string_view lower_needle, std::size_t from) {
  // An empty needle matches right at the start offset, the end of the text included.
  if (lower_needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  const char first = lower_needle.front();
  const char first_upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  for (std::size_t i = from; i < text.size(); ++i) {
    // Most needles start with punctuation ("<", "/"), so the first byte is found by memchr.
    if (first == first_upper) {
      const void* hit = std::memchr(text.data() + i, first, text.size() - i);
      if (!hit) return std::string_view::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    } else if (text[i] != first && text[i] != first_upper) {
      continue;
    }
    if (starts_with_ascii_insensitive(text, i, lower_needle)) return i;
  }
  return std::string_view::npos;
}

}  // namespace corvelin
