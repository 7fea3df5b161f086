#include "core/compression/lzfse.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Lzfse, RoundTripsAcrossBlockBoundaries) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{1000}, lzfse::kBlockBytes, lzfse::kBlockBytes + 1}) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const auto stream = lzfse::compress(data, size + 4096);
    ASSERT_TRUE(stream) << size;
    EXPECT_EQ(lzfse::decompress(*stream), data) << size;
  }
  // One block a mebibyte: the extra byte makes a second block.
  EXPECT_EQ(lzfse::compress(std::vector<std::uint8_t>(lzfse::kBlockBytes + 1), 1 << 22)->size(),
            lzfse::kBlockBytes + 1 + 16 + 4);
}

TEST(Lzfse, EmptyDataAndTooSmallCapacity) {
  // Empty data makes a stream with only the end marker, which reads back as nothing (empty output).
  const auto empty = lzfse::compress({}, 4096);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, bytes_of("bvx$"));
  EXPECT_FALSE(lzfse::decompress(*empty));
  EXPECT_FALSE(lzfse::decompress({}));
  EXPECT_FALSE(lzfse::compress(bytes_of("abc"), 14));
  EXPECT_TRUE(lzfse::compress(bytes_of("abc"), 15));
}

TEST(Lzfse, MalformedStreamsDecodeToNothing) {
  const std::vector<std::uint8_t> good = bytes_of(std::string("bvx-\x03\x00\x00\x00" "abcbvx$", 15));
  ASSERT_EQ(lzfse::decompress(good), bytes_of("abc"));
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"no end marker", std::string("bvx-\x03\x00\x00\x00" "abc", 11)},
      {"bytes after the end", std::string("bvx-\x03\x00\x00\x00" "abcbvx$x", 16)},
      {"count past the end", std::string("bvx-\x04\x00\x00\x00" "abcbvx$", 15)},
      {"huge count", std::string("bvx-\xff\xff\xff\xff" "abcbvx$", 15)},
      {"short header", std::string("bvx-\x03\x00", 6)},
      {"compressed block kind", std::string("bvx2\x03\x00\x00\x00" "abcbvx$", 15)},
      {"not a stream", "hello world"},
      {"one byte", "b"},
  };
  for (const auto& c : cases) EXPECT_FALSE(lzfse::decompress(bytes_of(c.stream))) << c.what;
}

}  // namespace
}  // namespace corvelin
