/*
 * Builds the folder name of a recording session and holds the date readers shared by the package's
 * JSON types. The name joins the local start time, a cleaned title and a short form of the session
 * id with long dashes. The title is decoded code point by code point, so that characters unfit for
 * a file name can be replaced without splitting a multi-byte one. Extreme dates saturate and do
 * not overflow.
 */
#include "format/package/recording_session.h"

#include <ctime>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/time/civil_calendar.h"

namespace corvelin::format {

namespace {

constexpr std::string_view kEmDashSeparator = " \u2014 ";

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Division in C++ rounds toward zero, so the quotient is lowered by one when there is a
  // remainder and the signs differ. For -1500 and 1000 the quotient is -1 with remainder -500,
  // which gives -2.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Characters that would break a file name or hide in it: path separators, controls and the Unicode
// format characters (Cf).
bool becomes_hyphen(char32_t c) {
  if (c == '/' || c == ':') return true;
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  struct Range {
    char32_t first, last;
  };
  static constexpr Range format_chars[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  // Both ends of a range are included, which is why a single character is listed as first and last
  // alike.
  for (const Range& r : format_chars)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// Unicode White_Space once the controls among it have already become "-".
bool is_space(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one code point of well-formed UTF-8 at `i`, advancing it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative and pass for
  // ASCII.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if (c < 0xE0) {
    // For the bytes C3 A9 this gives 3 << 6 | 0x29, which is 0xE9. The following bytes are read
    // without a bounds check, so the text must not end inside a character.
    const char32_t cp = (char32_t{c} & 0x1F) << 6 | (byte(i + 1) & 0x3F);
    i += 2;
    return cp;
  }
  if (c < 0xF0) {
    const char32_t cp = (char32_t{c} & 0x0F) << 12 | (char32_t{byte(i + 1)} & 0x3F) << 6 | (byte(i + 2) & 0x3F);
    i += 3;
    return cp;
  }
  const char32_t cp = (char32_t{c} & 0x07) << 18 | (char32_t{byte(i + 1)} & 0x3F) << 12 |
                      (char32_t{byte(i + 2)} & 0x3F) << 6 | (byte(i + 3) & 0x3F);
  i += 4;
  return cp;
}

}  // namespace

std::int64_t TimeZone::seconds_from_gmt(std::int64_t unix_seconds) const {
  // A fixed offset makes the result independent of the machine. Without one, the system's zone is
  // asked for the offset at this very moment, so daylight saving time is respected. If the
  // conversion fails, the offset is 0, meaning UTC.
  if (fixed_offset) return *fixed_offset;
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

std::string RecordingSessionFolderName::make(Date started_at, std::string_view title, const Uuid& session_id,
                                             const TimeZone& zone) {
  // Milliseconds rounded down first, then seconds rounded down, so a moment just before a second
  // belongs to the second before. Dates from files can be anything: the conversion saturates.
  const std::int64_t millis = saturating_floor<std::int64_t>((started_at.seconds + Date::unix_offset) * 1000.0);
  const std::int64_t moment = floor_div(millis, 1000);
  // The shifted value is formatted as if it were UTC, which yields local clock time: 09:05:00 UTC
  // at an offset of 3600 gives "2025-03-07 100500".
  const std::int64_t local = saturating_add(moment, zone.seconds_from_gmt(moment));
  // "YYYY-MM-DDTHH:MM:SSZ" -> "YYYY-MM-DD HHMMSS".
  const std::string iso = civil_text(local, false, 0);
  const std::size_t t = iso.rfind('T');
  std::string date = iso.substr(0, t) + ' ';
  for (std::size_t i = t + 1; i < iso.size(); ++i)
    if (iso[i] != ':' && iso[i] != 'Z') date += iso[i];
  return fmt::format("{}{}{}{}{}", date, kEmDashSeparator, sanitize_title(title), kEmDashSeparator,
                     short_session_id(session_id));
}

std::string RecordingSessionFolderName::sanitize_title(std::string_view title) {
  // next_code_point needs well-formed UTF-8, so the title goes through this conversion before the
  // loop.
  const std::string text = utf8::lossy(title);
  std::string out;
  std::string word;
  // Empty words are ignored, so runs of spaces shrink to one and spaces at either end vanish.
  // "a/b", two spaces and "c" become "a-b c".
  auto end_word = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    if (becomes_hyphen(c))
      word += '-';
    else if (is_space(c))
      end_word();
    else
      word.append(text, start, i - start);
  }
  end_word();
  // Reached only when the title is empty or all spaces. A title of just "/" gives "-" and is kept.
  if (out.empty()) return "Untitled Recording";
  return out;
}

std::string RecordingSessionFolderName::short_session_id(const Uuid& session_id) {
  std::string out;
  // Takes the first eight characters that are not hyphens and lowers A to Z by hand, so the locale
  // plays no part: "0A1B2C3D-4E5F-..." gives "0a1b2c3d".
  for (char c : session_id.text()) {
    if (out.size() == 8) break;
    if (c == '-') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

Result<std::optional<Date>, DecodeError> fractional_date_opt(const Obj& o, std::string_view key) {
  const Json* v = o.raw(key);
  if (!v || v->is_null()) return std::optional<Date>();
  // The date's own error is passed on unchanged, which is why it does not name the key.
  Date d = TRY(Date::from_fractional_json(*v));
  return std::optional<Date>(d);
}

Result<Date, DecodeError> fractional_date_req(const Obj& o, std::string_view key) {
  std::optional<Date> d = TRY(fractional_date_opt(o, key));
  // The optional reader has already merged null with absent, so both are reported as a missing
  // value.
  if (!d) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)));
  return *d;
}

}  // namespace corvelin::format
