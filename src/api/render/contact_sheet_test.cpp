/*
 * Builds small one-colour PNG stills, has compose lay them out on a sheet, decodes that sheet and
 * compares chosen pixels with expected 8-bit colours. A colour put into a still must go through
 * shown before it is compared, because the sheet holds it converted from video to sRGB; background
 * and black are compared directly. The tests that compose sheets use a fixture that selects the
 * test fonts first, since labels are drawn as text. The last test skips PNGs and calls fill on a
 * bare canvas.
 */
#include "api/render/contact_sheet.h"

#include <gtest/gtest.h>

#include <array>

#include "api/render/srgb_table.h"
#include "media/io/png/png_writer.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/canvas.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::contact_sheet {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Rounds to the nearest byte, so 0.12 becomes 31 (30.6 + 0.5, cut) and 0.13 becomes 33. The clamp
// comes first because a value outside 0 to 1 would not fit the cast.
std::uint8_t sheet_byte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// A still of one straight colour.
std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, Pixel colour) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // The writer takes colour already multiplied by alpha: white at alpha 51 is stored as 51, 51,
    // 51, 51.
    for (int c = 0; c < 3; ++c) pixels.push_back(std::uint8_t(colour[c] * colour[3] / 255.0 + 0.5));
    pixels.push_back(colour[3]);
  }
  return png::premultiplied_png(width, height, pixels).value();
}

// The sheet decoded back to 8-bit straight RGBA (every sheet pixel is opaque).
struct Sheet {
  std::uint32_t width = 0, height = 0;
  std::vector<float> pixels;
  Pixel at(std::uint32_t x, std::uint32_t y) const {
    // Four floats a pixel, rows stored from the top down. Nothing checks the bounds, so x and y
    // must lie inside the sheet.
    const float* p = pixels.data() + (std::size_t(y) * width + x) * 4;
    return {sheet_byte(p[0]), sheet_byte(p[1]), sheet_byte(p[2]), sheet_byte(p[3])};
  }
};

Sheet decoded(const std::vector<std::uint8_t>& png) {
  auto still = av::platform::decode_still_bytes(png);
  EXPECT_TRUE(still.has_value());
  // EXPECT only records the failure, so an empty 0 x 0 sheet goes back and the size assertions of
  // the callers that have them stop the test.
  if (!still) return {};
  return {still->width, still->height, std::move(still->pixels)};
}

const Pixel kBackground{31, 31, 33, 255};  // 0.12, 0.12, 0.13
const Pixel kBlack{0, 0, 0, 255};

// A still's colour as the sheet shows it: from video to sRGB.
Pixel shown(Pixel colour) {
  // The table is indexed by the 8-bit channel value and gives a float from which the sheet's byte
  // is rounded.
  const auto& table = video_709_to_srgb::table();
  return {sheet_byte(table[colour[0]]), sheet_byte(table[colour[1]]), sheet_byte(table[colour[2]]), 255};
}

class ContactSheet : public testing::Test {
 protected:
  void SetUp() override { text::test_fonts::use_test_font_config(); }
};

TEST_F(ContactSheet, OneFrameFillsItsCellAndGetsALabelUnderIt) {
  const Pixel colour{200, 100, 50, 255};
  const auto png = compose({{Time::from_seconds(1.5), solid_png(320, 180, colour)}}, SheetLayout{1, 1, 320, 180});
  ASSERT_TRUE(png.has_value()) << png.error().message;
  const Sheet sheet = decoded(*png);
  ASSERT_EQ(sheet.width, 336u);   // 320 + 8 + 8
  ASSERT_EQ(sheet.height, 224u);  // 180 + 36 + 8
  // The cell: x 8 to 327, and from 36 above the bottom up to 8 below the top.
  for (const auto& [x, y] : {std::pair{8u, 8u}, {327u, 8u}, {8u, 187u}, {327u, 187u}, {160u, 100u}})
    EXPECT_EQ(sheet.at(x, y), shown(colour)) << x << "," << y;
  // The first three points lie one pixel outside the cell's left, right and top edges. The last is
  // in the label strip, to the right of the text.
  for (const auto& [x, y] : {std::pair{7u, 8u}, {328u, 8u}, {8u, 7u}, {0u, 0u}, {335u, 223u}, {300u, 200u}})
    EXPECT_EQ(sheet.at(x, y), kBackground) << x << "," << y;
  // The label's capitals lie about 14 pixels under the cell, starting 2 pixels in.
  int bright = 0;
  // The strip is the 28 rows between the cell's last row, 187, and the 8-pixel bottom margin. The
  // background's red is 31, so only text can pass 200.
  for (std::uint32_t y = 188; y < 216; ++y)
    for (std::uint32_t x = 8; x < 120; ++x) bright += sheet.at(x, y)[0] > 200;
  EXPECT_GT(bright, 20);
  // Column 8 is the cell's first; a label drawn without its inset would light some of it.
  for (std::uint32_t y = 188; y < 216; ++y) EXPECT_EQ(sheet.at(8, y), kBackground) << y;
}

