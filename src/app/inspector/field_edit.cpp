#include "app/inspector/field_edit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/text/unicode_text.h"

namespace corvelin::app::inspector {
namespace {

// A long paste must not fill the notice line: its first 80 user-perceived characters.
constexpr std::size_t kNoticeCharacters = 80;

std::string cut(std::string_view text) {
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  if (bounds.size() <= kNoticeCharacters + 1) return std::string(text);
  return std::string(text.substr(0, bounds[kNoticeCharacters]));
}

std::string with_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == " | ") {
      out += '\n';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

TypedOutcome typed_value(const Field& field, const std::optional<Slider>& slider, std::string_view text) {
  if (!slider) {
    if (field.word == Field::TextBody) return {FieldInput::text(with_line_breaks(text)), std::nullopt};
    return {FieldInput::text(std::string(trim_whitespace_and_newlines(text))), std::nullopt};
  }
  if (const std::optional<double> v = slider->format.parse(text)) {
    // A range the reader got wrong (min above max, or not a number) leaves the typed number as it is.
    double held = *v;
    if (slider->min <= slider->max) held = std::clamp(held, slider->min, slider->max);
    return {FieldInput::number(held), std::nullopt};
  }
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return {};
  return {std::nullopt, fmt::format("{} isn't a number.", cut(text))};
}

std::optional<std::string> paused_text(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace corvelin::app::inspector
