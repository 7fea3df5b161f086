#pragma once
// For the still and thumbnail tests: small PNG files made with libpng (any colour type and depth, with an
// orientation in an eXIf chunk), and the scratch folder of the media tests.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::av::platform::testing {

using ByteVector = std::vector<std::uint8_t>;

// Big-endian TIFF bytes of one directory holding only the orientation.
inline ByteVector orientation_tiff(std::uint16_t orientation) {
  return {'M',  'M',  0, 42, 0, 0, 0, 8,                                                   // header, directory at 8
          0,    1,                                                                         // one entry
          0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,  // Orientation, SHORT
          0,    0,    0, 0};                                                               // no next directory
}

struct PngSpec {
  std::uint32_t width = 1, height = 1;
  int colour_type = PNG_COLOR_TYPE_RGBA;
  int depth = 8;
  ByteVector rows;  // the stored rows, big-endian samples as PNG keeps them
  std::vector<png_color> palette;
  ByteVector transparency;  // tRNS alphas of the palette entries
  std::optional<std::uint16_t> orientation;
};

inline ByteVector png_bytes(const PngSpec& spec) {
  ByteVector out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<ByteVector*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.transparency.empty())
    png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
  ByteVector exif;
  if (spec.orientation) {
    exif = orientation_tiff(*spec.orientation);
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  png_write_info(png, info);
  const std::size_t stride = spec.rows.size() / spec.height;
  for (std::uint32_t y = 0; y < spec.height; ++y)
    png_write_row(png, const_cast<png_bytep>(spec.rows.data() + y * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG's bytes with an EXIF block of the TIFF bytes put right after its start marker.
inline ByteVector with_exif(const ByteVector& jpeg, const ByteVector& tiff) {
  ByteVector segment = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  const std::size_t length = segment.size() + 2;
  ByteVector out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

inline ByteVector with_exif_orientation(const ByteVector& jpeg, std::uint16_t orientation) {
  return with_exif(jpeg, orientation_tiff(orientation));
}

// Big-endian TIFF bytes whose EXIF directory holds an Apple maker note with the content identifier (key 17).
inline ByteVector content_identifier_tiff(const std::string& identifier) {
  const auto be16 = [](ByteVector& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); };
  const auto be32 = [&](ByteVector& b, std::uint32_t v) { be16(b, v >> 16), be16(b, v & 0xFFFF); };
  ByteVector note = {'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1, 'M', 'M'};
  be16(note, 1);  // the note's directory at 14: one entry, its text at 32 (offsets from the note's start)
  be16(note, 17), be16(note, 2), be32(note, static_cast<std::uint32_t>(identifier.size() + 1)), be32(note, 32);
  be32(note, 0);
  note.insert(note.end(), identifier.begin(), identifier.end());
  note.push_back(0);
  ByteVector tiff = {'M', 'M', 0, 42};
  be32(tiff, 8);
  be16(tiff, 1), be16(tiff, 0x8769), be16(tiff, 4), be32(tiff, 1), be32(tiff, 26), be32(tiff, 0);  // EXIF at 26
  be16(tiff, 1), be16(tiff, 0x927C), be16(tiff, 7), be32(tiff, static_cast<std::uint32_t>(note.size())), be32(tiff, 44),
      be32(tiff, 0);  // the maker note at 44
  tiff.insert(tiff.end(), note.begin(), note.end());
  return tiff;
}

inline ByteVector file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const ByteVector& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using testing_support::ScratchFolder;

}  // namespace corvelin::av::platform::testing