TEST_F(ContactSheet, LaysOutFramesRowByRowAndBlackensOnlyTheirCells) {
  struct Case {
    std::string name;
    std::size_t frames;
    SheetLayout layout;
    std::uint32_t width, height;
  };
  // Each place takes 48 x 66 (40 + 8 across, 30 + 36 down), plus one margin of 8 each way: 2 * 48
  // + 8 = 104 and 3 * 66 + 8 = 206; 3 * 48 + 8 = 152 and 66 + 8 = 74.
  const Case cases[] = {
      {"five in two columns", 5, {2, 3, 40, 30}, 104, 206},
      {"none", 0, {3, 1, 40, 30}, 152, 74},
  };
  // All different, so two frames in swapped places would show. A case can have at most five
  // frames, one for each colour.
  const Pixel colours[] = {
      {250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255}, {250, 250, 0, 255}, {0, 250, 250, 255}};
  for (const Case& c : cases) {
    std::vector<seams::SheetFrame> frames;
    for (std::size_t k = 0; k < c.frames; ++k)
      frames.push_back({Time::from_seconds(double(k)), solid_png(40, 30, colours[k])});
    const auto png = compose(frames, c.layout);
    ASSERT_TRUE(png.has_value()) << c.name;
    const Sheet sheet = decoded(*png);
    ASSERT_EQ(sheet.width, c.width) << c.name;
    ASSERT_EQ(sheet.height, c.height) << c.name;
    // The centre of every place in the grid: a frame's colour, or the background where no frame is.
    for (int row = 0; row < c.layout.rows; ++row) {
      for (int column = 0; column < c.layout.columns; ++column) {
        // Places count along a row first. Frame 3 in two columns is row 1, column 1, with its
        // centre at x 8 + 48 + 20 = 76 and y 8 + 66 + 15 = 89.
        const std::size_t k = std::size_t(row * c.layout.columns + column);
        const auto x = std::uint32_t(8 + column * 48 + 20), y = std::uint32_t(8 + row * 66 + 15);
        EXPECT_EQ(sheet.at(x, y), k < c.frames ? shown(colours[k]) : kBackground) << c.name << " place " << k;
      }
    }
  }
}

TEST_F(ContactSheet, FitsAWidePictureInASquareCellCentredOnBlack) {
  const Pixel colour{255, 255, 255, 255};
  const auto png = compose({{Time{}, solid_png(192, 108, colour)}}, SheetLayout{1, 1, 32, 32});
  ASSERT_TRUE(png.has_value());
  const Sheet sheet = decoded(*png);
  // Drawn 32 x 18: 7 rows of black above and below inside the cell's rows 8 to 39.
  for (std::uint32_t y = 8; y < 40; ++y) {
    // The width sets the scale, 32 / 192, so 108 rows become 18. The picture starts at 8 + 7 = 15
    // and ends before 33.
    const bool picture = y >= 15 && y < 33;
    EXPECT_EQ(sheet.at(20, y), picture ? shown(colour) : kBlack) << y;
  }
}

TEST_F(ContactSheet, BlendsATranslucentStillOverItsBlackCell) {
  // A fifth of white over black: a fifth of the way up, the sheet itself still opaque.
  const auto png = compose({{Time{}, solid_png(16, 16, {255, 255, 255, 51})}}, SheetLayout{1, 1, 16, 16});
  ASSERT_TRUE(png.has_value());
  // The blend works on the encoded values, 0.2 * 255 = 51. Mixing in linear light would give a
  // much brighter grey.
  EXPECT_EQ(decoded(*png).at(12, 12), (Pixel{51, 51, 51, 255}));
}

TEST_F(ContactSheet, RefusesBrokenStillsAndSizesItCannotMake) {
  // The first still is good, so this shows that one bad still fails the whole sheet and that the
  // message gives the time of the bad one.
  const auto broken = compose({{Time::from_seconds(1), solid_png(8, 8, {1, 2, 3, 255})},
                               {Time::from_seconds(1.5), {'n', 'o', 't', ' ', 'p', 'n', 'g'}}},
                              SheetLayout{2, 1, 8, 8});
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().code, "internalError");
  EXPECT_EQ(broken.error().message, "The frame at 00:01.500 didn't render as a picture.");

  // The margins are added before the size is judged: -20 + 16 = -4 wide and 180 + 44 = 224 high.
  // Below, 100000 * 108 + 8 and 100000 * 136 + 8 give the two numbers.
  EXPECT_EQ(compose({}, SheetLayout{1, 1, -20, 180}).error().message, "Couldn't make a -4x224 contact sheet.");
  EXPECT_EQ(compose({}, SheetLayout{100000, 100000, 100, 100}).error().message,
            "Couldn't make a 10800008x13600008 contact sheet.");
}

TEST(ContactSheetFill, ClipsToTheCanvasFromTheBottomUp) {
  text::Canvas canvas = text::Canvas::create(4, 3);
  // The rectangle is x, y, width, height with y counted upwards. It covers columns -2 to 1, of
  // which 0 and 1 are on the canvas.
  fill(canvas, PixelRect{-2, 0, 4, 1}, RGBA{1, 0, 0, 1});   // bottom row, first two columns
  fill(canvas, PixelRect{3, 2, 5, 5}, RGBA{0, 1, 0, 1});    // top-right corner only
  fill(canvas, PixelRect{0, 3, 4, 2}, RGBA{0, 0, 1, 1});    // above the canvas: nothing
  fill(canvas, PixelRect{-9, -9, 4, 4}, RGBA{0, 0, 1, 1});  // below and left: nothing
  // The image's rows run from the top down, so the map's first line is canvas row 2 and its last
  // is row 0.
  const text::Bitmap bitmap = canvas.make_image();
  std::string map;
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint8_t* p = bitmap.data.data() + (y * 4 + x) * 4;
      map += p[0] ? 'r' : p[1] ? 'g' : p[2] ? 'b' : '.';
    }
    map += '\n';
  }
  EXPECT_EQ(map, "...g\n....\nrr..\n");
}

}  // namespace
}  // namespace corvelin::contact_sheet
