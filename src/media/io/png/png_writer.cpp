/*
 * Writes 8-bit PNG files into memory from tightly packed RGB or premultiplied RGBA pixels. Each
 * public picture function has the size checked before libpng sees the pixels, since an error
 * inside libpng stops the program instead of coming back as a result. libpng produces just the
 * header, image data and end; colour, Exif and text chunks are built by hand and inserted right
 * after the header. Premultiplied pixels are turned into straight colour first, as PNG stores it.
 */
#include "media/io/png/png_writer.h"

#include <algorithm>

#include <fmt/format.h>
#include <png.h>
#include <zlib.h>

#include "core/program_stop.h"
#include "media/io/png/icc_profiles.h"

namespace corvelin::png {
namespace {

// A stored deflate block carries its length in 16 bits.
constexpr std::size_t kMostStoredBlock = 65535;
constexpr std::size_t kMostKeyword = 79;
// The signature and the IHDR chunk (8 + 4 + 4 + 13 + 4 bytes) every encoded file starts with.
constexpr std::size_t kHeaderBytes = 33;

// Most significant byte first, the order of PNG lengths and checksums and of the Adler-32 sum that
// ends a zlib stream.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Least significant byte first, which deflate uses for stored block lengths, unlike the PNG fields
// around them.
void put_u16_le(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void store_u16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 8);
  at[1] = static_cast<std::uint8_t>(v);
}

void store_u32(std::uint8_t* at, std::uint32_t v) {
  store_u16(at, static_cast<std::uint16_t>(v >> 16));
  store_u16(at + 2, static_cast<std::uint16_t>(v));
}

// Whether the picture can be a PNG and the pixels fill it exactly.
Result<void, PngError> fits(std::uint32_t width, std::uint32_t height, std::size_t bytes, std::uint32_t channels) {
  if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
    return unexpected(
        PngError{fmt::format("A {}x{} picture cannot be written as a PNG: each side must be 1 to "
                             "2,147,483,647 pixels.",
                             width, height)});
  }
  // Widened before multiplying, as 65536 x 65536 would wrap to 0 in 32 bits. With the sides
  // checked above and at most 4 channels the product stays below 2^64, so the message's narrowing
  // loses nothing.
  const unsigned __int128 needed = static_cast<unsigned __int128>(width) * height * channels;
  if (needed != bytes) {
    return unexpected(PngError{fmt::format("A {}x{} picture needs {} bytes of pixels, not {}.", width, height,
                                           static_cast<std::uint64_t>(needed), bytes)});
  }
  return {};
}

struct Encoded {
  std::vector<std::uint8_t> bytes;
};

// libpng hands the file over in pieces, in order; appending them to the buffer registered as its
// io pointer rebuilds it whole.
void write_bytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Encoded*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng calls it on failure and must never return to it; only our own fault (or running out of memory)
// gets here, since every picture is checked first.
[[noreturn]] void encode_failed(png_structp, png_const_charp) { stop_program("PNG encode"); }

void ignore_warning(png_structp, png_const_charp) {}

// The encoder's file: signature, IHDR, IDAT chunks and IEND.
std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                                 int colour_type, std::uint32_t channels) {
  Encoded out;
  // The error handler never returns, so no setjmp is needed around the calls below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, encode_failed, ignore_warning);
  if (png == nullptr) stop_program("PNG encode");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) stop_program("PNG encode");
  png_set_write_fn(png, &out, write_bytes, flush_nothing);
  // libpng's default limit of a million pixels a side would refuse pictures that the size check
  // lets through.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // The fastest deflate level: it costs file size, not picture quality.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row = std::size_t{width} * channels;
  // Rows are read with no padding between them and no bounds check, so the pixel count must
  // already have been verified.
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, pixels.data() + y * row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A member is not moved implicitly on return; without the move the whole file would be copied.
  return std::move(out.bytes);
}

