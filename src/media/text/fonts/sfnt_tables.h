#pragma once
// Bounded readers of font files (single SFNT faces and collections) and of the "name" and "trak" tables.
// Font bytes come from projects and kits: every read is checked against the buffer, and a malformed file
// gives nothing or an empty reading.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvelin::text::sfnt {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t tag(const char (&t)[5]) {
  return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
         std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}

// The number of faces in the file: 1 for a single face, the collection's count (bounded by its header's
// room), 0 when the bytes are not a font file.
std::size_t face_count(Bytes file);

// The bytes of a face's table, or nothing when the face or table is missing or runs past the buffer.
std::optional<Bytes> find_table(Bytes file, std::size_t face, std::uint32_t table_tag);

// The text of a name ID: the first record in English (Windows languages of primary language 0x09, Macintosh
// language 0), else the first record in any language. UTF-16BE and Mac Roman records are decoded, records in
// other encodings skipped. Empty when there is none.
std::string name_text(Bytes name_table, std::uint16_t name_id);

// The normal track's value in font units at a point size, from a "trak" table; 0 when the table has no
// horizontal data, no size entries or no normal track, or an offset runs past the table.
double normal_track_value(Bytes trak_table, double size);

}  // namespace corvelin::text::sfnt
