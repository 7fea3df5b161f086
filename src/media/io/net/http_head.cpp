/*
 * Looks up and sets header fields by linear search, and parses received lines into such a list.
 * HeadReader keeps state between lines, so they must be fed in order.
 */
#include "media/io/net/http_head.h"

#include "core/json/utf8.h"
#include "core/text/ascii_text.h"

namespace corvelin::net {

namespace {

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> header_value(const HeaderFields& fields, std::string_view name) {
  for (const auto& [field, value] : fields) {
    if (equals_ignoring_ascii_case(field, name)) return value;
  }
  return std::nullopt;
}

void set_header_value(HeaderFields& fields, std::string value, std::string_view name) {
  for (auto& [field, existing] : fields) {
    if (equals_ignoring_ascii_case(field, name)) {
      existing = std::move(value);
      return;
    }
  }
  fields.emplace_back(std::string(name), std::move(value));
}

void HeadReader::feed(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    fields_.clear();
    last_kept_ = false;
    return;
  }
  // Tested before the colon search, because a continuation may itself contain a colon.
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    std::string_view more = trimmed(line);
    if (last_kept_ && !more.empty() && utf8::is_valid(more)) {
      fields_.back().second.append(" ").append(more);
    }
    return;
  }
  // Cleared before any early return, so a continuation after a rejected line is not added to the
  // field before it.
  last_kept_ = false;
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = trimmed(line.substr(0, colon));
  std::string_view value = trimmed(line.substr(colon + 1));
  // An empty value is kept; an empty name is not.
  if (name.empty() || !utf8::is_valid(name) || !utf8::is_valid(value)) return;
  for (auto& [field, existing] : fields_) {
    if (equals_ignoring_ascii_case(field, name)) {
      existing.append(", ").append(value);
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::string(value));
  // Set only for a field just appended, because a continuation extends the last element and a
  // repeated field may sit earlier in the list.
  last_kept_ = true;
}

void HeadReader::feed_lines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The line feed is counted in, so the text shrinks on every turn; a last line without one is
    // taken whole.
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    feed(text.substr(0, length));
    text.remove_prefix(length);
  }
}

}  // namespace corvelin::net
