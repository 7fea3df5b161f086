/*
 * Helpers for ZIP entry names and header fields. An entry's name is either split into path parts
 * or refused with a message that quotes it in escaped form, so control characters never reach the
 * message raw. The rest converts between header fields and ordinary values: Unix seconds become an
 * MS-DOS date and time, little-endian integers are read from raw bytes, and checksums are computed
 * over spans of any length.
 */
#include "format/kit_zip/zip_names.h"

#include <algorithm>

#include <zlib.h>

#include "core/json/utf8.h"
#include "core/text/controls_escaped.h"
#include "core/text/unicode_text.h"

namespace corvelin::kit_zip {

// Decoding advances the index, so each pass consumes one character. Quotes and backslashes are
// escaped although they are printable, which keeps the quoted name unambiguous.
std::string escaped_name(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    const char32_t c = utf8::decode_next(name, i);
    switch (c) {
      // The continue goes on with the while loop, skipping the printable check below, which would
      // append the character a second time.
      case U'\\': out += "\\\\"; continue;
      case U'\'': out += "\\'"; continue;
      case U'"': out += "\\\""; continue;
      default: break;
    }
    if (is_printable(c))
      utf8::append(out, c);
    else
      append_escaped_character(out, c);
  }
  return out;
}

// Returns the path's parts without slashes. One trailing slash is allowed, so "a/b/" and "a/b"
// both give a and b, and a caller that cares about the difference must look at the name itself.
Result<std::vector<std::string>, std::string> safe_name(std::string_view name) {
  const auto refuse = [&](std::string_view what) {
    return unexpected(std::string(what) + " (" + escaped_name(name) + ")");
  };
  if (name.empty()) return unexpected(std::string("an entry has no name"));
  if (name.front() == '/') return refuse("an entry has an absolute path");
  if (name.find_first_of("\\:") != std::string_view::npos) return refuse("an entry's path isn't a plain relative one");
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = utf8::decode_next(name, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return refuse("an entry's name has a control character");
  }
  std::string_view rest = name;
  // Only one slash is removed: "a//" becomes "a/", whose last part is empty and is refused. The
  // name "/" never gets here, so something is always left.
  if (rest.back() == '/') rest.remove_suffix(1);
  std::vector<std::string> parts;
  for (;;) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == ".") return refuse("an entry's path has an empty or . part");
    if (part == "..") return refuse("an entry's path leaves the kit's folder");
    if (part.size() > max_name_part_bytes) return refuse("an entry's name has a part longer than 255 bytes");
    // Checked before the part is added, so 32 parts pass and the 33rd is refused.
    if (parts.size() == max_name_parts) return refuse("an entry's path is deeper than 32 folders");
    parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 0000-03-01. Years then begin in March, which puts the leap day last. Day 0 of
  // 1970 gives era 4, year of era 369 and day of year 306, which is 1 January; the final step for
  // January and February turns 1969 into 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

// The date packs years since 1980, month and day into 7, 4 and 5 bits; the time packs hour, minute
// and half-seconds into 5, 6 and 5. So 13:45:31 becomes 0x6DAF and reads back as 13:45:30.
DosTime dos_time(std::int64_t seconds) {
  constexpr std::int64_t day = 86400;
  // 1980-01-01 00:00:00 UTC; anything earlier has no MS-DOS form.
  if (seconds < 315532800) return {0x0021, 0};
  std::int64_t days = seconds / day;
  const std::int64_t in_day = seconds % day;
  std::int64_t year = 0;
  unsigned month = 0, mday = 0;
  civil_from_days(days, year, month, mday);
  // Seven bits reach only 1980 + 127. A later year would lose its top bits in the cast and come
  // out as a much earlier one.
  if (year > 2107) year = 2107;
  const auto hour = static_cast<unsigned>(in_day / 3600);
  const auto minute = static_cast<unsigned>(in_day % 3600 / 60);
  const auto second = static_cast<unsigned>(in_day % 60);
  return {static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | mday),
          static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

// The caller must make sure that offset + 1 is inside the span; the same goes for offset + 3 in
// u32_at.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Each byte is widened before shifting, because a plain byte promotes to int and a high one
  // shifted by 24 wouldn't fit.
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Passing an earlier result as crc continues that checksum over the next bytes. An empty span
// returns crc unchanged without calling zlib, which would answer a null pointer with its initial
// value instead.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // zlib takes a length of uInt; feed it in pieces so a span longer than that can't wrap.
  uLong value = crc;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = ::crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace corvelin::kit_zip
