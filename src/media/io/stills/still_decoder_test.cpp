/*
 * Feeds small pictures to the decoder and compares the floats that come back with values worked
 * out from the samples each test puts in. The PNG, WebP, TIFF and CMYK JPEG inputs are encoded on
 * the spot, while a GIF and a JPEG come from the checkout's test data. Orientation checks give
 * each pixel a number through its red sample and read the numbers back after decoding, so a wrong
 * turn shows as a wrong arrangement of small integers. The final test expects an empty result for
 * damaged, oversized and missing input.
 */
#include "media/io/stills/still_decoder.h"

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "media/analysis/thumbnails.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::av::platform {
namespace {

using stills::StillImage;
using testing::ByteVector;
using testing::png_bytes;
using testing::PngSpec;

// The closing slash matters: file names are appended by plain string concatenation, and one test
// passes the folder itself as a path.
const std::string kStillDecoderMedia = checkout::testdata().string() + "/media/";

// Runs under the default pixel limit; the test of the limit itself calls decode_still_bytes
// directly with its own.
std::optional<StillImage> decode(const ByteVector& bytes) { return decode_still_bytes(bytes); }

std::vector<float> pixel(const StillImage& image, std::size_t column, std::size_t row) {
  // Rows have no padding, so in a picture 3 wide, column 1 of row 1 starts at float (1 * 3 + 1) *
  // 4 = 16. The column and row must lie inside the picture.
  const float* p = image.pixels.data() + (row * image.width + column) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A 3 x 2 picture whose pixel k (row by row) has red 40 k.
PngSpec numbered(std::optional<std::uint16_t> orientation) {
  // The reds run 0, 40, 80, 120, 160, 200: they fit in a byte and lie far enough apart for
  // numbers_of to recover k by rounding.
  PngSpec spec{3, 2, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, orientation};
  for (int k = 0; k < 6; ++k) spec.rows.insert(spec.rows.end(), {static_cast<std::uint8_t>(40 * k), 0, 0});
  return spec;
}

// Undoes the numbering: a red of 80 decodes to 80 / 255, and times 255 / 40 that is 2. The shape
// of the result follows the decoded width and height, so a picture whose sides were not swapped
// fails the comparison too.
std::vector<std::vector<int>> numbers_of(const StillImage& image) {
  std::vector<std::vector<int>> rows(image.height);
  for (std::size_t y = 0; y < image.height; ++y)
    for (std::size_t x = 0; x < image.width; ++x)
      rows[y].push_back(static_cast<int>(std::lround(pixel(image, x, y)[0] * 255 / 40)));
  return rows;
}

TEST(StillDecoder, TurnsEveryOrientationUpright) {
  // Each entry lists the rows as displayed. For orientation 6 the stored left column, 0 above 3,
  // becomes the top row read from the bottom up, giving {3, 0}.
  const std::vector<std::vector<std::vector<int>>> expected = {
      {{0, 1, 2}, {3, 4, 5}},    // 1 (and no tag)
      {{2, 1, 0}, {5, 4, 3}},    // 2 mirrored
      {{5, 4, 3}, {2, 1, 0}},    // 3 rotated 180
      {{3, 4, 5}, {0, 1, 2}},    // 4 flipped
      {{0, 3}, {1, 4}, {2, 5}},  // 5 transposed
      {{3, 0}, {4, 1}, {5, 2}},  // 6 rotated 90 clockwise
      {{5, 2}, {4, 1}, {3, 0}},  // 7 transversed
      {{2, 5}, {1, 4}, {0, 3}},  // 8 rotated 90 anticlockwise
  };
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const auto image = decode(png_bytes(numbered(orientation)));
    ASSERT_TRUE(image);
    EXPECT_EQ(numbers_of(*image), expected[orientation - 1]);
    EXPECT_EQ(image->width, expected[orientation - 1][0].size());
  }
  // Orientations outside 1 to 8 leave the picture as stored.
  EXPECT_EQ(numbers_of(*decode(png_bytes(numbered(9)))), expected[0]);
  EXPECT_EQ(numbers_of(*decode(png_bytes(numbered(std::nullopt)))), expected[0]);
}

TEST(StillDecoder, JpegOrientationFromItsExifBlock) {
  // 16 x 8: the left half red, the right half blue. Turned a quarter clockwise the red half is on top.
  thumbnails::Bitmap picture;
  picture.width = 16;
  picture.height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      picture.pixels.insert(picture.pixels.end(), {static_cast<std::uint8_t>(x < 8 ? 255 : 0), 0,
                                                   static_cast<std::uint8_t>(x < 8 ? 0 : 255), 255});
  const testing::ScratchFolder folder("still-jpeg");
  ASSERT_TRUE(thumbnails::write_jpeg(picture, folder / "p.jpg"));
  const auto image = decode(testing::with_exif_orientation(testing::file_bytes(folder / "p.jpg"), 6));
  ASSERT_TRUE(image);
  // Orientation 6 swaps the sides, so the stored 16 x 8 shows as 8 x 16.
  EXPECT_EQ(image->width, 8u);
  EXPECT_EQ(image->height, 16u);
  // After the turn, a displayed row comes from the stored column of the same number: row 2 from
  // the red half, row 13 from the blue. Both lie well away from the edge at row 8, where lossy
  // coding can mix the colours, and 0.9 leaves room for the remaining loss.
  EXPECT_GT(pixel(*image, 4, 2)[0], 0.9f);
  EXPECT_GT(pixel(*image, 4, 13)[2], 0.9f);
  // The bitmap had a fourth sample of 255 for each pixel, but a JPEG carries no alpha channel.
  EXPECT_FALSE(image->has_alpha);
}

// One pixel of the colour type and depth.
PngSpec one_pixel(int colour_type, int depth, ByteVector row, std::vector<png_color> palette = {},
                  ByteVector transparency = {}) {
  // Width, height and orientation keep the defaults of PngSpec. The row must hold exactly one
  // pixel's bytes for the type and depth, from 1 for 8-bit grey to 8 for 16-bit RGBA.
  PngSpec spec;
  spec.colour_type = colour_type;
  spec.depth = depth;
  spec.rows = std::move(row);
  spec.palette = std::move(palette);
  spec.transparency = std::move(transparency);
  return spec;
}

TEST(StillDecoder, PngColourTypesAlphaAndDepth) {
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<float> first;  // the first pixel, premultiplied
    bool has_alpha;
  };
  // In "rgba" a red of 200 under alpha 128 becomes 200 / 255 * 128 / 255, about 0.394. A palette
  // counts as having alpha once an entry is given transparency, and that entry's 90s vanish
  // because they are multiplied by 0. Sixteen-bit samples are big-endian, so 0x03 0xE8 is 1000.
  const std::vector<Case> cases = {
      {"rgba",
       one_pixel(PNG_COLOR_TYPE_RGBA, 8, {200, 100, 50, 128}),
       {200 / 255.f * 128 / 255.f, 100 / 255.f * 128 / 255.f, 50 / 255.f * 128 / 255.f, 128 / 255.f},
       true},
      {"grey", one_pixel(PNG_COLOR_TYPE_GRAY, 8, {77}), {77 / 255.f, 77 / 255.f, 77 / 255.f, 1}, false},
      {"grey and alpha",
       one_pixel(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 51}),
       {51 / 255.f, 51 / 255.f, 51 / 255.f, 51 / 255.f},
       true},
      {"palette",
       one_pixel(PNG_COLOR_TYPE_PALETTE, 8, {1}, {{0, 0, 0}, {10, 20, 30}}),
       {10 / 255.f, 20 / 255.f, 30 / 255.f, 1},
       false},
      {"palette with a transparent entry",
       one_pixel(PNG_COLOR_TYPE_PALETTE, 8, {0}, {{90, 90, 90}, {10, 20, 30}}, {0}),
       {0, 0, 0, 0},
       true},
      // 1000 / 65535 has no 8-bit equal: the decoder keeps all sixteen bits.
      {"16-bit",
       one_pixel(PNG_COLOR_TYPE_RGBA, 16, {0x03, 0xE8, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}),
       {1000 / 65535.f, 1, 0, 1},
       true},
      {"16-bit grey",
       one_pixel(PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x00}),
       {32768 / 65535.f, 32768 / 65535.f, 32768 / 65535.f, 1},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decode(png_bytes(c.spec));
    ASSERT_TRUE(image);
    const auto first = pixel(*image, 0, 0);
    // The tolerance is tight enough to catch a loss of depth: 1000 / 65535 is about 0.01526 and
    // the nearest 8-bit value, 4 / 255, about 0.01569.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(first[i], c.first[i], 1e-6) << i;
    EXPECT_EQ(image->has_alpha, c.has_alpha);
  }
}

