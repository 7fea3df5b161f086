/*
 * Converts between time texts, JSON fields and Time values, which count flicks. Texts go through
 * parse and numbers go straight to from_seconds, so both end on the same 48 kHz sample grid and
 * under the same range limit. The decode functions look up a field, pass its value to time_of and
 * attach the key, and for lists the index, to an error. Frame snapping works on whole flicks in
 * 128-bit integers and clamps the result to the range of Time.
 */
#include "api/codecs/time_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::time_text {
namespace {

bool is_horizontal_space(char32_t c) { return is_white_space(c) && !is_line_break(c); }

// The byte length of the scalar value that ends at `end` (UTF-8 continuation bytes walked back).
std::size_t last_scalar_start(std::string_view text) {
  // The text must not be empty, or size() - 1 would wrap around. The result is an index: for "5"
  // followed by U+3000, whose three bytes are E3 80 80, it walks back from 3 to 1.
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
    // The decoded character must also end exactly at the end of the text; otherwise the trailing
    // bytes are not one whole character and are kept.
    if (!is_horizontal_space(utf8::decode_next(text, next)) || next != text.size()) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<Time> parse(std::string_view text) {
  text = trim_whitespaces(text);
  if (text.empty()) return std::nullopt;
  // The sign comes off before the pieces are split, so it applies to the whole time: "-1:30" is
  // -90 seconds. A second "-" fails the digit check below.
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  // Only one "s" is removed and the text is not trimmed again, so "12ss" and "12 s" both fail on
  // the character left over.
  if (!text.empty() && text.back() == 's') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  std::array<std::string_view, 3> pieces;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    // Checked before the write, so a fourth piece never lands outside the array.
    if (count == pieces.size()) return std::nullopt;  // more than hours, minutes and seconds
    const std::size_t colon = text.find(':', start);
    pieces[count++] = text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (colon == std::string_view::npos) break;
    // After a trailing ":" the start equals the text's length, which substr allows. "1:" therefore
    // gets an empty second piece, which fails for having no digit.
    start = colon + 1;
  }

  double seconds = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view piece = pieces[i];
    // from_chars alone would also take "1e3", "inf" or a minus sign, so the characters are limited
    // to digits and "." first. At least one digit is needed, which rules out "..".
    bool digit = false;
    for (const char c : piece) {
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c != '.') {
        return std::nullopt;
      }
    }
    if (!digit) return std::nullopt;
    if (i + 1 < count && piece.find('.') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // "1.2.3" passes the character check, but from_chars stops after "1.2", so the end must be
    // compared too.
    if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) return std::nullopt;
    // The first piece has no upper bound: "90:00" is 5400 seconds, while "1:75" is refused.
    if (i > 0 && value >= 60) return std::nullopt;
    // Each further piece shifts the sum by 60: "1:02:03.5" goes 1, 62, 3723.5.
    seconds = seconds * 60 + value;
  }
  return from_seconds(negative ? -seconds : seconds);
}

