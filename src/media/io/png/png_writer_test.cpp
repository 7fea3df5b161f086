/*
 * Pins the bytes of the PNG writer down from the smallest piece to the whole picture. The zlib
 * stream, the chunk and the EXIF block are compared with literal bytes. Finished pictures are then
 * split back into chunks to check order and content, and decoded to check the pixels. The expected
 * frame chunks are built with exif and zlib_stored themselves, so the frame test relies on the
 * byte tests before it. The last test covers sizes and buffers that must come back as error texts.
 */
#include "media/io/png/png_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "media/io/png/icc_profiles.h"
#include "media/io/testing/png_test_support.h"

namespace corvelin::png {
namespace {

using namespace testing_support;

TEST(Png, StoredZlibStreams) {
  EXPECT_EQ(zlib_stored({}), (Bytes{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
  const Bytes abc{'a', 'b', 'c'};
  // The checksum can be followed by hand: the low sum is 1 + 97 + 98 + 99 = 295 = 0x0127, the high
  // sum is 98 + 196 + 295 = 589 = 0x024D, and the high one is stored first.
  EXPECT_EQ(zlib_stored(abc),
            (Bytes{0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 0x61, 0x62, 0x63, 0x02, 0x4D, 0x01, 0x27}));

  // 70,000 bytes do not fit one stored block, so they split into 65,535 and 4,465.
  Bytes large(70000);
  // The i / 251 term shifts the pattern as it goes on, so it does not simply repeat after 256
  // bytes and misplaced data would show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  const Bytes stream = zlib_stored(large);
  ASSERT_EQ(stream.size(), 2 + 5 + 65535 + 5 + 4465 + 4u);
  // The first block header has the final bit clear, then the length 0xFFFF and its complement,
  // both low byte first.
  EXPECT_EQ((Bytes{stream.begin() + 2, stream.begin() + 7}), (Bytes{0x00, 0xFF, 0xFF, 0x00, 0x00}));
  // The second header starts at 2 + 5 + 65,535 = 65,542. It sets the final bit and holds 4,465 =
  // 0x1171 with its complement 0xEE8E.
  EXPECT_EQ((Bytes{stream.begin() + 65542, stream.begin() + 65547}), (Bytes{0x01, 0x71, 0x11, 0x8E, 0xEE}));
  EXPECT_EQ(inflated(stream, large.size()), large);
}

TEST(Png, ChunksAndTheExifBlock) {
  Bytes out;
  chunk(out, "IEND", {});
  // With no data the CRC covers the four type letters alone.
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));

  const auto block = exif(1920, 1080);
  // IFD0 takes 2 + 12 + 4 = 18 bytes from offset 8, which is why its one entry points to 26; two
  // entries there end the block at 56. 1920 is 0x0780 and 1080 is 0x0438.
  const Bytes expected{'M',  'M',  0x00, 0x2A, 0, 0, 0, 8,  // header, IFD0 at 8
                       0,    1,    0x87, 0x69, 0, 4, 0, 0, 0, 1, 0,    0,    0,    26,   0, 0,
                       0,    0,                                                                  // the Exif IFD at 26
                       0,    2,    0xA0, 0x02, 0, 4, 0, 0, 0, 1, 0,    0,    0x07, 0x80,         // width
                       0xA0, 0x03, 0,    4,    0, 0, 0, 1, 0, 0, 0x04, 0x38, 0,    0,    0, 0};  // height, no next IFD
  EXPECT_EQ(Bytes(block.begin(), block.end()), expected);
}

TEST(Png, FramesAreUnpremultipliedWithTheirProfileAndSize) {
  // Transparent, opaque, half-transparent, and a colour brighter than its alpha allows.
  const Bytes pixels{9, 9, 9, 0, 10, 20, 30, 255, 64, 0, 0, 128, 200, 10, 0, 100};
  // Each colour is c × 255 / alpha, rounded and capped: 64 at alpha 128 gives 127.5 and so 128, 10
  // at alpha 100 gives 25.5 and so 26, 200 at alpha 100 would be 510 and stops at 255. Alpha 0
  // clears the colour.
  const Bytes straight{0, 0, 0, 0, 10, 20, 30, 255, 128, 0, 0, 128, 255, 26, 0, 100};
  const std::optional<Bytes> profile = Bytes{1, 2, 3, 4, 5};
  const struct {
    const char* name;
    std::optional<Bytes> profile;
    std::vector<std::string> types;
  } cases[] = {
      {"with a profile", profile, {"IHDR", "iCCP", "eXIf", "IDAT", "IEND"}},
      {"without one", std::nullopt, {"IHDR", "eXIf", "IDAT", "IEND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = frame_png(2, 2, pixels, c.profile);
    ASSERT_TRUE(file.has_value());
    const std::vector<Chunk> chunks = chunks_of(*file);
    EXPECT_EQ(types_of(chunks), c.types);
    // In the header data, width and height fill bytes 0 to 7, the colour type is byte 9 and the
    // interlace method byte 12.
    EXPECT_EQ(chunks[0].data[9], PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(chunks[0].data[12], PNG_INTERLACE_NONE);
    const auto exif_block = exif(2, 2);
    EXPECT_EQ(chunks[c.profile ? 2 : 1].data, Bytes(exif_block.begin(), exif_block.end()));
    EXPECT_EQ(decoded(*file), straight);
  }
  const std::vector<Chunk> chunks = chunks_of(*frame_png(2, 2, pixels, profile));
  const Bytes& iccp = chunks[1].data;
  // 25 bytes of name, its closing zero and the compression method come before the profile's
  // stream, so that starts at 27.
  ASSERT_EQ(iccp.size(), 27 + zlib_stored(*profile).size());
  EXPECT_EQ(std::string(iccp.begin(), iccp.begin() + 25), kVideo709IccName);
  EXPECT_EQ((Bytes{iccp.begin() + 25, iccp.begin() + 27}), (Bytes{0, 0}));
  EXPECT_EQ(inflated({iccp.begin() + 27, iccp.end()}, profile->size()), *profile);

  // The real profile, as a reader takes it.
  const auto real = frame_png(2, 2, pixels);
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ(types_of(chunks_of(*real))[1], "iCCP");
  // Starts false, so the expectation below holds only if decoded sets it.
  bool clean = false;
  EXPECT_EQ(decoded(*real, &clean), straight);
  EXPECT_TRUE(clean);
}

TEST(Png, PagesCarryTheirTexts) {
  const Bytes pixels{255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::string long_key(100, 'k');
  const auto file = page_png(3, 1, pixels,
                             {{"Title", "A page"},
                              {"Creation Time\n", "2026-01-02"},
                              {long_key, "long"},
                              {"Description", ""},
                              {"\xC3\xA9t\xC3\xA9", "summer"},
                              {"\xE2\x82\xAC", "only a non-ASCII key"},
                              {"Software", "caf\xC3\xA9"}});
  ASSERT_TRUE(file.has_value());
  const std::vector<Chunk> chunks = chunks_of(*file);
  EXPECT_EQ(types_of(chunks),
            (std::vector<std::string>{"IHDR", "sRGB", "iTXt", "iTXt", "iTXt", "iTXt", "iTXt", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[0].data[9], PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(chunks[1].data, Bytes{0});
  // The five zeros end the keyword, mark the text as uncompressed (flag and method) and close an
  // empty language tag and an empty translated keyword.
  const auto text = [](const std::string& keyword, const std::string& value) {
    Bytes b(keyword.begin(), keyword.end());
    b.insert(b.end(), 5, 0);
    b.insert(b.end(), value.begin(), value.end());
    return b;
  };
  EXPECT_EQ(chunks[2].data, text("Title", "A page"));
  // Of the seven pairs five remain, so the indexes here skip "Description" with its empty value
  // and the key without any ASCII character. The newline in this key is dropped while its space
  // stays.
  EXPECT_EQ(chunks[3].data, text("Creation Time", "2026-01-02"));
  EXPECT_EQ(chunks[4].data, text(std::string(79, 'k'), "long"));
  EXPECT_EQ(chunks[5].data, text("t", "summer"));
  EXPECT_EQ(chunks[6].data, text("Software", "caf\xC3\xA9"));
  EXPECT_EQ(decoded(*file), (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
}

TEST(Png, PicturesThatCannotBeWrittenAreErrors) {
  // Zero pixels need zero bytes, so the empty buffer has the right length and only the check of
  // the sides can refuse it.
  EXPECT_EQ(frame_png(0, 4, {}).error().text,
            "A 0x4 picture cannot be written as a PNG: each side must be 1 to 2,147,483,647 pixels.");
  EXPECT_EQ(page_png(3, 0, {}, {}).error().text,
            "A 3x0 picture cannot be written as a PNG: each side must be 1 to 2,147,483,647 pixels.");
  // 15 bytes are one too few for 2 × 2 × 4 = 16 and three too many for 2 × 2 × 3 = 12, so both
  // directions of a wrong length are covered.
  const Bytes short_pixels(15);
  EXPECT_EQ(frame_png(2, 2, short_pixels).error().text, "A 2x2 picture needs 16 bytes of pixels, not 15.");
  EXPECT_EQ(page_png(2, 2, short_pixels, {}).error().text, "A 2x2 picture needs 12 bytes of pixels, not 15.");
}

}  // namespace
}  // namespace corvelin::png
