/*
 * Drives the scope renderers with small synthetic pictures and checks the plotted cells, mean
 * levels and fingerprint, then checks the hint text against a table. Early tests use solid or
 * near-solid pictures whose lit cells can be worked out by hand. Later ones feed seeded
 * pseudo-random noise and ramps through the same calls and compare hashes of whole images with
 * pinned constants. Those constants depend on the generators byte for byte, so a changed seed,
 * multiplier or push order in a generator invalidates them even if the renderers are untouched.
 */
#include "app/seeing/scopes.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <set>
#include <vector>

#include "app/seeing/hint.h"
#include "core/hash/fnv1a.h"

namespace corvelin::app::seeing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns count * 4 bytes with no row width attached. The caller's width decides the layout, so
// the same three pixels can serve as a picture of width 0, 1 or 3.
Bytes pixels_of(std::size_t count, std::array<std::uint8_t, 4> pixel) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
  return bytes;
}

// The plotted cell as blue, green, red.
std::array<std::uint8_t, 3> cell(const ScopeImage& image, std::uint32_t x, std::uint32_t y) {
  // Widening y first keeps the product out of 32-bit arithmetic. Cell (7, 50) of a 480-wide image
  // starts at byte (50 * 480 + 7) * 4 = 96028. Nothing checks the bounds, so x and y must lie
  // inside the image.
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// Bytes from a fixed linear congruential sequence, `tail` of them after the whole pixels.
Bytes noise(std::size_t pixels, std::size_t tail, std::uint32_t seed) {
  Bytes bytes(pixels * 4 + tail);
  for (std::uint8_t& b : bytes) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same bytes on every
    // platform.
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a sequence repeat after short periods.
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Smooth ramps with a little noise: colours crowd into few cells, so sums pile past 1 and overlap.
Bytes ramps(std::uint32_t width, std::uint32_t height) {
  Bytes bytes;
  std::uint32_t seed = 7;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give a jitter of 0 to 7.
      const std::uint32_t jitter = seed >> 29;
      bytes.push_back(static_cast<std::uint8_t>(x * 255 / width));
      // The mask matters near the bottom: in a 270-row picture the last row gives 254, and a
      // jitter of 7 makes 261, which wraps to 5. Red has no jitter and stays below 255.
      bytes.push_back(static_cast<std::uint8_t>((y * 255 / height + jitter) & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((x + y + jitter) & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
  return bytes;
}

// Hashes the images in list order, each one's size before its pixels, so equal bytes in a
// different shape give a different value. Reordering the list changes the result too.
std::uint64_t image_hash(std::initializer_list<const ScopeImage*> images) {
  Fnv1a64 hash;
  for (const ScopeImage* image : images) {
    hash.add_le64(image->width);
    hash.add_le64(image->height);
    for (const std::uint8_t b : image->pixels) hash.add_byte(b);
  }
  return hash.value();
}

// Alpha is left out of the comparison through cell(); as it is 255 even in blank cells, including
// it would make the whole row count as lit.
std::set<std::uint32_t> lit_columns(const ScopeImage& image, std::uint32_t row) {
  std::set<std::uint32_t> lit;
  for (std::uint32_t x = 0; x < image.width; ++x)
    if (cell(image, x, row) != std::array<std::uint8_t, 3>{0, 0, 0}) lit.insert(x);
  return lit;
}

// With no pixels the traces add nothing, so whatever is lit comes from the graticule, and the
// means must come out as 0 rather than the NaN of a division by zero.
TEST(Scopes, AnEmptyPictureShowsOnlyTheGraticule) {
  const Scopes s = scopes::scopes({}, 480);
  for (const ScopeImage* image : {&s.waveform, &s.parade}) {
    // These are assertions, not expectations, because the cell reads below would run out of bounds
    // on a smaller image.
    ASSERT_EQ(image->width, 480u);
    ASSERT_EQ(image->height, 200u);
    ASSERT_EQ(image->pixels.size(), 480u * 200 * 4);
    for (std::uint32_t row = 0; row < 200; ++row) {
      // Row 0 is the top, so the 75 % line sits at a quarter of 200, row 50, and the 25 % line at
      // row 150.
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
  // This is the FNV-1a 64 offset basis, the hash of no bytes at all.
  EXPECT_EQ(s.fingerprint, 0xcbf29ce484222325ULL);
}

// Rows 0 and 199 hold no level line, so their lit columns belong to the trace alone. At width 3,
// waveform pixel x lands in column x * 480 / 3. The parade starts its channels at columns 0, 160
// and 320, and the offsets 52 and 105 within each fit 158 columns shared by three pixels: 158 / 3
// and 316 / 3, rounded down.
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
  // Red, for example, has Cb of about -0.115, zoomed to -0.183, which is 0.317 of the way across
  // 200 cells: column 63. Its Cr of 0.5 zooms to 0.8, beyond the top edge, so the row clamps to 0.
  const Case cases[] = {
      {"red", {255, 0, 0, 255}, 63, 0},          {"green", {0, 255, 0, 255}, 0, 199},
      {"blue", {0, 0, 255, 255}, 199, 114},      {"yellow", {255, 255, 0, 255}, 0, 85},
      {"cyan", {0, 255, 255, 255}, 136, 199},    {"magenta", {255, 0, 255, 255}, 199, 0},
      {"white", {255, 255, 255, 255}, 100, 100}, {"black", {0, 0, 0, 255}, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vector_place(200, 200, c.pixel[0] / 255.0, c.pixel[1] / 255.0, c.pixel[2] / 255.0), std::pair(c.x, c.y));
    const ScopeImage image = scopes::vectorscope(pixels_of(1, c.pixel), 200, 200);
    // One pixel saturates its cell; the centre is then drawn over by the graticule.
    const std::array<std::uint8_t, 3> lit =
        c.x == 100 ? std::array<std::uint8_t, 3>{182, 207, 243} : std::array<std::uint8_t, 3>{255, 255, 255};
    EXPECT_EQ(cell(image, c.x, c.y), lit);
  }
  // Greys have zero chroma, which falls on the border between cells 99 and 100, so floating-point
  // rounding may pick either. Black and white are left out because the table above pins them to
  // 100.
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
  // Each white pixel adds about 10.9 to red and blue and 13.3 to green. Green therefore saturates
  // at 20 pixels (19 give 253) and red at 24 (23 give 251), which pins the gain from both sides of
  // the clamp.
  const Case cases[] = {{1, 10, 13}, {19, 207, 253}, {20, 218, 255}, {23, 251, 255}, {24, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whites);
    Bytes picture = pixels_of(480 * 270, {0, 0, 0, 255});
    // Writes three bytes at the start of a row, leaving alpha at 255. The count must not exceed
    // the picture's 270 rows.
    for (std::size_t row = 0; row < c.whites; ++row) std::fill_n(picture.begin() + row * 480 * 4, 3, 255);
    const ScopeImage image = scopes::waveform(picture, 480, 480, 200);
    EXPECT_EQ(cell(image, 0, 0), (std::array<std::uint8_t, 3>{c.red, c.green, c.red}));
  }
}

TEST(Scopes, MeansLumaAndATailThatOnlyTheFingerprintSees) {
  const Bytes picture = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
  Bytes tailed = picture;
  // Eleven bytes still hold two whole pixels; the last three are too few for a third.
  tailed.insert(tailed.end(), {9, 9, 9});
  const Scopes s = scopes::scopes(picture, 2);
  const Scopes t = scopes::scopes(tailed, 2);
  EXPECT_DOUBLE_EQ(s.red, 0.5);
  EXPECT_DOUBLE_EQ(s.green, 0);
  EXPECT_DOUBLE_EQ(s.blue, 0.5);
  // Works out to 0.1439, the green weight dropping out because neither pixel has any green.
  EXPECT_DOUBLE_EQ(s.luma, 0.2126 * 0.5 + 0.0722 * 0.5);
  EXPECT_EQ(t.waveform.pixels, s.waveform.pixels);
  EXPECT_EQ(t.parade.pixels, s.parade.pixels);
  EXPECT_EQ(t.vectorscope.pixels, s.vectorscope.pixels);
  EXPECT_EQ(t.red, s.red);
  EXPECT_NE(t.fingerprint, s.fingerprint);
  EXPECT_NE(s.fingerprint, scopes::scopes(Bytes{255, 0, 0, 254, 0, 0, 255, 255}, 2).fingerprint);  // alpha counts
}

// Every output of a few busy pictures, pinned to the last byte and bit: a faster path must give the same.
TEST(Scopes, BusyPicturesGiveExactlyThePinnedResults) {
  struct Case {
    const char* name;
    Bytes picture;
    std::uint32_t width;
    std::uint64_t images;
    std::uint64_t fingerprint;
    double red;
    double green;
    double blue;
    double luma;
  };
  // The pictures cover samples wider than, equal to and narrower than the 480 trace columns, with
  // and without a tail. Each hash covers all three scopes in the order waveform, parade,
  // vectorscope.
  const Case cases[] = {
      {"noise 480 x 270", noise(480 * 270, 0, 12345), 480, 0xd63b3fad325b8003ull, 0x542505f521dab0c6ull,
       0.49963746671507847, 0.50016388283708169, 0.49775411522634566, 0.49987798154804869},
      {"noise 320 x 180 and a tail", noise(320 * 180, 3, 99), 320, 0x17b62fbfa74f861cull, 0x9068884f48d3b074ull,
       0.50134974128540599, 0.49907298474945921, 0.49850190631808611, 0.49951579132625634},
      {"noise 1000 wide", noise(1000 * 61, 1, 5), 1000, 0x582bd3416d7ed331ull, 0x744f56815ada945eull,
       0.50216882031501286, 0.50011366120218514, 0.50009270331083033, 0.50054907486981648},
      {"ramps 480 x 270", ramps(480, 270), 480, 0x1f37edd5fc8153d2ull, 0xfb8ddcd4de79f37dull, 0.49705882352941388,
       0.50031357419497724, 0.49955249939481972, 0.49956666460290705},
      {"ramps 211 x 97", ramps(211, 97), 211, 0x136065c98bc2c2e7ull, 0x19ad8c8c9852d4ebull, 0.49567884025648135,
       0.50005853516469767, 0.53946371825712247, 0.50197246624648395},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scopes s = scopes::scopes(c.picture, c.width);
    EXPECT_EQ(image_hash({&s.waveform, &s.parade, &s.vectorscope}), c.images);
    EXPECT_EQ(s.fingerprint, c.fingerprint);
    // The means are compared exactly, not within a tolerance, so adding in another order or
    // precision can fail here by a single last bit.
    EXPECT_EQ(s.red, c.red);
    EXPECT_EQ(s.green, c.green);
    EXPECT_EQ(s.blue, c.blue);
    EXPECT_EQ(s.luma, c.luma);
  }

  // Other scope sizes: fewer and more scope columns than picture columns, a vectorscope that is not square, parade
  // sections of one column or none, level lines sharing a row.
  const Bytes picture = ramps(320, 180);
  const Bytes busy = noise(320 * 180, 2, 31);
  // Entry i is checked against expected[i] below, so an image added, removed or moved here needs
  // the same change there. The parades of width 5 and 2 are the ones with sections of one column
  // and none, as 5 / 3 = 1 and 2 / 3 = 0.
  const ScopeImage sized[] = {
      scopes::waveform(picture, 320, 97, 61), scopes::waveform(busy, 320, 1000, 300),
      scopes::parade(picture, 320, 97, 61),   scopes::parade(busy, 320, 1000, 300),
      scopes::vectorscope(picture, 150, 90),  scopes::vectorscope(busy, 90, 150),
      scopes::vectorscope(busy, 1, 1),        scopes::parade(busy, 320, 5, 3),
      scopes::parade(busy, 320, 2, 3),        scopes::waveform(busy, 320, 1, 1),
      scopes::waveform(busy, 0, 480, 2),      scopes::parade(picture, 7, 480, 1),
  };
  const std::uint64_t expected[] = {0xb568badf313de961ull, 0x4e7b4c8979b10e3bull, 0xa55bfc06bab290efull,
                                    0x7db2f5f88cd7150bull, 0x5f36110ab37ba65eull, 0x8b3277b290fefd79ull,
                                    0xee5db2b0053ed458ull, 0x7c307f52932351b5ull, 0x33659dff124431e9ull,
                                    0xdf81f9af7539bc16ull, 0x81325825b412d9a5ull, 0x04297e9ac0f422f6ull};
  // The bound comes from sized alone, so expected must have at least as many entries.
  for (std::size_t i = 0; i < std::size(sized); ++i) EXPECT_EQ(image_hash({&sized[i]}), expected[i]) << i;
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
  // Rows are built so that a later message would also fit the inputs: the first two have differing
  // takes, yet the program view decides. A missing playhead take wins over the panel's, while a
  // missing panel take gives the same text as a matching one.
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