std::optional<Time> from_seconds(double seconds) {
  // Beyond the range of Time the count of flicks would not fit: not a time.
  const double samples = std::round(seconds * 48'000);
  // The limit is counted in samples, so the check comes before the cast and the multiplication,
  // either of which could overflow. A sample is 14,700 flicks, so 83.5 s is 4,008,000 samples or
  // 58,917,600,000 flicks.
  constexpr double kLimit = 9'223'372'036'854'775'807.0 / static_cast<double>(Time::per_sample_48k);
  if (!std::isfinite(samples) || std::fabs(samples) >= kLimit) return std::nullopt;
  return Time{static_cast<std::int64_t>(samples) * Time::per_sample_48k};
}

std::string duration(Time t) { return flicks_duration_text(t.flicks); }

std::string file_safe(Time t) {
  std::string text = display_text(t);
  std::replace(text.begin(), text.end(), ':', '.');
  return text;
}

namespace {

// Clamps to the nearest end of the range, so a frame boundary outside Time gives the largest or
// smallest Time instead of wrapping.
Time narrowed(__int128 flicks) {
  if (flicks > std::numeric_limits<std::int64_t>::max()) return Time{std::numeric_limits<std::int64_t>::max()};
  if (flicks < std::numeric_limits<std::int64_t>::min()) return Time{std::numeric_limits<std::int64_t>::min()};
  return Time{static_cast<std::int64_t>(flicks)};
}

std::string not_a_time(std::string_view text) {
  return fmt::format("\"{}\" isn't a time. Use seconds (83.5) or mm:ss.mmm (01:23.500).", text);
}

// One element of a time list or one time value; `path` names it in errors.
Result<Time, DecodeError> time_of(const Json& value, const std::vector<std::string>& path) {
  std::optional<Time> time;
  std::string shown;
  if (const Num* number = value.as_num()) {
    // A number with no double becomes NaN and is then reported like one that is out of range.
    const double seconds = number->as_f64().value_or(std::numeric_limits<double>::quiet_NaN());
    time = std::isfinite(seconds) ? from_seconds(seconds) : std::nullopt;
    if (!time) shown = number->as_text_form() ? *number->as_text_form() : fmt::format("{}", seconds);
  } else if (const auto* text = value.as_string()) {
    time = parse(*text);
    // The message quotes the text as it was given, with the white space that parse ignored.
    shown = *text;
  } else {
    // A null reaches this point only as a list element, since decode_time and decode_times handle
    // a null field themselves.
    return unexpected(DecodeError{path, "expected a string"});
  }
  if (!time) return unexpected(DecodeError{path, not_a_time(shown)});
  return *time;
}

}  // namespace

Time floor_to_frame(Time t, const FrameRate& rate) {
  const __int128 d = rate.frame_duration().flicks;
  // Without this a frame of zero flicks would divide by zero; the time is returned unchanged.
  if (d < 1) return t;
  const __int128 v = t.flicks;
  // Integer division cuts towards zero, so negative times are rounded up in size and then negated.
  // At 30 fps a frame is 23,520,000 flicks, and -7,056,000 (-0.01 s) gives -23,520,000.
  return narrowed(v >= 0 ? (v / d) * d : -((d - 1 - v) / d) * d);
}

Time ceil_to_frame(Time t, const FrameRate& rate) {
  const __int128 d = rate.frame_duration().flicks;
  if (d < 1) return t;
  const __int128 v = t.flicks;
  // The mirror case: for negative times plain division already moves towards plus infinity, so
  // -7,056,000 gives 0. The sum v + d - 1 may pass 64 bits, hence the wider type.
  return narrowed(v >= 0 ? ((v + d - 1) / d) * d : -((-v) / d) * d);
}

DecodeError corrupted(std::string_view key, std::string message) {
  return DecodeError{{std::string(key)}, std::move(message)};
}

Result<std::optional<Time>, DecodeError> decode_time(const Obj& object, std::string_view key) {
  const Json* value = object.raw(key);
  if (!value || value->is_null()) return std::optional<Time>();
  return std::optional<Time>(TRY(time_of(*value, {std::string(key)})));
}

Result<std::optional<std::vector<Time>>, DecodeError> decode_times(const Obj& object, std::string_view key) {
  const Json* value = object.raw(key);
  if (!value || value->is_null()) return std::optional<std::vector<Time>>();
  const Array* array = value->as_array();
  if (!array) return unexpected(corrupted(key, "expected an array"));
  std::vector<Time> times;
  times.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    // TRY leaves at the first bad element, so the caller gets either the full list or one error.
    times.push_back(TRY(time_of((*array)[i], {std::string(key), DecodeError::index_step(i)})));
  }
  return std::optional<std::vector<Time>>(std::move(times));
}

Result<std::optional<double>, DecodeError> decode_seconds(const Obj& object, std::string_view key) {
  const std::optional<Time> time = TRY(decode_time(object, key));
  if (!time) return std::optional<double>();
  return std::optional<double>(time->seconds());
}

Result<std::string, DecodeError> decode_reference(const Obj& object, std::string_view key) {
  if (const Json* value = object.raw(key)) {
    if (const Num* number = value->as_num()) {
      // A number that is no integer, such as 1.5, falls through to the text reader below, which
      // supplies the error, as it does for null and a missing key.
      if (const auto integer = number->as_i64()) return std::to_string(*integer);
    }
  }
  return object.req<std::string>(key);
}

}  // namespace corvelin::time_text