ByteVector webp_bytes() {
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 0};  // opaque red, then transparent blue
  std::uint8_t* encoded = nullptr;
  // The stride of 8 is two pixels of four bytes. Lossless coding keeps the opaque red exact, and
  // any colour under alpha 0 premultiplies to zero, so the caller can ask for a tolerance of 0.
  const std::size_t size = WebPEncodeLosslessRGBA(rgba, 2, 1, 8, &encoded);
  // The encoder allocated the buffer, so its bytes are copied before WebPFree gives it back.
  ByteVector bytes(encoded, encoded + size);
  WebPFree(encoded);
  return bytes;
}

ByteVector tiff_bytes(const std::filesystem::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Unassociated alpha means the colours are stored unmultiplied, leaving that step to the
  // decoder: blue 255 under alpha 102 must come out as 102 / 255 = 0.4.
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPRIGHT);  // mirrored: blue shows first
  std::uint8_t row[] = {255, 0, 0, 255, 0, 0, 255, 102};
  TIFFWriteScanline(tiff, row, 0, 0);
  // Closing writes out the directory with the tags, so the file can be read back only after this.
  TIFFClose(tiff);
  return testing::file_bytes(path);
}

// Bytes of a one-pixel CMYK JPEG with the Adobe marker libjpeg writes, inks stored inverted.
ByteVector cmyk_jpeg(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager has to be in place before the compressor is created, since libjpeg reports
  // through it from the first call.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and a size of 0, libjpeg allocates the output itself and updates both
  // variables. The buffer outlives the compressor and is the caller's to free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults depend on the input colour space, so that is set first; the quality comes after
  // because this call resets it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row;
  // All 64 pixels carry the same inks, filling one 8 x 8 block evenly, so little but rounding is
  // lost at quality 100.
  for (int x = 0; x < 8; ++x) row.insert(row.end(), {c, m, y, k});
  // Writing a line advances next_scanline, which ends the loop after the same row has been sent
  // eight times.
  while (info.next_scanline < 8) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ByteVector bytes(out, out + size);
  std::free(out);
  return bytes;
}

