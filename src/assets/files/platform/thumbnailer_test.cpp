/*
 * Runs the still and movie thumbnail functions on real media files and checks what they leave in a
 * scratch folder. Each test writes a thumbnail, decodes it again with the still decoder and
 * compares sizes, so the pixels themselves aren't compared. Calls within a test share one folder,
 * and the later checks rely on files the earlier calls wrote.
 */
#include "assets/files/platform/thumbnailer.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "media/io/stills/still_decoder.h"
#include "media/io/testing/box_builder.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::thumbnailer::platform {
namespace {

namespace fs = std::filesystem;
using av::quicktime::testing::ByteVector;
using av::quicktime::testing::file_bytes;
using av::quicktime::testing::TempFile;
using testing_support::ScratchFolder;

const std::string kMedia = checkout::testdata().string() + "/media/";

TEST(PlatformThumbnailerTest, StillsKeepTheirTransparencyAndReplaceTheOtherFormat) {
  const ScratchFolder folder("platform-thumbnails");
  const auto png = image(kMedia + "still_alpha.png", folder.path());
  ASSERT_TRUE(png) << png.error().to_string();
  EXPECT_EQ(*png, "thumbnail.png");
  const auto jpeg = image(kMedia + "still.jpg", folder.path());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(*jpeg, "thumbnail.jpg");
  // The JPEG call has to remove the PNG left by the first call.
  EXPECT_FALSE(fs::exists(folder / "thumbnail.png"));
  const auto decoded = av::platform::decode_still(folder / "thumbnail.jpg");
  const auto source = av::platform::decode_still(kMedia + "still.jpg");
  ASSERT_TRUE(decoded && source);
  EXPECT_LE(std::max(decoded->width, decoded->height), kLongestSide);
  // Compares orientation rather than exact sides, because the thumbnail may be scaled down.
  EXPECT_EQ(decoded->width >= decoded->height, source->width >= source->height);

  // The source is missing here, and the message gives its file name without the folder.
  const auto missing = image(folder / "missing.png", folder.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Normalising failed: can't read missing.png for a thumbnail");
}

TEST(PlatformThumbnailerTest, MovieFramesAreUpright) {
  const ScratchFolder folder("platform-movie-thumbnails");
  const auto plain = video(kMedia + "frame_index_h264.mp4", folder.path(), 0.4);
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_EQ(*plain, "thumbnail.jpg");
  const auto landscape = av::platform::decode_still(folder / "thumbnail.jpg");
  ASSERT_TRUE(landscape);

  ByteVector rotated = file_bytes(kMedia + "frame_index_h264.mp4");
  const auto tkhd = std::search(rotated.begin(), rotated.end(), std::begin("tkhd"), std::end("tkhd") - 1);
  // Skips the four letters of the box type, then the 40 bytes of a version 0 track header that
  // precede its matrix.
  const std::size_t matrix = static_cast<std::size_t>(tkhd - rotated.begin()) + 4 + 40;
  // Big-endian 16.16 numbers: 0x10000 is 1 and 0xFFFF0000 is -1, so entries 0, 1, 3 and 4 become a
  // quarter turn.
  for (const auto& [i, v] : {std::pair{0, 0u}, {1, 0x10000u}, {3, 0xFFFF0000u}, {4, 0u}})
    for (int k = 0; k < 4; ++k) rotated[matrix + 4 * i + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  TempFile turned(rotated);
  // Overwrites the first thumbnail, which is why the landscape one was decoded beforehand.
  ASSERT_TRUE(video(turned.path(), folder.path(), 0.4));
  const auto portrait = av::platform::decode_still(folder / "thumbnail.jpg");
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->width, landscape->height);
  EXPECT_EQ(portrait->height, landscape->width);

  // A sound file has no frame to show, so the call must fail and add nothing to the folder.
  EXPECT_FALSE(video(kMedia + "sound_aac.m4a", folder.path(), 0.4));
  // Only the thumbnail is left in the folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace corvelin::thumbnailer::platform
