/*
 * Finds a still's stored size, orientation, alpha and content identifier without decoding its
 * pixels. still_format picks a reader by signature, and still_facts runs it over the bytes, then
 * rejects a zero or oversized side in one place for the formats it reads. facts_of_file hands it
 * at most the first mebibyte of a file, while a HEIF goes to libheif by its path. probe_image and
 * still_content_identifier both start from facts_of_file, and nothing is kept between calls.
 */
#include "media/io/stills/still.h"

#include <fcntl.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/stills/exif.h"
#include "media/io/stills/heif_handles.h"

namespace corvelin::av::platform {
namespace {

using Bytes = std::span<const std::uint8_t>;
using quicktime::be16;
using quicktime::be32;

// Headers and metadata blocks sit at the front of a still; nothing past this is read.
constexpr std::size_t kHeadBytes = 1 << 20;
// Larger sides are taken as lies.
constexpr std::uint64_t kLargestSide = 1u << 20;

bool starts_with(Bytes bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// These little-endian reads check no range: the caller must have tested that the bytes from `at`
// on exist.
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le24(Bytes b, std::size_t at) { return le16(b, at) | std::uint32_t{b[at + 2]} << 16; }
std::uint32_t le32(Bytes b, std::size_t at) { return le24(b, at) | std::uint32_t{b[at + 3]} << 24; }

StillFacts of_size(std::uint64_t width, std::uint64_t height) {
  StillFacts facts;
  facts.width = width;
  facts.height = height;
  return facts;
}

// An unreadable block leaves the facts as they are. A readable one replaces both fields, even with
// none, so the last readable block of a file wins.
void take_exif(StillFacts& facts, Bytes tiff) {
  if (const auto exif = exif::read_tiff(tiff)) {
    facts.orientation = exif->orientation;
    facts.content_identifier = exif->content_identifier;
  }
}

std::optional<StillFacts> png_facts(Bytes b) {
  // 33 bytes are the 8 of the signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of checksum. The fixed offsets below rely on that.
  if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  StillFacts facts = of_size(be32(b, 16), be32(b, 20));
  // Colour types 4 (grey with alpha) and 6 (RGBA) carry an alpha channel; a tRNS chunk can still
  // add transparency to the others.
  facts.has_alpha = b[25] == 4 || b[25] == 6;
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint32_t length = be32(b, at);
    // The loop condition keeps at + 12 within the bytes, so this subtraction can't go below zero.
    // A chunk that runs past the end stops the walk, and what was found so far counts.
    if (length > b.size() - at - 12) break;
    const Bytes type = b.subspan(at + 4, 4), data = b.subspan(at + 8, length);
    if (starts_with(type, "tRNS")) facts.has_alpha = true;
    if (starts_with(type, "eXIf")) take_exif(facts, data);
    if (starts_with(type, "IDAT") || starts_with(type, "IEND")) break;
    // The 12 are length, type and checksum: IHDR at 8 with 13 bytes of data leads to the next
    // chunk at 33.
    at += 12 + std::size_t{length};
  }
  return facts;
}

// Walks the marker segments from just after the start marker to the first frame header, which
// gives the size. The walk ends there, so an Exif segment counts only when it comes before the
// frame.
std::optional<StillFacts> jpeg_facts(Bytes b) {
  StillFacts facts;
  bool sized = false;
  for (std::size_t at = 2; at + 4 <= b.size() && !sized;) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    // A marker may be preceded by fill bytes of 0xFF; stepping one byte keeps the last of them as
    // the marker's own prefix.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone: no length follows, so reading one would take the next marker for
    // a length.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // The length counts its own two bytes, so 2 means an empty segment and less would make the
    // subtraction below wrap.
    const std::size_t length = be16(b, at + 2);
    if (length < 2 || length > b.size() - at - 2) return std::nullopt;
    const Bytes segment = b.subspan(at + 4, length - 2);
    // The length 6 is given because the literal holds zero bytes, at which a plain C string would
    // end.
    if (marker == 0xE1 && starts_with(segment, std::string_view("Exif\0\0", 6))) take_exif(facts, segment.subspan(6));
    // 0xC4, 0xC8 and 0xCC lie in the frame range but don't start a frame: they are Huffman tables,
    // a reserved marker and arithmetic coding conditions.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (segment.size() < 5) return std::nullopt;
      // Byte 0 is the sample precision; the height comes before the width.
      facts.height = be16(segment, 1);
      facts.width = be16(segment, 3);
      sized = true;
    }
    at += 2 + length;
  }
  if (!sized) return std::nullopt;
  return facts;
}