TEST(StillDecoder, OtherFormats) {
  const testing::ScratchFolder folder("still-formats");
  struct Case {
    const char* name;
    ByteVector bytes;
    std::uint32_t width, height;
    std::vector<float> first;
    std::vector<float> last;
    bool has_alpha;
    float tolerance;
  };
  // Tolerances follow the coding: none for lossless WebP, less than one 8-bit step for the TIFF,
  // about five steps for the CMYK JPEG. The fixtures get 0.1 because video-range black, 16 / 255,
  // is already about 0.063.
  const std::vector<Case> cases = {
      {"webp", webp_bytes(), 2, 1, {1, 0, 0, 1}, {0, 0, 0, 0}, true, 0},
      {"tiff, mirrored, unassociated alpha",
       tiff_bytes(folder / "a.tiff"),
       2,
       1,
       {0, 0, 0.4f, 0.4f},
       {1, 0, 0, 1},
       true,
       0.003f},
      // Full cyan: no red, full green and blue.
      {"cmyk jpeg", cmyk_jpeg(0, 255, 255, 255), 8, 8, {0, 1, 1, 1}, {0, 1, 1, 1}, false, 0.02f},
      // ffmpeg's fixtures of a black 64 x 32 picture (video-range black is 16 of 255).
      {"gif", testing::file_bytes(kStillDecoderMedia + "still.gif"), 64, 32, {0, 0, 0, 1}, {0, 0, 0, 1}, false, 0.1f},
      {"jpeg", testing::file_bytes(kStillDecoderMedia + "still.jpg"), 64, 32, {0, 0, 0, 1}, {0, 0, 0, 1}, false, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decode(c.bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // Opposite corners are compared so that a missed mirroring shows: the TIFF's two pixels differ
    // and would change places.
    const auto first = pixel(*image, 0, 0), last = pixel(*image, c.width - 1, c.height - 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(first[i], c.first[i], c.tolerance) << i;
      EXPECT_NEAR(last[i], c.last[i], c.tolerance) << i;
    }
    EXPECT_EQ(image->has_alpha, c.has_alpha);
  }
}

TEST(StillDecoder, BadInputGivesNothing) {
  ByteVector png = png_bytes(numbered(std::nullopt));
  // A header claiming 100,000 x 100,000 pixels with nothing behind it.
  ByteVector bomb(png.begin(), png.begin() + 33);
  // A PNG's width starts at byte 16 and its height at byte 20, after the signature and the header
  // chunk's length and type; the chunk ends at byte 33. Both sides become 0x000186A0 = 100,000, or
  // 10^10 pixels against a default limit of 2^27.
  bomb[16] = 0, bomb[17] = 1, bomb[18] = 0x86, bomb[19] = 0xA0;
  bomb[20] = 0, bomb[21] = 1, bomb[22] = 0x86, bomb[23] = 0xA0;
  const std::vector<std::pair<const char*, ByteVector>> cases = {
      {"empty", {}},
      {"unknown bytes", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"png cut short", ByteVector(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))},
      {"png claiming a huge size", bomb},
      {"jpeg start only", {0xFF, 0xD8, 0xFF}},
      {"gif of no size", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}},
      {"webp header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}},
      {"tiff header only", {'I', 'I', '*', 0, 8, 0, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(decode(bytes)) << name;
  // A picture above the caller's limit is refused before it is decoded.
  EXPECT_FALSE(decode_still_bytes(png, 5));
  // The picture has 3 * 2 = 6 pixels, so a limit equal to the size still passes.
  EXPECT_TRUE(decode_still_bytes(png, 6));
  EXPECT_FALSE(decode_still(kStillDecoderMedia + "no such still.png"));
  // A folder in place of a file also gives an empty result.
  EXPECT_FALSE(decode_still(kStillDecoderMedia));
}

}  // namespace
}  // namespace corvelin::av::platform