// The encoded file with `chunks` (whole chunks) between its header and the rest.
std::vector<std::uint8_t> spliced(std::vector<std::uint8_t> encoded, std::span<const std::uint8_t> chunks) {
  if (encoded.size() < kHeaderBytes) stop_program("PNG encode");
  // Colour chunks such as iCCP and sRGB must come before the image data, and this spot right after
  // IHDR satisfies that.
  encoded.insert(encoded.begin() + kHeaderBytes, chunks.begin(), chunks.end());
  return encoded;
}

// Straight colour from premultiplied: c × 255 / alpha, rounded to the nearest and at most 255.
std::vector<std::uint8_t> unpremultiplied(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> out(pixels.begin(), pixels.end());
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    if (a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding a / 2 before dividing rounds to nearest: colour 64 at alpha 128 gives (64 + 16320)
      // / 128 = 128. A colour above its alpha, such as 200 at 100, would give 510 and is held at
      // 255. Alpha 0 has no colour to recover and must not reach the division.
      out[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min((a / 2 + out[i + c] * 255u) / a, 255u));
    }
  }
  return out;
}

// Drops bytes outside printable ASCII and cuts the rest at the PNG keyword limit. The result can
// be empty, which the caller has to handle.
std::string keyword(std::string_view key) {
  std::string kept;
  for (const char c : key) {
    if (c >= 32 && c <= 126 && kept.size() < kMostKeyword) kept.push_back(c);
  }
  return kept;
}

}  // namespace

// Wraps the bytes in a valid zlib stream without compressing them: a two-byte header, stored
// blocks, then the checksum. 65536 bytes become two blocks, of 65535 and 1.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  // Five bytes of overhead for each full block, plus 11 for the zlib header (2), one more block
  // header (5) and the checksum (4).
  out.reserve(bytes.size() + bytes.size() / kMostStoredBlock * 5 + 11);
  std::size_t at = 0;
  // The body runs at least once, so empty input still gets the final block a deflate stream must
  // end with.
  do {
    const std::size_t length = std::min(kMostStoredBlock, bytes.size() - at);
    const bool last = at + length == bytes.size();
    // The low bit marks the last block; the zero bits above it select the stored type and pad to a
    // byte boundary.
    out.push_back(last ? 1 : 0);
    put_u16_le(out, static_cast<std::uint16_t>(length));
    // Deflate repeats the length with its bits inverted as a check: 1 is followed by 0xFFFE.
    put_u16_le(out, static_cast<std::uint16_t>(~length));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < bytes.size());
  // The checksum covers the original bytes, not the block headers. It is fed in pieces because
  // zlib takes the length as a uInt.
  uLong sum = adler32(0, nullptr, 0);
  for (std::size_t i = 0; i < bytes.size(); i += kMostStoredBlock) {
    sum = adler32(sum, bytes.data() + i, static_cast<uInt>(std::min(kMostStoredBlock, bytes.size() - i)));
  }
  put_u32(out, static_cast<std::uint32_t>(sum));
  return out;
}

// Appends one complete chunk, so calls on the same buffer line chunks up ready for splicing. A
// type that is not four characters, or data too long for a PNG length, stops the program.
void chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  if (type.size() != 4 || data.size() > PNG_UINT_31_MAX) stop_program("a PNG chunk");
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Marked after the length field, because the CRC covers the type and data but not the length.
  const std::size_t body = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + body, static_cast<uInt>(out.size() - body));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

