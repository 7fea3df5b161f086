#include "app/seeing/scopes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "app/seeing/hint.h"

namespace corvelin::app::seeing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pixels_of(std::size_t count, std::array<std::uint8_t, 4> pixel) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
  return bytes;
}

// The plotted cell as blue, green, red.
std::array<std::uint8_t, 3> cell(const ScopeImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

std::set<std::uint32_t> lit_columns(const ScopeImage& image, std::uint32_t row) {
  std::set<std::uint32_t> lit;
  for (std::uint32_t x = 0; x < image.width; ++x)
    if (cell(image, x, row) != std::array<std::uint8_t, 3>{0, 0, 0}) lit.insert(x);
  return lit;
}

TEST(Scopes, AnEmptyPictureShowsOnlyTheGraticule) {
  const Scopes s = scopes::scopes({}, 480);
  for (const ScopeImage* image : {&s.waveform, &s.parade}) {
    ASSERT_EQ(image->width, 480u);
    ASSERT_EQ(image->height, 200u);
    ASSERT_EQ(image->pixels.size(), 480u * 200 * 4);
    for (std::uint32_t row = 0; row < 200; ++row) {
      const bool level = row == 50 || row == 100 || row == 150;
      EXPECT_EQ(lit_columns(*image, row).size(), level ? 480u : 0u) << row;
    }
    EXPECT_EQ(cell(*image, 7, 50), (std::array<std::uint8_t, 3>{20, 20, 20}));
    EXPECT_EQ(image->pixels[3], 255);
  }
  EXPECT_EQ(s.vectorscope.width, 200u);
  // The ring at radius 84 and the skin-tone line up and to the left of the centre.
  EXPECT_NE(cell(s.vectorscope, 184, 99), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // Two points of the line fall in this cell, so it is blended twice.
  EXPECT_EQ(cell(s.vectorscope, 90, 85), (std::array<std::uint8_t, 3>{89, 128, 185}));
  EXPECT_EQ(cell(s.vectorscope, 120, 120), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(s.luma, 0);
  EXPECT_EQ(s.red + s.green + s.blue, 0);
  EXPECT_EQ(s.fingerprint, 0xcbf29ce484222325ULL);
}

TEST(Scopes, WhiteTopsAndBlackBottomsEveryTraceInItsColumns) {
  struct Case {
    std::uint32_t width;
    std::set<std::uint32_t> waveform;
    std::set<std::uint32_t> parade;
  };
  // Three pixels; widths 0 and 1 put every pixel in column 0.
  const Case cases[] = {
      {0, {0}, {0, 160, 320}},
      {1, {0}, {0, 160, 320}},
      {3, {0, 160, 320}, {0, 52, 105, 160, 212, 265, 320, 372, 425}},
  };
  for (const Case& c : cases)
    for (const auto& [pixel, row] : {std::pair{std::array<std::uint8_t, 4>{255, 255, 255, 255}, 0u},
                                     std::pair{std::array<std::uint8_t, 4>{0, 0, 0, 255}, 199u}}) {
      SCOPED_TRACE(testing::Message() << "width " << c.width << " row " << row);
      const Scopes s = scopes::scopes(pixels_of(3, pixel), c.width);
      EXPECT_EQ(lit_columns(s.waveform, row), c.waveform);
      EXPECT_EQ(lit_columns(s.parade, row), c.parade);
      // The centre lies under the skin-tone line's first point and the 50 % level line.
      EXPECT_EQ(cell(s.vectorscope, 100, 100), (std::array<std::uint8_t, 3>{182, 207, 243}));
    }
}

TEST(Scopes, ColoursLandOnTheirVectorscopeCells) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> pixel;
    std::uint32_t x;
    std::uint32_t y;
  };
  const Case cases[] = {
      {"red", {255, 0, 0, 255}, 63, 0},       {"green", {0, 255, 0, 255}, 0, 199},
      {"blue", {0, 0, 255, 255}, 199, 114},   {"yellow", {255, 255, 0, 255}, 0, 85},
      {"cyan", {0, 255, 255, 255}, 136, 199}, {"magenta", {255, 0, 255, 255}, 199, 0},
      {"white", {255, 255, 255, 255}, 100, 100}, {"black", {0, 0, 0, 255}, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vector_place(200, 200, c.pixel[0] / 255.0, c.pixel[1] / 255.0, c.pixel[2] / 255.0),
              std::pair(c.x, c.y));
    const ScopeImage image = scopes::vectorscope(pixels_of(1, c.pixel), 200, 200);
    // One pixel saturates its cell; the centre is then drawn over by the graticule.
    const std::array<std::uint8_t, 3> lit = c.x == 100 ? std::array<std::uint8_t, 3>{182, 207, 243}
                                                       : std::array<std::uint8_t, 3>{255, 255, 255};
    EXPECT_EQ(cell(image, c.x, c.y), lit);
  }
  for (int v = 1; v < 255; ++v) {
    const auto [x, y] = vector_place(200, 200, v / 255.0, v / 255.0, v / 255.0);
    EXPECT_TRUE((x == 100 || x == 99) && (y == 100 || y == 99)) << v;
  }
}

TEST(Scopes, TheGainKeepsASampleOf480By270AtItsBrightness) {
  // k white pixels in the first column of a 480 × 270 black sample all land on waveform cell (0, 0).
  struct Case {
    std::size_t whites;
    std::uint8_t red;
    std::uint8_t green;
  };
  const Case cases[] = {{1, 10, 13}, {19, 207, 253}, {20, 218, 255}, {23, 251, 255}, {24, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whites);
    Bytes picture = pixels_of(480 * 270, {0, 0, 0, 255});
    for (std::size_t row = 0; row < c.whites; ++row) std::fill_n(picture.begin() + row * 480 * 4, 3, 255);
    const ScopeImage image = scopes::waveform(picture, 480, 480, 200);
    EXPECT_EQ(cell(image, 0, 0), (std::array<std::uint8_t, 3>{c.red, c.green, c.red}));
  }
}

TEST(Scopes, MeansLumaAndATailThatOnlyTheFingerprintSees) {
  const Bytes picture = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
  Bytes tailed = picture;
  tailed.insert(tailed.end(), {9, 9, 9});
  const Scopes s = scopes::scopes(picture, 2);
  const Scopes t = scopes::scopes(tailed, 2);
  EXPECT_DOUBLE_EQ(s.red, 0.5);
  EXPECT_DOUBLE_EQ(s.green, 0);
  EXPECT_DOUBLE_EQ(s.blue, 0.5);
  EXPECT_DOUBLE_EQ(s.luma, 0.2126 * 0.5 + 0.0722 * 0.5);
  EXPECT_EQ(t.waveform.pixels, s.waveform.pixels);
  EXPECT_EQ(t.parade.pixels, s.parade.pixels);
  EXPECT_EQ(t.vectorscope.pixels, s.vectorscope.pixels);
  EXPECT_EQ(t.red, s.red);
  EXPECT_NE(t.fingerprint, s.fingerprint);
  EXPECT_NE(s.fingerprint, scopes::scopes(Bytes{255, 0, 0, 254, 0, 0, 255, 255}, 2).fingerprint);  // alpha counts
}

TEST(Hint, FirstMatchWins) {
  const std::optional<std::string> none;
  const std::optional<std::string> a = "Take 1";
  const std::optional<std::string> b = "Take 2";
  struct Case {
    bool program_view;
    std::optional<std::string> playhead;
    std::optional<std::string> panel;
    bool has_camera;
    const char* hint;
  };
  const Case cases[] = {
      {true, a, b, false, "No camera take in this project"},
      {true, a, b, true, "The graded camera in the composed frame"},
      {false, none, b, true, "No camera at the playhead"},
      {false, a, none, true, "Drag the line: before | after"},
      {false, a, a, true, "Drag the line: before | after"},
      {false, a, b, true, "Take 1 is at the playhead; the panel is on Take 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(hint(c.program_view, c.playhead, c.panel, c.has_camera), c.hint);
}

}  // namespace
}  // namespace corvelin::app::seeing
