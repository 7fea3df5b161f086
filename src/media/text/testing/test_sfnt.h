/*
 * Assembles big-endian font data in memory by appending fields in file order. The table builders
 * return bytes that go into a `Table`; `face` puts a directory in front of a list of tables, and
 * `collection` joins several faces. Offsets are computed from entry counts before the data they
 * point to is written, so a field added to a layout must also be added to its sizes.
 */
#pragma once
// Writes small SFNT files for tests: faces with chosen tables, collections of them, "name" and "trak" tables.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::text::test_sfnt {

using ByteVector = std::vector<std::uint8_t>;

// High byte first. Bits above the low 16 are dropped without notice, so larger counts or offsets
// would wrap.
inline void put16(ByteVector& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
inline void put32(ByteVector& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
// Copies exactly four characters, so `tag` must have at least four; shorter tags need padding with
// spaces.
inline void put_tag(ByteVector& b, const std::string& tag) { b.insert(b.end(), tag.begin(), tag.begin() + 4); }

struct Table {
  std::string tag;
  ByteVector bytes;
};

// One face's table directory and tables, with table offsets counted from `base` (its place in a collection).
inline ByteVector face(const std::vector<Table>& tables, std::uint32_t base = 0) {
  ByteVector out;
  put32(out, 0x00010000);
  put16(out, std::uint32_t(tables.size()));
  // The directory's three binary-search fields stay 0.
  put16(out, 0), put16(out, 0), put16(out, 0);
  // Tables begin after the 12-byte header and 16 bytes per record: with two tables and base 0, the
  // first is at 44.
  std::uint32_t offset = base + 12 + 16 * std::uint32_t(tables.size());
  for (const auto& t : tables) {
    put_tag(out, t.tag);
    // The checksum is left at 0, and tables follow one another in the given order, without padding
    // to four bytes.
    put32(out, 0);
    put32(out, offset);
    put32(out, std::uint32_t(t.bytes.size()));
    offset += std::uint32_t(t.bytes.size());
  }
  for (const auto& t : tables) out.insert(out.end(), t.bytes.begin(), t.bytes.end());
  return out;
}

inline ByteVector collection(const std::vector<std::vector<Table>>& faces) {
  ByteVector out;
  put_tag(out, "ttcf");
  put32(out, 0x00010000);
  put32(out, std::uint32_t(faces.size()));
  // 12 bytes and a 4-byte offset per face, so with two faces the first begins at 20.
  const std::size_t header = 12 + 4 * faces.size();
  std::vector<ByteVector> bodies;
  std::uint32_t offset = std::uint32_t(header);
  for (const auto& f : faces) {
    put32(out, offset);
    // Table offsets in a collection count from the start of the file, not of the face, so each
    // face must know its place before it is built.
    bodies.push_back(face(f, offset));
    offset += std::uint32_t(bodies.back().size());
  }
  for (const auto& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A "head" table with the given units per em and nothing else of note.
inline ByteVector head_table(std::uint16_t units_per_em) {
  // 54 bytes is the full size of the table, and units per em sit at byte 18: 1000 is stored as 03
  // E8.
  ByteVector out(54, 0);
  out[18] = std::uint8_t(units_per_em >> 8);
  out[19] = std::uint8_t(units_per_em);
  return out;
}

// `bytes` is the string as already encoded for its platform; `utf16be` makes the form that Windows
// and Unicode records use.
struct NameRecord {
  std::uint16_t platform, encoding, language, id;
  ByteVector bytes;
};

inline ByteVector utf16be(const std::u16string& s) {
  ByteVector out;
  for (const auto c : s) put16(out, c);
  return out;
}

// Writes the records while collecting their strings in `storage`, which is appended at the end.
inline ByteVector name_table(const std::vector<NameRecord>& records) {
  ByteVector out, storage;
  put16(out, 0);
  put16(out, std::uint32_t(records.size()));
  // Where the strings start: a 6-byte header and 12 bytes per record, so 30 for two records.
  put16(out, 6 + 12 * std::uint32_t(records.size()));
  for (const auto& r : records) {
    put16(out, r.platform), put16(out, r.encoding), put16(out, r.language), put16(out, r.id);
    put16(out, std::uint32_t(r.bytes.size()));
    // Counted from the start of the string storage, and so taken before this record's bytes are
    // added.
    put16(out, std::uint32_t(storage.size()));
    storage.insert(storage.end(), r.bytes.begin(), r.bytes.end());
  }
  out.insert(out.end(), storage.begin(), storage.end());
  return out;
}

// A "trak" table with horizontal data only: tracks of (track value in 16.16, per-size values) over size
// entries in points.
inline ByteVector trak_table(const std::vector<double>& sizes,
                             const std::vector<std::pair<double, std::vector<std::int16_t>>>& tracks) {
  ByteVector out;
  put32(out, 0x00010000);
  put16(out, 0);
  put16(out, 12);  // horizontal data right after the header
  put16(out, 0), put16(out, 0);
  // 16.16 fixed point: 1.5 becomes 0x00018000 and -1 becomes 0xFFFF0000. The step through a signed
  // integer is needed because converting a negative double straight to unsigned is undefined.
  const auto fixed = [](double v) { return std::uint32_t(std::int32_t(v * 65536.0)); };
  // Counted from the start of the table: 12 bytes of header, 8 of track data and 8 per track. One
  // track puts the sizes at 28 and, with two sizes, the values at 36.
  const std::uint32_t size_table = 12 + 8 + 8 * std::uint32_t(tracks.size());
  put16(out, std::uint32_t(tracks.size()));
  put16(out, std::uint32_t(sizes.size()));
  put32(out, size_table);
  std::uint32_t values = size_table + 4 * std::uint32_t(sizes.size());
  // Every track should carry one value per size; the table states one size count for all tracks.
  for (const auto& [track, per_size] : tracks) {
    put32(out, fixed(track));
    put16(out, 256);
    // A 16-bit offset, so the values must begin below 65,536.
    put16(out, values);
    values += 2 * std::uint32_t(per_size.size());
  }
  for (const auto s : sizes) put32(out, fixed(s));
  for (const auto& [track, per_size] : tracks)
    for (const auto v : per_size) put16(out, std::uint16_t(v));
  return out;
}

// The range of one variation axis in plain units; `fvar_table` turns the three numbers into fixed
// point.
struct Axis {
  std::string tag;
  double min, defaults, max;
};

// An "fvar" table: axes, and named instances as their coordinates (one per axis).
inline ByteVector fvar_table(const std::vector<Axis>& axes, const std::vector<std::vector<double>>& instances) {
  const auto fixed = [](double v) { return std::uint32_t(std::int32_t(v * 65536.0)); };
  ByteVector out;
  put16(out, 1), put16(out, 0);
  // The axis records start at byte 16, straight after this header.
  put16(out, 16), put16(out, 2);
  put16(out, std::uint32_t(axes.size())), put16(out, 20);
  // The instance size is 4 bytes plus 4 per axis, 12 for two axes, which leaves no room for the
  // optional PostScript name id.
  put16(out, std::uint32_t(instances.size())), put16(out, 4 + 4 * std::uint32_t(axes.size()));
  for (const auto& a : axes) {
    put_tag(out, a.tag);
    put32(out, fixed(a.min)), put32(out, fixed(a.defaults)), put32(out, fixed(a.max));
    put16(out, 0), put16(out, 256);
  }
  // An instance with more or fewer coordinates than axes would no longer fit the size stated above
  // and would shift those after it.
  for (const auto& coordinates : instances) {
    put16(out, 257), put16(out, 0);
    for (const auto c : coordinates) put32(out, fixed(c));
  }
  return out;
}

}  // namespace corvelin::text::test_sfnt
