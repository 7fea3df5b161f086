/*
 * Reads times typed by agents and writes short ones for people. parse trims, takes off the sign
 * and the "s", splits at the colons, folds the pieces into seconds and rounds them to the 48 kHz
 * grid. Anything that doesn't fit the grammar or the range gives an empty optional instead of a
 * nearest guess.
 */
#include "api/service/time_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::time_text {
namespace {

bool is_horizontal_space(char32_t c) { return is_white_space(c) && !is_line_break(c); }

// The byte length of the scalar value that ends at `end` (UTF-8 continuation bytes walked back).
std::size_t last_scalar_start(std::string_view text) {
  // An index into the text, not a length. The text must not be empty, or the subtraction wraps
  // around.
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string_view trim_whitespaces(std::string_view text) {
  while (!text.empty()) {
    std::size_t next = 0;
    if (!is_horizontal_space(utf8::decode_next(text, next))) break;
    text.remove_prefix(next);
  }
  while (!text.empty()) {
    const std::size_t start = last_scalar_start(text);
    std::size_t next = start;
    // The decoded character must end exactly at the end of the text; otherwise trimming stops
    // here.
    if (!is_horizontal_space(utf8::decode_next(text, next)) || next != text.size()) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<Time> parse(std::string_view text) {
  text = trim_whitespaces(text);
  if (text.empty()) return std::nullopt;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (!text.empty() && text.back() == 's') text.remove_suffix(1);
  // Checked again because "-", "s" and "-s" have nothing left by now.
  if (text.empty()) return std::nullopt;

  std::array<std::string_view, 3> pieces;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    if (count == pieces.size()) return std::nullopt;  // more than hours, minutes and seconds
    const std::size_t colon = text.find(':', start);
    pieces[count++] = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }

  double seconds = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view piece = pieces[i];
    bool digit = false;
    for (const char c : piece) {
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c != '.') {
        // Refuses what from_chars would accept, such as the exponent in "1e3" or a second minus
        // sign.
        return std::nullopt;
      }
    }
    if (!digit) return std::nullopt;
    if (i + 1 < count && piece.find('.') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // "1.2.3" passes the character check, but from_chars stops after "1.2", so the end test
    // refuses it.
    if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) return std::nullopt;
    // The first piece has no upper bound here: "90:00" is 5400 seconds, while "1:75" is refused.
    if (i > 0 && value >= 60) return std::nullopt;
    // For "1:02:03" this gives 1, then 62, then 3723.
    seconds = seconds * 60 + value;
  }
  if (negative) seconds = -seconds;
  // Beyond the range of Time the count of flicks would not fit: not a time.
  const double samples = std::round(seconds * 48'000);
  // Compared before the cast, since converting an oversized double to an integer is undefined.
  constexpr double kLimit = 9'223'372'036'854'775'807.0 / static_cast<double>(Time::per_sample_48k);
  if (!std::isfinite(samples) || std::fabs(samples) >= kLimit) return std::nullopt;
  return Time{static_cast<std::int64_t>(samples) * Time::per_sample_48k};
}

std::string duration(Time t) {
  const double seconds = t.seconds();
  if (std::fabs(seconds) < 60) return fmt::format("{:.3f}s", seconds);
  return display_text(t);
}

}  // namespace corvelin::time_text