std::optional<StillFacts> gif_facts(Bytes b) {
  if (b.size() < 10) return std::nullopt;
  return of_size(le16(b, 6), le16(b, 8));
}

std::optional<StillFacts> webp_facts(Bytes b) {
  StillFacts facts;
  bool sized = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t length = le32(b, at + 4);
    if (length > b.size() - at - 8) break;
    const Bytes type = b.subspan(at, 4), data = b.subspan(at + 8, length);
    // The extended header holds the canvas size, each side less one in 24 bits. It has no `sized`
    // test, while the two bitstream branches do, so the canvas takes precedence over the size of a
    // bitstream after it.
    if (starts_with(type, "VP8X") && data.size() >= 10) {
      facts.has_alpha = (data[0] & 0x10) != 0;
      facts.width = le24(data, 4) + 1;
      facts.height = le24(data, 7) + 1;
      sized = true;
    } else if (starts_with(type, "VP8 ") && !sized && data.size() >= 10 && data[3] == 0x9D && data[4] == 0x01 &&
               data[5] == 0x2A) {
      // The low 14 bits are the side; the upper two are a scaling hint and are masked off.
      facts.width = le16(data, 6) & 0x3FFF;
      facts.height = le16(data, 8) & 0x3FFF;
      sized = true;
    } else if (starts_with(type, "VP8L") && !sized && data.size() >= 5 && data[0] == 0x2F) {
      // Width less one, height less one and the alpha flag are packed from the lowest bit up. For
      // 64 by 48 the low 28 bits hold 63 + (47 << 14) = 770111, which unpacks to 63 and 47 again.
      const std::uint32_t bits = le32(data, 1);
      facts.width = (bits & 0x3FFF) + 1;
      facts.height = ((bits >> 14) & 0x3FFF) + 1;
      facts.has_alpha = (bits >> 28) & 1;
      sized = true;
    } else if (starts_with(type, "EXIF")) {
      // The TIFF header may come at once or after the six-byte prefix that JPEG uses; both forms
      // are taken.
      take_exif(facts, starts_with(data, std::string_view("Exif\0\0", 6)) ? data.subspan(6) : data);
    }
    // Chunks are padded to an even length: 5 bytes of data advance by 8 + 5 + 1 = 14.
    at += 8 + std::size_t{length} + (length & 1);
  }
  if (!sized) return std::nullopt;
  return facts;
}

std::optional<StillFacts> tiff_facts(Bytes b) {
  const auto tiff = exif::read_tiff(b);
  if (!tiff || !tiff->width || !tiff->height) return std::nullopt;
  // The values fill the fields in the order StillFacts declares them, so reordering that struct
  // breaks this line.
  return StillFacts{*tiff->width, *tiff->height, tiff->orientation, tiff->extra_samples, tiff->content_identifier};
}

}  // namespace

