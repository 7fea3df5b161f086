/*
 * Reads picture size, orientation, the presence of extra samples and an Apple content identifier
 * out of TIFF-structured bytes. The header sets the byte order, the first directory gives the
 * picture facts and the position of the Exif directory, and the maker note found there is parsed
 * as a small directory of its own. Once the header is accepted, damaged or cut-off parts only
 * leave facts unset.
 */
#include "media/io/stills/exif.h"

#include <cstring>
#include <string_view>

namespace corvelin::av::exif {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t kImageWidth = 0x0100, kImageLength = 0x0101, kOrientation = 0x0112, kExtraSamples = 0x0152,
                        kExifDirectory = 0x8769, kMakerNote = 0x927C, kContentIdentifier = 17;
constexpr std::uint16_t kShort = 3, kLong = 4, kAscii = 2, kUndefined = 7;

// The number readers do no bounds check, so `has` must cover a position before u16 or u32 reads
// it.
class Reader {
 public:
  Reader(Bytes bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}
  // Subtracting from the size, after the first test, avoids the wrap that at + n could have.
  bool has(std::uint64_t at, std::uint64_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint16_t u16(std::uint64_t at) const {
    return big_ ? static_cast<std::uint16_t>(bytes_[at] << 8 | bytes_[at + 1])
                : static_cast<std::uint16_t>(bytes_[at + 1] << 8 | bytes_[at]);
  }
  std::uint32_t u32(std::uint64_t at) const {
    return big_ ? std::uint32_t{u16(at)} << 16 | u16(at + 2) : std::uint32_t{u16(at + 2)} << 16 | u16(at);
  }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  bool big_;
};

struct Entry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::uint64_t at;  // of the value field
};

// Calls `visit` for each entry of the directory at `offset` that lies inside the bytes.
template <typename Visit>
void each_entry(const Reader& r, std::uint64_t offset, Visit visit) {
  if (!r.has(offset, 2)) return;
  const std::uint16_t count = r.u16(offset);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each after the 2-byte count. The first one reaching past the end stops
    // the walk, and those already visited still count.
    const std::uint64_t at = offset + 2 + 12 * i;
    if (!r.has(at, 12)) return;
    visit(Entry{r.u16(at), r.u16(at + 2), r.u32(at + 4), at + 8});
  }
}

std::optional<std::uint64_t> number_of(const Reader& r, const Entry& e) {
  if (e.count != 1) return std::nullopt;
  // A short fills the first two bytes of the value field in either byte order, so reading all four
  // would be wrong for big-endian files.
  if (e.type == kShort) return r.u16(e.at);
  if (e.type == kLong) return r.u32(e.at);
  return std::nullopt;
}

// Where an entry's values lie: inline when they fit four bytes, else at the offset it holds.
std::optional<Bytes> values_of(const Reader& r, const Entry& e, std::uint64_t size, std::uint64_t base = 0) {
  // The entry itself was checked by each_entry, so the inline bytes are in range. Callers pass the
  // count as the size, which holds because their types take one byte per value.
  if (size <= 4) return r.bytes().subspan(e.at, size);
  const std::uint64_t at = base + r.u32(e.at);
  if (!r.has(at, size)) return std::nullopt;
  return r.bytes().subspan(at, size);
}

std::string text_of(Bytes value) {
  const auto* chars = reinterpret_cast<const char*>(value.data());
  // Stops at the first zero byte or at the end of the value, so a missing terminator is harmless.
  return std::string(chars, strnlen(chars, value.size()));
}

// "Apple iOS\0", a version, "MM", then a big-endian directory whose offsets count from the note's start.
std::optional<std::string> apple_content_identifier(Bytes note) {
  // The explicit length keeps the final zero byte in the comparison.
  static constexpr std::string_view signature("Apple iOS\0", 10);
  // 16 bytes reach through the directory's entry count at offset 14.
  if (note.size() < 16 || std::memcmp(note.data(), signature.data(), signature.size()) != 0) return std::nullopt;
  const Reader r(note, true);
  std::optional<std::string> found;
  each_entry(r, 14, [&](const Entry& e) {
    if (found || e.tag != kContentIdentifier || e.type != kAscii) return;
    if (const auto value = values_of(r, e, e.count)) found = text_of(*value);
  });
  return found;
}

}  // namespace

std::optional<TiffFacts> read_tiff(Bytes bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const bool big = bytes[0] == 'M' && bytes[1] == 'M';
  if (!big && !(bytes[0] == 'I' && bytes[1] == 'I')) return std::nullopt;
  const Reader r(bytes, big);
  // 42 must read correctly in the chosen byte order; in the other order it would be 0x2A00.
  if (r.u16(2) != 42) return std::nullopt;
  TiffFacts facts;
  std::optional<std::uint64_t> exif_directory;
  each_entry(r, r.u32(4), [&](const Entry& e) {
    switch (e.tag) {
      case kOrientation:
        // An orientation that isn't a single number leaves the earlier value alone, whereas width
        // and height are reset by such an entry.
        if (const auto v = number_of(r, e)) facts.orientation = static_cast<std::uint32_t>(*v);
        break;
      case kImageWidth: facts.width = number_of(r, e); break;
      case kImageLength: facts.height = number_of(r, e); break;
      case kExtraSamples: facts.extra_samples = true; break;
      case kExifDirectory: exif_directory = number_of(r, e); break;
      default: break;
    }
  });
  if (exif_directory) {
    each_entry(r, *exif_directory, [&](const Entry& e) {
      // The first maker note that yields an identifier wins; one that yields none lets a later
      // note be tried.
      if (e.tag != kMakerNote || e.type != kUndefined || facts.content_identifier) return;
      if (const auto note = values_of(r, e, e.count)) facts.content_identifier = apple_content_identifier(*note);
    });
  }
  return facts;
}

}  // namespace corvelin::av::exif
