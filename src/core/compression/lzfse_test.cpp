#include "core/compression/lzfse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvelin {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Bytes with no repeats for a compressor to find.
std::vector<std::uint8_t> noise(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::uint8_t& b : out) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    b = static_cast<std::uint8_t>(state >> 56);
  }
  return out;
}

std::string u32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 24)};
}
// An LZVN block of the payload, said to decode to `raw` bytes.
std::string lzvn_block(std::uint32_t raw, const std::string& payload) {
  return "bvxn" + u32(raw) + u32(static_cast<std::uint32_t>(payload.size())) + payload;
}
const std::string kEnd("\x06\0\0\0\0\0\0\0", 8);

TEST(Lzfse, RoundTripsAcrossBlockBoundaries) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{1000}, lzfse::kBlockBytes, lzfse::kBlockBytes + 1}) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const auto stream = lzfse::compress(data, size + 4096);
    ASSERT_TRUE(stream) << size;
    EXPECT_EQ(lzfse::decompress(*stream), data) << size;
  }
  // One block a mebibyte: the extra byte makes a second block. Bytes that don't shrink are stored as they are.
  EXPECT_EQ(lzfse::compress(noise(lzfse::kBlockBytes + 1), 1 << 22)->size(), lzfse::kBlockBytes + 1 + 16 + 4);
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
  const std::vector<std::uint8_t> good =
      bytes_of(std::string("bvx-\x03\x00\x00\x00"
                           "abcbvx$",
                           15));
  ASSERT_EQ(lzfse::decompress(good), bytes_of("abc"));
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"no end marker", std::string("bvx-\x03\x00\x00\x00"
                                    "abc",
                                    11)},
      {"bytes after the end", std::string("bvx-\x03\x00\x00\x00"
                                          "abcbvx$x",
                                          16)},
      {"count past the end", std::string("bvx-\x04\x00\x00\x00"
                                         "abcbvx$",
                                         15)},
      {"huge count", std::string("bvx-\xff\xff\xff\xff"
                                 "abcbvx$",
                                 15)},
      {"short header", std::string("bvx-\x03\x00", 6)},
      {"compressed block kind", std::string("bvx2\x03\x00\x00\x00"
                                            "abcbvx$",
                                            15)},
      {"not a stream", "hello world"},
      {"one byte", "b"},
  };
  for (const auto& c : cases) EXPECT_FALSE(lzfse::decompress(bytes_of(c.stream))) << c.what;
}

// Every opcode kind of LZVN once, written by hand from the format, in a stream after a stored block.
TEST(Lzfse, ReadsAKnownLzvnBlock) {
  const std::string payload = std::string(
                                  "\xE3"
                                  "abc"           // three literals
                                  "\x17\x03\x00"  // 5 bytes from 3 back (two-byte distance)
                                  "\x48\x08"
                                  "X"  // a literal, then 4 bytes from 8 back
                                  "\x46"
                                  "Y"             // a literal, then 3 bytes from 8 back again
                                  "\xA2\x29\x00"  // 12 bytes from 10 back (medium distance)
                                  "\xF2"          // 2 more from 10 back
                                  "\xF0\x04"      // 20 more from 10 back
                                  "\x0E"          // nothing
                                  "\xE0\x00"
                                  "0123456789ABCDEF",
                                  37) +  // sixteen literals
                              kEnd;
  const std::string decoded = "abcabcabXbcabYabXbXbcabYabXbXbcabYabXbXbcabYabXbXbc0123456789ABCDEF";
  ASSERT_EQ(payload.size(), 45u);
  const std::string stream = std::string(
                                 "bvx-\x02\0\0\0"
                                 "ok",
                                 10) +
                             lzvn_block(67, payload) + "bvx$";
  const auto read = lzfse::decompress(bytes_of(stream));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), "ok" + decoded);
}

