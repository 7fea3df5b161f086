#include "record/camera/camera_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/analysis/thumbnails.h"
#include "record/camera/testing/nv12_buffer.h"
#include "record/camera/v4l2_device.h"

namespace corvelin::record::camera {
namespace {

TEST(CameraFrame, RawLayoutsBecomeNv12) {
  // 4 x 3 pictures; the odd height leaves the last chroma row to the last picture row alone.
  const std::uint32_t w = 4, h = 3;
  {
    // NV12 with 2 bytes of padding a row.
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < 3; ++row) bytes.insert(bytes.end(), {std::uint8_t(10 + row), 11, 12, 13, 0, 0});
    for (int row = 0; row < 2; ++row) bytes.insert(bytes.end(), {std::uint8_t(100 + row), 200, 101, 201, 0, 0});
    Nv12Buffer out(w, h);
    ASSERT_TRUE(to_nv12({kNv12, w, h, 6, bytes}, out.target()));
    EXPECT_EQ(out.y(0, 2), 12);
    EXPECT_EQ(out.y(3, 0), 13);
    EXPECT_EQ(out.cb(0, 1), 101);
    EXPECT_EQ(out.cr(1, 0), 201);
  }
  {
    // YU12: the luma plane, then U and V at half the stride.
    std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 51, 52, 53, 70, 71, 72, 73};
    Nv12Buffer out(w, h);
    ASSERT_TRUE(to_nv12({kYu12, w, h, 4, bytes}, out.target()));
    EXPECT_EQ(out.y(1, 1), 6);
    EXPECT_EQ(out.cb(1, 0), 51);
    EXPECT_EQ(out.cr(0, 1), 72);
    EXPECT_EQ(out.cr(1, 1), 73);
  }
  {
    // YUYV: Y0 U Y1 V; chroma rows are the mean of the two picture rows they cover.
    std::vector<std::uint8_t> bytes = {
        16, 100, 17, 200, 18, 102, 19, 202,  //
        20, 110, 21, 210, 22, 112, 23, 212,  //
        24, 50,  25, 60,  26, 52,  27, 62,   //
    };
    Nv12Buffer out(w, h);
    ASSERT_TRUE(to_nv12({kYuyv, w, h, 0, bytes}, out.target()));
    EXPECT_EQ(out.y(1, 0), 17);
    EXPECT_EQ(out.y(3, 2), 27);
    EXPECT_EQ(out.cb(0, 0), 105);
    EXPECT_EQ(out.cr(1, 0), 207);
    EXPECT_EQ(out.cb(1, 1), 52);
    EXPECT_EQ(out.cr(0, 1), 60);
  }
}

TEST(CameraFrame, RefusesWhatCantBeAWholePicture) {
  const std::vector<std::uint8_t> nv12(6 * 4 * 3 / 2, 16);  // a 6 x 4 NV12 picture
  struct Case {
    const char* name;
    CapturedPicture picture;
  };
  const Case cases[] = {
      {"one byte short", {kNv12, 6, 4, 6, std::span(nv12).first(nv12.size() - 1)}},
      {"rows shorter than the width", {kNv12, 6, 4, 5, nv12}},
      {"a zero size", {kNv12, 0, 4, 6, nv12}},
      {"a size beyond any camera", {kNv12, 20000, 4, 0, nv12}},
      {"YU12 without its chroma", {kYu12, 6, 4, 6, std::span(nv12).first(24)}},
      {"YUYV short", {kYuyv, 6, 4, 0, nv12}},
      {"a format that isn't converted", {fourcc_of('H', '2', '6', '4'), 6, 4, 0, nv12}},
      {"bytes that aren't a JPEG", {kMjpeg, 6, 4, 0, nv12}},
      {"no bytes", {kMjpeg, 6, 4, 0, {}}},
  };
  for (const Case& c : cases) {
    Nv12Buffer out(6, 4);
    EXPECT_FALSE(to_nv12(c.picture, out.target())) << c.name;
  }
  Nv12Buffer other(8, 4);
  EXPECT_FALSE(to_nv12({kNv12, 6, 4, 6, nv12}, other.target())) << "a target of another size";
}

// A 32 x 16 JPEG: white on the left, red on the right, the edge on a block boundary so each side stays flat.
std::vector<std::uint8_t> two_colour_jpeg() {
  av::platform::thumbnails::Bitmap bitmap;
  bitmap.width = 32;
  bitmap.height = 16;
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      bitmap.pixels.insert(bitmap.pixels.end(), x < 16 ? std::initializer_list<std::uint8_t>{255, 255, 255, 255}
                                                       : std::initializer_list<std::uint8_t>{255, 0, 0, 255});
  const auto path =
      std::filesystem::path(::testing::TempDir()) / ("camera_frame_" + std::to_string(::getpid()) + ".jpg");
  EXPECT_TRUE(av::platform::thumbnails::write_jpeg(bitmap, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

TEST(CameraFrame, MotionJpegIsDecodedIntoVideoRange) {
  const auto jpeg = two_colour_jpeg();
  ASSERT_GT(jpeg.size(), 100u);
  Nv12Buffer out(32, 16);
  ASSERT_TRUE(to_nv12({kMjpeg, 32, 16, 0, jpeg}, out.target()));
  // Full-range white is video-range 235 with neutral chroma; red is Y 81, Cb 90, Cr 240.
  EXPECT_NEAR(out.y(4, 4), 235, 3);
  EXPECT_NEAR(out.cb(2, 2), 128, 3);
  EXPECT_NEAR(out.y(28, 12), 81, 3);
  EXPECT_NEAR(out.cb(14, 6), 90, 4);
  EXPECT_NEAR(out.cr(14, 6), 240, 4);

  Nv12Buffer again(32, 16);
  EXPECT_FALSE(to_nv12({kMjpeg, 32, 16, 0, std::span(jpeg).first(jpeg.size() / 2)}, again.target())) << "cut short";
  // A stray restart marker in the coded data, as a glitch on the wire leaves one.
  std::vector<std::uint8_t> damaged = jpeg;
  std::size_t scan = 0;
  while (scan + 3 < damaged.size() && !(damaged[scan] == 0xFF && damaged[scan + 1] == 0xDA)) ++scan;
  ASSERT_LT(scan + 3, damaged.size());
  const std::size_t coded = scan + 2 + (std::size_t{damaged[scan + 2]} << 8 | damaged[scan + 3]);
  damaged[coded + 4] = 0xFF;
  damaged[coded + 5] = 0xD5;
  EXPECT_FALSE(to_nv12({kMjpeg, 32, 16, 0, damaged}, again.target())) << "damaged";
  Nv12Buffer larger(64, 16);
  EXPECT_FALSE(to_nv12({kMjpeg, 64, 16, 0, jpeg}, larger.target())) << "another size than declared";
}

}  // namespace
}  // namespace corvelin::record::camera
