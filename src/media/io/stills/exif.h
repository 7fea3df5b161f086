#pragma once
// Our own reader of TIFF-structured metadata: the EXIF block of a JPEG, PNG or WebP still, or a TIFF file's
// own first directory. Only the first directory, its EXIF directory and an Apple maker note are visited (no
// directory chains), and every offset is checked against the bytes, so no input loops or reads outside.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvelin::av::exif {

struct TiffFacts {
  std::optional<std::uint32_t> orientation;    // 1 to 8 as stored
  std::optional<std::uint64_t> width, height;  // ImageWidth and ImageLength (a TIFF file's own size)
  bool extra_samples = false;                  // ExtraSamples present: the TIFF picture has alpha
  // The maker note's key 17 (an Apple maker note), which pairs a Live Photo's still with its movie.
  std::optional<std::string> content_identifier;

  friend bool operator==(const TiffFacts&, const TiffFacts&) = default;
};

// The facts of TIFF-structured bytes ("II*\0" or "MM\0*" first); none when the header does not read.
std::optional<TiffFacts> read_tiff(std::span<const std::uint8_t> bytes);

}  // namespace corvelin::av::exif