// Builds a big-endian TIFF block with fixed offsets: header at 0, first directory at 8, Exif
// directory at 26. The latter holds the pixel width and height. A directory is a 2-byte count,
// 12-byte entries and a 4-byte next offset, so the first ends at 8 + 2 + 12 + 4 = 26 and the
// second at 26 + 2 + 24 + 4 = 56.
std::array<std::uint8_t, 56> exif(std::uint32_t width, std::uint32_t height) {
  std::array<std::uint8_t, 56> b{'M', 'M', 0x00, 0x2A};
  // One IFD entry of one LONG.
  const auto entry = [&b](std::size_t at, std::uint16_t tag, std::uint32_t value) {
    store_u16(&b[at], tag);
    store_u16(&b[at + 2], 4);
    store_u32(&b[at + 4], 1);
    store_u32(&b[at + 8], value);
  };
  store_u32(&b[4], 8);
  store_u16(&b[8], 1);
  entry(10, 0x8769, 26);  // the Exif IFD, right after this one
  store_u16(&b[26], 2);
  // TIFF wants entries in ascending tag order, so width stays before height.
  entry(28, 0xA002, width);
  entry(40, 0xA003, height);
  return b;  // the next-IFD offsets at 22 and 52 stay 0
}

// The name is written as given, so it must already be a valid PNG keyword of 1 to 79 characters.
void iccp(std::vector<std::uint8_t>& out, std::string_view name, std::span<const std::uint8_t> profile) {
  std::vector<std::uint8_t> data(name.begin(), name.end());
  data.resize(data.size() + 2, 0);  // the name's end, compression method 0
  const std::vector<std::uint8_t> stream = zlib_stored(profile);
  data.insert(data.end(), stream.begin(), stream.end());
  chunk(out, "iCCP", data);
}

Result<std::vector<std::uint8_t>, PngError> rgb_png(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> pixels,
                                                    std::span<const std::uint8_t> chunks) {
  // A mismatch returns here, before the encoder reads any pixels.
  TRY(fits(width, height, pixels.size(), 3));
  return spliced(encode(width, height, pixels, PNG_COLOR_TYPE_RGB, 3), chunks);
}

Result<std::vector<std::uint8_t>, PngError> premultiplied_png(std::uint32_t width, std::uint32_t height,
                                                              std::span<const std::uint8_t> pixels) {
  TRY(fits(width, height, pixels.size(), 4));
  return encode(width, height, unpremultiplied(pixels), PNG_COLOR_TYPE_RGBA, 4);
}

Result<std::vector<std::uint8_t>, PngError> frame_png(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> pixels) {
  return frame_png(width, height, pixels, video_709_icc());
}

// Without a profile the iCCP chunk is left out and the frame is still written with its Exif size.
// The profile name stays the same whichever profile is passed.
Result<std::vector<std::uint8_t>, PngError> frame_png(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> pixels,
                                                      const std::optional<std::vector<std::uint8_t>>& profile) {
  TRY(fits(width, height, pixels.size(), 4));
  std::vector<std::uint8_t> encoded = encode(width, height, unpremultiplied(pixels), PNG_COLOR_TYPE_RGBA, 4);
  std::vector<std::uint8_t> chunks;
  if (profile) iccp(chunks, kVideo709IccName, *profile);
  chunk(chunks, "eXIf", exif(width, height));
  return spliced(std::move(encoded), chunks);
}

// Takes three-channel pixels and tags them as sRGB. The size is checked only in the final call, so
// on an error the chunks built here are discarded.
Result<std::vector<std::uint8_t>, PngError> page_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> pixels,
                                                     const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<std::uint8_t> chunks;
  const std::uint8_t perceptual = 0;
  chunk(chunks, "sRGB", {&perceptual, 1});
  for (const auto& [key, value] : texts) {
    const std::string word = keyword(key);
    // PNG does not allow an empty keyword, and an entry without a value is left out too. Repeated
    // keys each get their own chunk.
    if (word.empty() || value.empty()) continue;
    std::vector<std::uint8_t> data(word.begin(), word.end());
    // The keyword's end, no compression, method 0, and an empty language tag and translated keyword.
    data.insert(data.end(), 5, 0);
    // Copied unchanged, so callers must pass UTF-8, the encoding iTXt text is defined in.
    data.insert(data.end(), value.begin(), value.end());
    chunk(chunks, "iTXt", data);
  }
  return rgb_png(width, height, pixels, chunks);
}

}  // namespace corvelin::png