// What the writer makes is what any LZFSE decoder reads: LZVN blocks where they shrink the data, and small.
TEST(Lzfse, CompressesAndReadsBack) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "frame " + std::to_string(i % 97) + " loudness -23.0 peak -1.0\n";
  std::vector<std::uint8_t> mixed = noise(3000);
  mixed.resize(200'000, 7);
  const std::vector<std::uint8_t> repeats = bytes_of(std::string(3 * lzfse::kBlockBytes + 5, 'z'));
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
    double most;  // the stream's size over the data's at most
  } cases[] = {
      {"text", bytes_of(text), 0.2},
      {"noise then one byte over and over", mixed, 0.05},
      {"one byte over several blocks", repeats, 0.01},
      {"short", bytes_of("abcd abcd abcd abcd abcd abcd"), 1.2},
      {"too short to shrink", bytes_of("x"), 14.0},
  };
  for (const auto& c : cases) {
    const auto stream = lzfse::compress(c.data, c.data.size() + 4096);
    ASSERT_TRUE(stream) << c.what;
    EXPECT_LE(double(stream->size()), c.most * double(c.data.size())) << c.what;
    EXPECT_EQ(lzfse::decompress(*stream), c.data) << c.what;
  }
  // A compressed block starts the stream when it shrinks; a byte that can't shrink is stored as it is.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lzfse::compress(bytes_of(text), 1 << 20)->data()), 4), "bvxn");
  EXPECT_EQ(*lzfse::compress(bytes_of("x"), 64), bytes_of(std::string("bvx-\x01\0\0\0"
                                                                      "xbvx$",
                                                                      13)));
  // Capacity counts the compressed size.
  const std::size_t size = lzfse::compress(bytes_of(text), 1 << 20)->size();
  EXPECT_TRUE(lzfse::compress(bytes_of(text), size));
  EXPECT_FALSE(lzfse::compress(bytes_of(text), size - 1));
}

TEST(Lzfse, MalformedLzvnBlocksDecodeToNothing) {
  const std::string abc =
      "\xE3"
      "abc";
  ASSERT_EQ(lzfse::decompress(bytes_of(lzvn_block(3, abc + kEnd) + "bvx$")), bytes_of("abc"));
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"says more than it makes", lzvn_block(4, abc + kEnd) + "bvx$"},
      {"says less than it makes", lzvn_block(2, abc + kEnd) + "bvx$"},
      {"no end of stream", lzvn_block(3, abc) + "bvx$"},
      {"bytes after its end of stream", lzvn_block(3, abc + kEnd +
                                                          "\xE1"
                                                          "d") +
                                            "bvx$"},
      {"payload past the stream's end", lzvn_block(3, abc + kEnd).substr(0, 16) + "bvx$"},
      {"an undefined opcode", lzvn_block(4, abc + "\x70" + kEnd) + "bvx$"},
      {"the other undefined run", lzvn_block(4, abc + "\xD3" + kEnd) + "bvx$"},
      {"previous distance with no literal", lzvn_block(6, abc + "\x1E" + kEnd) + "bvx$"},
      {"a match before any distance", lzvn_block(5, abc + "\xF2" + kEnd) + "bvx$"},
      {"a match reaching before the start", lzvn_block(6, abc + std::string("\x07\x04\x00", 3) + kEnd) + "bvx$"},
      {"a distance of 0", lzvn_block(6, abc + std::string("\x00\x00", 2) + kEnd) + "bvx$"},
      {"a literal past the payload", lzvn_block(9,
                                                "\xE9"
                                                "abc" +
                                                    kEnd) +
                                         "bvx$"},
      {"more than the payload can make", lzvn_block(0xFFFFFFF0u, abc + kEnd) + "bvx$"},
      {"a short header", std::string("bvxn\x03\0\0\0", 8)},
  };
  for (const auto& c : cases) EXPECT_FALSE(lzfse::decompress(bytes_of(c.stream))) << c.what;
}

}  // namespace
}  // namespace corvelin
