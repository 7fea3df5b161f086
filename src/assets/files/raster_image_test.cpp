/*
 * Checks the byte order of filled pictures, the format that saving chooses and the texts of its
 * errors. Files are written to scratch folders, read back as raw bytes to recognise the format by
 * its signature, and decoded once to check the alpha.
 */
#include "assets/files/raster_image.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "media/io/stills/still_decoder.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

using testing_support::ScratchFolder;

TEST(RasterImageTest, FilledTakesRedFromTheLowestByte) {
  const RasterImage red = RasterImage::filled(2, 1, 0x0000FF);
  EXPECT_EQ(red.pixels, (std::vector<std::uint8_t>{0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF}));
  EXPECT_FALSE(red.has_alpha);
  EXPECT_EQ(RasterImage::filled(1, 1, 0x302010).pixels, (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF}));
}

TEST(RasterImageTest, WritesJpegWhenOpaquePngOtherwiseReplacingTheFile) {
  const ScratchFolder folder("raster-image");
  // The path has no extension, so only the `opaque` argument can decide the format.
  const auto path = folder / "picture";
  // Text that must be gone after the first write.
  std::ofstream(path) << "stale";
  RasterImage image = RasterImage::filled(4, 2, 0x00FF00);
  ASSERT_TRUE(ImageFiles::write(image, path, true, 0.85));
  auto bytes = read_whole_file(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 3), "\xFF\xD8\xFF");

  // Half-transparent green, premultiplied: read back it keeps its alpha.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    // Full green at alpha 128 is 128 once premultiplied, so both bytes get the same value.
    image.pixels[i + 1] = 128;
    image.pixels[i + 3] = 128;
  }
  image.has_alpha = true;
  ASSERT_TRUE(ImageFiles::write(image, path, false, 0.85));
  bytes = read_whole_file(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 4), "\x89PNG");
  const auto decoded = av::platform::decode_still(path);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->has_alpha);
  // The decoder gives alpha as a fraction of 1: 128 / 255 is about 0.502.
  EXPECT_NEAR(decoded->pixels[3], 128.0f / 255, 0.01);
}

TEST(RasterImageTest, WriteFailuresNameTheFile) {
  const ScratchFolder folder("raster-image-fail");
  RasterImage broken = RasterImage::filled(2, 2, 0);
  // Leaves 15 bytes where 2 by 2 pixels need 16, so the size check refuses the picture.
  broken.pixels.pop_back();
  const auto bad = ImageFiles::write(broken, folder / "a.png", false, 0.85);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "Normalising failed: can't write a.png");
  // The folder "no" doesn't exist, so this picture is well formed and fails only when the JPEG is
  // written.
  const auto nowhere = ImageFiles::write(RasterImage::filled(2, 2, 0), folder / "no" / "b.jpg", true, 0.85);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().to_string(), "Normalising failed: can't write b.jpg");
}

}  // namespace
}  // namespace corvelin