std::optional<StillFormat> still_format(Bytes b) {
  if (b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0) {
    // Only the major brand at byte 8 is compared. A file with another brand falls through to the
    // signatures below.
    for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
      if (std::memcmp(b.data() + 8, brand, 4) == 0) return StillFormat::heif;
  }
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return StillFormat::png;
  if (starts_with(b, "\xFF\xD8")) return StillFormat::jpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return StillFormat::gif;
  if (starts_with(b, "RIFF") && b.size() >= 12 && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return StillFormat::webp;
  // The explicit length keeps the zero byte as part of the signature.
  if (starts_with(b, std::string_view("II*\0", 4)) || starts_with(b, std::string_view("MM\0*", 4)))
    return StillFormat::tiff;
  return std::nullopt;
}

namespace {

// The primary image's stored size (before its rotation, which its EXIF orientation also states), alpha and EXIF.
std::optional<StillFacts> heif_facts(const std::filesystem::path& path) {
  const HeifContext context(heif_context_alloc());
  if (!context || heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* raw = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
  const HeifHandle handle(raw);
  const int width = heif_image_handle_get_ispe_width(handle.get());
  const int height = heif_image_handle_get_ispe_height(handle.get());
  if (width <= 0 || height <= 0) return std::nullopt;
  StillFacts facts = of_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  facts.has_alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  heif_item_id exif_id = 0;
  // Asks for one block ID at most, so a file with several Exif blocks gives its first.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &exif_id, 1) == 1) {
    std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), exif_id));
    // The block starts with the 32-bit offset of the TIFF header that follows it.
    if (block.size() >= 4 &&
        heif_image_handle_get_metadata(handle.get(), exif_id, block.data()).code == heif_error_Ok) {
      const std::uint32_t skip = be32(block, 0);
      // With an offset of 6 the TIFF header starts at byte 10. The test keeps the start within the
      // block; an offset that reaches its end leaves an empty span.
      if (skip <= block.size() - 4) take_exif(facts, Bytes(block).subspan(4 + skip));
    }
  }
  return facts;
}

std::optional<std::vector<std::uint8_t>> head_of(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::vector<std::uint8_t> head(kHeadBytes);
  const auto got = quicktime::read_at(file.get(), head, 0);
  if (!got) return std::nullopt;
  // A file shorter than the buffer must not leave its zero padding to be parsed as content.
  head.resize(*got);
  return head;
}

}  // namespace

std::optional<StillFacts> still_facts(Bytes head) {
  const std::optional<StillFormat> format = still_format(head);
  if (!format) return std::nullopt;
  std::optional<StillFacts> facts;
  switch (*format) {
    case StillFormat::png: facts = png_facts(head); break;
    case StillFormat::jpeg: facts = jpeg_facts(head); break;
    case StillFormat::gif: facts = gif_facts(head); break;
    case StillFormat::webp: facts = webp_facts(head); break;
    case StillFormat::tiff: facts = tiff_facts(head); break;
    // A head alone gives no HEIF facts, so callers with a file go through facts_of_file.
    case StillFormat::heif: return std::nullopt;  // its facts need the whole file
  }
  // The PNG, JPEG and GIF readers pass a stored side of zero through; it is refused here.
  if (!facts || facts->width == 0 || facts->height == 0 || facts->width > kLargestSide || facts->height > kLargestSide)
    return std::nullopt;
  return facts;
}

namespace {

std::optional<StillFacts> facts_of_file(const std::filesystem::path& path) {
  const auto head = head_of(path);
  if (!head) return std::nullopt;
  return still_format(*head) == StillFormat::heif ? heif_facts(path) : still_facts(*head);
}

}  // namespace

Result<MediaProbe, MediaError> probe_image(const std::filesystem::path& path) {
  const auto facts = facts_of_file(path);
  if (!facts)
    return unexpected(
        MediaError::unreadable(last_path_component(project_folder::path_string(path)), std::string(kImageUnreadable)));
  // Orientations 5 to 8 include a quarter turn, so the sides swap: 4032 by 3024 with orientation 6
  // is reported as 3024 by 4032.
  const bool turned = facts->orientation && *facts->orientation >= 5 && *facts->orientation <= 8;
  MediaProbe probe;
  probe.kind = MediaKind::image;
  probe.has_video = true;
  probe.width = static_cast<std::int64_t>(turned ? facts->height : facts->width);
  probe.height = static_cast<std::int64_t>(turned ? facts->width : facts->height);
  probe.has_alpha = facts->has_alpha;
  return probe;
}

std::optional<std::string> still_content_identifier(const std::filesystem::path& path) {
  const auto facts = facts_of_file(path);
  // A file without facts and a still without an identifier give the same answer.
  if (!facts || !facts->content_identifier || facts->content_identifier->empty()) return std::nullopt;
  return facts->content_identifier;
}

}  // namespace corvelin::av::platform
