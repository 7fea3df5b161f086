/*
 * Recognises dotted token names, bare or wrapped in braces, and builds tags that hold such a
 * wrapped name.
 */
#include "core/text/token_names.h"

#include "core/text/ascii_text.h"

namespace corvelin {

namespace {

bool is_token_part(std::string_view part) {
  if (part.empty() || !is_ascii_letter(part.front())) return false;
  for (char c : part.substr(1))
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

bool is_token_name(std::string_view text) {
  std::size_t parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    // An empty part fails, so ".a", "a..b" and "a." are refused.
    if (!is_token_part(text.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts >= 2;
}

std::string tag(std::string_view field, std::string_view token) {
  std::string out;
  // The 7 is the fixed text: 4 for "kit:", 2 for "={" and 1 for "}".
  out.reserve(field.size() + token.size() + 7);
  out.append("kit:").append(field).append("={").append(token).append("}");
  return out;
}

std::optional<std::string> text_reference(std::string_view text) {
  // Length comes first: front() and back() need a character, and size() - 2 must not wrap.
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  const std::string_view inner = text.substr(1, text.size() - 2);
  if (!is_token_name(inner)) return std::nullopt;
  return std::string(inner);
}

}  // namespace corvelin
