/*
 * Turns free text such as a recording's title into text usable as a file name, working on code
 * points so a multi-byte character is never split. Cleaning replaces before it trims, and the
 * default stem is built from cleaned parts.
 */
#include "app/export_model/file_names.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::exporting {
namespace {

bool refused_in_file_names(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|': return true;
    default: return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

}  // namespace

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // decode_next moves end past a whole sequence, so the cut falls between characters. The result
  // is a view into text and lives no longer than it.
  for (std::size_t n = 0; n < count && end < text.size(); ++n) utf8::decode_next(text, end);
  return text.substr(0, end);
}

std::string clean_file_name(std::string_view text) {
  std::string mapped;
  mapped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (refused_in_file_names(c))
      mapped += '-';
    else
      utf8::append(mapped, c);
  }
  std::string_view kept = mapped;
  // For text of full stops alone the search gives npos, and the min turns that into removing
  // everything.
  kept.remove_prefix(std::min(kept.find_first_not_of('.'), kept.size()));
  const std::size_t last = kept.find_last_not_of(". ");
  kept = last == std::string_view::npos ? std::string_view() : kept.substr(0, last + 1);
  return std::string(trim_whitespace_and_newlines(kept));
}

std::string default_stem(std::string_view title, const std::optional<std::string>& preset_name) {
  std::string stem = clean_file_name(title);
  if (stem.empty()) stem = "Recording";
  if (preset_name) return fmt::format("{} \u2014 {}", stem, clean_file_name(*preset_name));
  return fmt::format("{} Edit", stem);
}

}  // namespace corvelin::app::exporting
