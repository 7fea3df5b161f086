#include "record/screen/stream_pixels.h"

#include <gtest/gtest.h>

#include <array>

namespace corvelin::record::screen {
namespace {

TEST(StreamPixels, EveryLayoutComesOutAsBgra) {
  // One pixel: red 0x11, green 0x22, blue 0x33, and 0x44 in the fourth byte (alpha or padding).
  struct Case {
    StreamPixels layout;
    std::array<std::uint8_t, 4> in;
    std::array<std::uint8_t, 4> out;
  };
  const Case cases[] = {
      {StreamPixels::bgrx, {0x33, 0x22, 0x11, 0x44}, {0x33, 0x22, 0x11, 0x44}},
      {StreamPixels::bgra, {0x33, 0x22, 0x11, 0x44}, {0x33, 0x22, 0x11, 0x44}},
      {StreamPixels::rgbx, {0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11, 0xff}},
      {StreamPixels::rgba, {0x11, 0x22, 0x33, 0x44}, {0x33, 0x22, 0x11, 0x44}},
      {StreamPixels::xrgb, {0x44, 0x11, 0x22, 0x33}, {0x33, 0x22, 0x11, 0xff}},
      {StreamPixels::xbgr, {0x44, 0x33, 0x22, 0x11}, {0x33, 0x22, 0x11, 0xff}},
  };
  for (const Case& c : cases) {
    // Two rows of two pixels, each row followed by 8 bytes of padding the copy must skip.
    std::vector<std::uint8_t> source(2 * 16, 0xee);
    for (int row = 0; row < 2; ++row)
      for (int x = 0; x < 2; ++x) std::copy(c.in.begin(), c.in.end(), source.begin() + row * 16 + x * 4);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(copy_as_bgra(c.layout, source.data(), 16, 2, 2, out)) << static_cast<int>(c.layout);
    ASSERT_EQ(out.size(), 16u);
    for (int pixel = 0; pixel < 4; ++pixel)
      for (int byte = 0; byte < 4; ++byte)
        EXPECT_EQ(out[pixel * 4 + byte], c.out[byte]) << static_cast<int>(c.layout) << " byte " << byte;
  }
}

TEST(StreamPixels, RefusesRowsShorterThanThePicture) {
  std::vector<std::uint8_t> source(64, 0);
  std::vector<std::uint8_t> out{1, 2, 3};
  EXPECT_FALSE(copy_as_bgra(StreamPixels::rgbx, source.data(), 7, 2, 2, out));
  EXPECT_FALSE(copy_as_bgra(StreamPixels::bgrx, nullptr, 8, 2, 2, out));
  EXPECT_EQ(out.size(), 3u);
}

}  // namespace
}  // namespace corvelin::record::screen
