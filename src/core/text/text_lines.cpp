/*
 * Splits without copying, so the returned views hold only as long as the caller's text.
 */
#include "core/text/text_lines.h"

namespace corvelin {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      // Text after the last feed is taken whole, so "b\r" keeps its carriage return.
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, feed - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = feed + 1;
  }
  return lines;
}

}  // namespace corvelin
