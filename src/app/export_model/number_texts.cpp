/*
 * Converts between numbers and the text people read or type. Negative loudness goes out with
 * U+2212, and read_number turns that sign back into "-" before parsing, so displayed values can be
 * typed back in. The two time formats share their hours form and differ only below an hour.
 */
#include "app/export_model/number_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/text/size_words.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::exporting {

std::string with_minus_signs(std::string_view text) {
  std::string out;
  // One minus sign grows from one byte to three, hence the two spare bytes.
  out.reserve(text.size() + 2);
  for (const char c : text) {
    if (c == '-')
      out += "\u2212";
    else
      out += c;
  }
  return out;
}

std::optional<double> read_number(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  std::string plain;
  plain.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed.substr(i).starts_with("\u2212")) {
      plain += '-';
      // U+2212 is three bytes in UTF-8; the loop's own increment skips the third.
      i += 2;
    } else {
      plain += trimmed[i];
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // from_chars stops at the first character it cannot use, so "16 LUFS" parses as 16 and is
  // refused because end falls short.
  if (plain.empty() || error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::string lufs(double value) {
  const bool whole = std::floor(value) == value;
  return with_minus_signs(whole ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value));
}

std::string fps_text(double fps) {
  if (std::abs(fps - std::round(fps)) < 0.005) return fmt::format("{:.0f}", fps);
  return fmt::format("{:.2f}", fps);
}

std::string byte_text(std::int64_t bytes) { return size_words::of(bytes); }

namespace {

std::string hours_minutes_seconds(std::int64_t s) {
  // 3725 gives 1, 62 % 60 = 2 and 5, so "1:02:05".
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

std::string clock_text(double seconds) {
  const auto s = std::max<std::int64_t>(0, round_half_away<std::int64_t>(seconds));
  if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
  return hours_minutes_seconds(s);
}

std::string chapter_time(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  if (s < 3600) return fmt::format("{:02}:{:02}", s / 60, s % 60);
  return hours_minutes_seconds(s);
}

}  // namespace corvelin::app::exporting
