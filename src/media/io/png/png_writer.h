#pragma once
// PNG files of rendered frames, captured pages and other pictures the engine saves. A standard encoder (libpng: 8
// bits a channel, no interlacing, fast deflate, adaptive filters) writes the signature, the header and the image
// data; the writer splices its own chunks in right after the header: for frames the BT.709 profile (when there is
// one) and an EXIF block with the pixel size, for pages the sRGB intent and text chunks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvelin::png {

struct PngError {
  std::string text;

  friend bool operator==(const PngError&, const PngError&) = default;
};

// A zlib stream of stored (uncompressed) deflate blocks of at most 65,535 bytes, with the Adler-32 of the
// bytes at its end.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes);

// Appends one chunk: the data's length (big-endian), the four-letter type, the data and the CRC-32 of type
// and data.
void chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data);

// The 56-byte big-endian TIFF structure of an EXIF block holding the pixel width and height.
std::array<std::uint8_t, 56> exif(std::uint32_t width, std::uint32_t height);

// Appends an iCCP chunk: the profile's name, a zero byte, compression method 0 and the profile as a stored zlib
// stream.
void iccp(std::vector<std::uint8_t>& out, std::string_view name, std::span<const std::uint8_t> profile);

// 8-bit RGB pixels (width × height × 3 bytes, rows top first) as the encoder writes them, with `chunks` (whole
// chunks) spliced in right after the header.
Result<std::vector<std::uint8_t>, PngError> rgb_png(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> pixels,
                                                    std::span<const std::uint8_t> chunks);

// A picture from premultiplied 8-bit RGBA pixels (width × height × 4 bytes, rows top first), written
// unpremultiplied with nothing but the encoder's own chunks.
Result<std::vector<std::uint8_t>, PngError> premultiplied_png(std::uint32_t width, std::uint32_t height,
                                                              std::span<const std::uint8_t> pixels);

// A rendered frame from premultiplied 8-bit RGBA pixels (width × height × 4 bytes, rows top first), written
// unpremultiplied: IHDR, iCCP (the BT.709 video profile, when it could be made), eXIf, then the image data.
Result<std::vector<std::uint8_t>, PngError> frame_png(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> pixels);
// The same with the given profile under the same name, or none.
Result<std::vector<std::uint8_t>, PngError> frame_png(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> pixels,
                                                      const std::optional<std::vector<std::uint8_t>>& profile);

// A captured page from 8-bit RGB pixels (width × height × 3 bytes, rows top first): IHDR, sRGB, one iTXt
// chunk per text pair in order, then the image data. A key keeps its printable ASCII characters, at most
// 79 of them; a pair whose key keeps none or whose value is empty is left out.
Result<std::vector<std::uint8_t>, PngError> page_png(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> pixels,
                                                     const std::vector<std::pair<std::string, std::string>>& texts);

}  // namespace corvelin::png
