#pragma once
// Reading back the PNG files the writers make, for tests only: their chunks, their pixels and stored streams.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace corvelin::png::testing_support {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
  std::string type;
  Bytes data;
};

inline std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The file's chunks after the signature, each with its CRC checked.
inline std::vector<Chunk> chunks_of(const Bytes& file) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = u32_at(file, at);
    if (at + 12 + length > file.size()) break;
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at + 8);
    const uLong crc = crc32(0, file.data() + at + 4, length + 4);
    EXPECT_EQ(u32_at(file, at + 8 + length), crc);
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), begin);
    chunks.push_back({type, Bytes(begin, begin + length)});
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size());
  return chunks;
}

inline std::vector<std::string> types_of(const std::vector<Chunk>& chunks) {
  std::vector<std::string> types;
  for (const Chunk& c : chunks) {
    if (types.empty() || types.back() != c.type || c.type != "IDAT") types.push_back(c.type);
  }
  return types;
}

// The file decoded as 8-bit RGBA by libpng, which had nothing to warn of when `clean`.
inline Bytes decoded(const Bytes& file, bool* clean = nullptr) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  if (clean != nullptr) *clean = image.warning_or_error == 0;
  return pixels;
}

inline Bytes inflated(const Bytes& stream, std::size_t size) {
  Bytes out(size);
  uLongf length = size;
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), stream.size()), Z_OK);
  EXPECT_EQ(length, size);
  return out;
}

}  // namespace corvelin::png::testing_support
