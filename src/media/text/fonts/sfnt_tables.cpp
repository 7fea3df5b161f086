/*
 * Picks tables out of font files and reads names and tracking values from them. Lookups go from
 * the file's signature to a face's table directory, then to a span borrowed from the caller's
 * buffer, which must outlive it. The name and track readers take such a span and follow the
 * offsets inside it. Reads of file data go through Reader or follow its range check, so a bad
 * offset ends as an empty optional that each function turns into its own empty result.
 */
#include "media/text/fonts/sfnt_tables.h"

#include <cmath>
#include <vector>

#include "core/json/utf8.h"

namespace corvelin::text::sfnt {
namespace {

// Reads big-endian values at an offset, reporting failure instead of reading past the end.
struct Reader {
  Bytes bytes;

  // Compares by subtraction because at + n could wrap around for huge values. With 10 bytes, at 8
  // and n 4, the test is 4 <= 2 and fails.
  bool has(std::size_t at, std::size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  std::optional<std::uint16_t> u16(std::size_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
  }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           std::uint32_t(bytes[at + 3]);
  }
};

bool is_face_version(std::uint32_t v) {
  return v == 0x00010000 || v == tag("true") || v == tag("OTTO") || v == tag("typ1");
}

// Where the face's table directory starts, counted from the start of the file. A collection lists
// 32-bit offsets from byte 12, so face 1's is read at byte 16. The offset itself is not checked
// here; the reads made with it are.
std::optional<std::size_t> face_offset(Bytes file, std::size_t face) {
  const Reader r{file};
  const auto version = r.u32(0);
  if (!version) return std::nullopt;
  if (*version == tag("ttcf")) {
    if (face >= face_count(file)) return std::nullopt;
    const auto offset = r.u32(12 + 4 * face);
    if (!offset) return std::nullopt;
    return *offset;
  }
  if (face != 0 || !is_face_version(*version)) return std::nullopt;
  return 0;
}

// Indexed by the byte minus 0x80: byte 0x8E takes entry 14.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// An odd last byte is dropped, and a surrogate without its partner becomes U+FFFD.
std::string decode_utf16be(Bytes b) {
  std::string out;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t u = char32_t(b[i] << 8 | b[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const char32_t lo = char32_t(b[i + 2] << 8 | b[i + 3]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2 skips
        // the low half; after a high half without a partner, the next unit is read on its own.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    utf8::append(out, u >= 0xD800 && u <= 0xDFFF ? char32_t(0xFFFD) : u);
  }
  return out;
}

std::string decode_mac_roman(Bytes b) {
  std::string out;
  for (const auto c : b) utf8::append(out, c < 0x80 ? char32_t(c) : char32_t(kMacRomanHigh[c - 0x80]));
  return out;
}

}  // namespace

std::size_t face_count(Bytes file) {
  const Reader r{file};
  const auto version = r.u32(0);
  if (!version) return 0;
  if (*version == tag("ttcf")) {
    const auto count = r.u32(8);
    if (!count || file.size() < 12) return 0;
    // The claimed count is cut to the offsets that fit behind the 12-byte header: a 16-byte file
    // has room for one, whatever it claims.
    return std::min<std::size_t>(*count, (file.size() - 12) / 4);
  }
  return is_face_version(*version) ? 1 : 0;
}

std::optional<Bytes> find_table(Bytes file, std::size_t face, std::uint32_t table_tag) {
  const auto start = face_offset(file, face);
  if (!start) return std::nullopt;
  const Reader r{file};
  const auto count = r.u16(*start + 4);
  if (!count) return std::nullopt;
  for (std::size_t i = 0; i < *count; ++i) {
    // The directory has a 12-byte header and 16-byte records of tag, checksum, offset and length,
    // so record 2 of a single face starts at byte 44.
    const std::size_t record = *start + 12 + 16 * i;
    const auto record_tag = r.u32(record), offset = r.u32(record + 8), length = r.u32(record + 12);
    if (!record_tag || !offset || !length) return std::nullopt;
    if (*record_tag != table_tag) continue;
    // The first record with the tag decides, even if its range is bad. Offsets count from the
    // start of the file, also for faces inside a collection.
    if (!r.has(*offset, *length)) return std::nullopt;
    return file.subspan(*offset, *length);
  }
  return std::nullopt;
}

std::string name_text(Bytes name_table, std::uint16_t name_id) {
  const Reader r{name_table};
  const auto count = r.u16(2), storage = r.u16(4);
  if (!count || !storage) return {};
  std::optional<std::string> any;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = 6 + 12 * i;
    // The offset is the record's last field, so if it could be read, the five before it could be
    // too.
    const auto platform = r.u16(record), encoding = r.u16(record + 2), language = r.u16(record + 4),
               id = r.u16(record + 6), length = r.u16(record + 8), offset = r.u16(record + 10);
    if (!offset) break;  // the record runs past the table; so do the ones after it
    if (*id != name_id) continue;
    const std::size_t at = std::size_t(*storage) + *offset;
    if (!r.has(at, *length)) continue;
    const auto bytes = name_table.subspan(at, *length);
    std::optional<std::string> text;
    bool english = false;
    if (*platform == 0 || (*platform == 3 && (*encoding == 0 || *encoding == 1 || *encoding == 10))) {
      text = decode_utf16be(bytes);
      // The low ten bits hold the primary language: 0x0809 (UK) and 0x0409 (US) both give 0x09,
      // while 0x040C (French) gives 0x0C. Platform 0 records do not count as English and serve
      // just as a fallback.
      english = *platform == 3 && (*language & 0x3FF) == 0x09;
    } else if (*platform == 1 && *encoding == 0) {
      text = decode_mac_roman(bytes);
      english = *language == 0;
    }
    if (!text) continue;
    if (english) return *text;
    if (!any) any = std::move(text);
  }
  return any.value_or(std::string());
}

// Finds the track whose 16.16 number is 0, then interpolates its value between the two sizes
// around the given one. Sizes outside the table's range take the nearest end's value. Offsets
// count from the start of the "trak" table.
double normal_track_value(Bytes trak_table, double size) {
  const Reader r{trak_table};
  const auto horizontal = r.u16(6);
  if (!horizontal || *horizontal == 0) return 0;
  const auto track_count = r.u16(*horizontal), size_count = r.u16(*horizontal + 2);
  const auto size_table = r.u32(*horizontal + 4);
  if (!track_count || !size_count || !size_table || *size_count == 0) return 0;
  std::optional<std::uint16_t> values_offset;
  for (std::size_t i = 0; i < *track_count; ++i) {
    const std::size_t entry = std::size_t(*horizontal) + 8 + 8 * i;
    const auto track = r.u32(entry);
    const auto offset = r.u16(entry + 6);
    if (!track || !offset) return 0;
    if (*track == 0) {
      values_offset = offset;
      break;
    }
  }
  if (!values_offset) return 0;
  const auto fixed_at = [&](std::size_t k) -> std::optional<double> {
    const auto v = r.u32(*size_table + 4 * k);
    if (!v) return std::nullopt;
    return double(std::int32_t(*v)) / 65536.0;
  };
  const auto value_at = [&](std::size_t k) -> std::optional<double> {
    const auto v = r.u16(*values_offset + 2 * k);
    if (!v) return std::nullopt;
    return double(std::int16_t(*v));
  };
  const auto s0 = fixed_at(0);
  const auto t0 = value_at(0);
  if (!s0 || !t0) return 0;
  if (size <= *s0) return *t0;
  for (std::size_t k = 1; k < *size_count; ++k) {
    const auto sk = fixed_at(k), sp = fixed_at(k - 1), tk = value_at(k), tp = value_at(k - 1);
    if (!sk || !sp || !tk || !tp) return 0;
    // Reaching entry k means that size is above the previous entry, so the divisor is greater than
    // 0 here. Between 9 pt at 20 and 12 pt at 10, size 10.5 gives 1.5 * -10 / 3 + 20 = 15.
    if (size <= *sk) return std::round((size - *sp) * (*tk - *tp) / (*sk - *sp) + *tp);
  }
  const auto last = value_at(*size_count - 1);
  return last.value_or(0);
}

}  // namespace corvelin::text::sfnt
