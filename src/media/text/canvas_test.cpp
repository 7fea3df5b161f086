/*
 * Checks the software canvas by the values of single pixels: path fills, rounded rectangles,
 * shadows, compositing, text and the final conversion to bytes. The path rasteriser, the blur and
 * the glyph scaler that the canvas relies on are tested directly as well. Helpers address pixels
 * by row and column from the top left, while text and rounded rectangles are placed with y growing
 * upwards, so their expected rows are the canvas height less y. Results are compared exactly where
 * the float arithmetic allows it, and with a tolerance where blur weights are multiplied.
 */
#include "media/text/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "media/image/image.h"
#include "media/text/fonts/glyph_scaler.h"
#include "media/text/shadow_blur.h"
#include "media/text/testing/test_fonts.h"
#include "media/text/typeset.h"

namespace corvelin::text {
namespace {

// On a transparent canvas this paint makes all four channels equal to the coverage, so reading
// alpha alone shows what was covered.
constexpr RGBA kWhite{1, 1, 1, 1};
constexpr RGBA kBlack{0, 0, 0, 1};

// Fonts are kept by size for the whole run. A std::map never moves its elements, so a reference
// returned earlier stays valid when another size is added. Sizes of 0 and below are legal keys,
// but NaN would break the map's ordering.
const Font& sans(double size) {
  static std::map<double, Font> fonts;
  auto it = fonts.find(size);
  if (it == fonts.end()) it = fonts.emplace(size, *Font::from_data(test_fonts::dejavu_sans(), {}, {}, size)).first;
  return it->second;
}

// Holds the string, its UTF-16 form and the typeset result together, so they live equally long.
struct Shaped {
  std::string source;
  Utf16Text text;
  Typeset typeset;
  TypesetLine line() const { return typeset.line(0, text.len); }
};

// The object is first built around an empty typeset, then filled from its own copy of the string:
// the parameter has been moved from by then and must not be read again. The vector of zeros needs
// one entry per UTF-16 unit.
std::unique_ptr<Shaped> shape(std::string source, const Font& font) {
  auto s = std::unique_ptr<Shaped>(new Shaped{std::move(source), {}, Typeset::create(Utf16Text{}, {}, {}, {})});
  s->text = Utf16Text::create(s->source);
  const Font* fonts[] = {&font};
  s->typeset = Typeset::create(s->text, fonts, std::vector<std::uint8_t>(s->text.len, 0), std::nullopt);
  return s;
}

// Corners are in path space, with y downwards. On whole numbers the far edges are exclusive: x
// from 2 to 5 covers columns 2, 3 and 4.
std::vector<PathCommand> rect_path(float x0, float y0, float x1, float y1) {
  return {PathCommand::move_to({x0, y0}), PathCommand::line_to({x1, y0}), PathCommand::line_to({x1, y1}),
          PathCommand::line_to({x0, y1}), PathCommand::close()};
}

// There is no bounds check, so row and col must lie inside the bitmap.
std::array<std::uint8_t, 4> byte_pixel(const Bitmap& b, std::uint32_t row, std::uint32_t col) {
  const std::size_t at = (std::size_t(row) * b.width + col) * 4;
  return {b.data[at], b.data[at + 1], b.data[at + 2], b.data[at + 3]};
}

float alpha(const Canvas& c, std::uint32_t row, std::uint32_t col) {
  return c.pixels[(std::size_t(row) * c.width + col) * 4 + 3];
}

// Writes the premultiplied floats as given, without clamping, which lets tests store negative,
// oversized or NaN channels.
void set_pixel(Canvas& c, std::uint32_t row, std::uint32_t col, std::array<float, 4> v) {
  std::copy(v.begin(), v.end(), c.pixels.begin() + std::ptrdiff_t((std::size_t(row) * c.width + col) * 4));
}

TEST(Canvas, NewCanvasIsTransparent) {
  const auto bitmap = Canvas::create(3, 2).make_image();
  EXPECT_EQ(bitmap.width, 3u);
  EXPECT_EQ(bitmap.height, 2u);
  // 3 × 2 pixels of 4 channels make 24 bytes.
  EXPECT_EQ(bitmap.data, std::vector<std::uint8_t>(24, 0));
  EXPECT_EQ(bitmap.image().extent(), (Rect{0, 0, 3, 2}));
}

TEST(Canvas, BlendOfFullAndPartialCoverage) {
  struct Case {
    const char* name;
    std::array<float, 4> under;
    float right;  // the square's right edge: 1 covers the pixel, 0.5 half of it
    RGBA color;
    std::array<std::uint8_t, 4> expected;
  };
  // Half coverage is expected as mask byte 128. Over opaque black, white then gives colour 128/255
  // and alpha 128/255 + 127/255 × 1 = 1, hence 128 and 255. Half-opaque red is premultiplied to
  // 0.5, and 0.5 × 255 = 127.5 rounds up to 128. A colour without alpha returns from the blend
  // early, leaving 0.2 × 255 = 51.
  const Case cases[] = {
      {"opaque white over transparent", {0, 0, 0, 0}, 1, kWhite, {255, 255, 255, 255}},
      {"opaque white over opaque red", {1, 0, 0, 1}, 1, kWhite, {255, 255, 255, 255}},
      {"half-covered white over transparent", {0, 0, 0, 0}, 0.5f, kWhite, {128, 128, 128, 128}},
      {"half-covered white over opaque black", {0, 0, 0, 1}, 0.5f, kWhite, {128, 128, 128, 255}},
      {"half-opaque red over transparent", {0, 0, 0, 0}, 1, {1, 0, 0, 0.5}, {128, 0, 0, 128}},
      {"transparent colour changes nothing", {0, 0.2f, 0, 0.2f}, 1, {1, 1, 1, 0}, {0, 51, 0, 51}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = Canvas::create(2, 1);
    set_pixel(canvas, 0, 0, c.under);
    canvas.fill_path(rect_path(0, 0, c.right, 1), c.color);
    EXPECT_EQ(byte_pixel(canvas.make_image(), 0, 0), c.expected);
    // The square ends at or before x = 1, so the neighbouring pixel must stay untouched.
    EXPECT_EQ(byte_pixel(canvas.make_image(), 0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  }
}

TEST(Canvas, WholePixelSquaresCoverExactly) {
  auto canvas = Canvas::create(8, 8);
  // Edges on pixel boundaries leave no partial coverage: columns 2 to 4 and rows 3 to 5 are
  // exactly 1, everything around them exactly 0.
  canvas.fill_path(rect_path(2, 3, 5, 6), kWhite);
  for (std::uint32_t row = 0; row < 8; ++row)
    for (std::uint32_t col = 0; col < 8; ++col)
      EXPECT_EQ(alpha(canvas, row, col), col >= 2 && col < 5 && row >= 3 && row < 6 ? 1.0f : 0.0f) << row << ' ' << col;
}

// Paths are rasterised over only the pixels they can reach; coverage and fills must match the whole frame's.
TEST(Canvas, PathCoverageWithinItsBoundsMatchesTheWholeFrame) {
  constexpr std::uint32_t kW = 64, kH = 48;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<std::string, std::vector<PathCommand>>> shapes = {
      {"fractional square inside", rect_path(10.3f, 7.6f, 30.5f, 20.2f)},
      {"round shape",
       {PathCommand::move_to({32, 4}), PathCommand::cubic_to({50, 4}, {50, 40}, {32, 40}),
        PathCommand::quad_to({14, 22.5f}, {32, 4}), PathCommand::close()}},
      {"off the top left",
       {PathCommand::move_to({-20, -9}), PathCommand::line_to({15.5f, 3}), PathCommand::line_to({2, 30.25f}),
        PathCommand::close()}},
      {"off the bottom right", rect_path(50.5f, 40.5f, 90, 70)},
      {"wider than the frame", rect_path(-100, 20.5f, 200, 21.75f)},
      {"covering everything", rect_path(-1000, -1000, 1000, 1000)},
      {"wholly outside", rect_path(70, 10, 90, 30)},
      {"line before any move starts at the origin", {PathCommand::line_to({40, 10}), PathCommand::line_to({5, 44})}},
      {"open subpath, two contours",
       {PathCommand::move_to({3, 3}), PathCommand::line_to({9, 3}), PathCommand::line_to({9, 9}),
        PathCommand::move_to({40, 30}), PathCommand::line_to({60, 47.9f}), PathCommand::line_to({40, 47.9f})}},
      {"not finite",
       {PathCommand::move_to({nan, 10}), PathCommand::line_to({20, 10}), PathCommand::line_to({20, nan})}},
      {"empty", {}},
      {"close only", {PathCommand::close()}},
  };
  for (const auto& [name, path] : shapes) {
    // The reference: one coverage byte for every pixel of the frame.
    const auto frame = rasterise_path(path, kW, kH);
    const auto within = rasterise_path_within(path, kW, kH);
    // These must stop the test on failure, because the copy below uses the box and its byte count
    // as indices into both buffers.
    ASSERT_LE(within.left + within.width, kW) << name;
    ASSERT_LE(within.top + within.height, kH) << name;
    ASSERT_EQ(within.bytes.size(), std::size_t(within.width) * within.height) << name;
    // Starts at zero, so a covered pixel that the smaller box missed shows up as a difference from
    // the frame.
    std::vector<std::uint8_t> placed(frame.size(), 0);
    for (std::uint32_t row = 0; row < within.height; ++row)
      for (std::uint32_t col = 0; col < within.width; ++col)
        placed[std::size_t(within.top + row) * kW + within.left + col] =
            within.bytes[std::size_t(row) * within.width + col];
    EXPECT_EQ(placed, frame) << name;

    auto canvas = Canvas::create(kW, kH);
    canvas.fill_path(path, kWhite);
    // White over transparent leaves alpha at byte × (1/255) + rest × 0, so equality is exact as
    // long as the factor here is computed as the canvas computes it.
    for (std::size_t i = 0; i < frame.size(); ++i)
      ASSERT_EQ(canvas.pixels[i * 4 + 3], frame[i] * (1.0f / 255)) << name << " pixel " << i;
  }
  EXPECT_TRUE(rasterise_path_within({}, kW, kH).bytes.empty());
  EXPECT_TRUE(rasterise_path_within(rect_path(70, 10, 90, 30), kW, kH).bytes.empty());
  // The 10 × 10 square may gain a margin, but its box must stay within 256 pixels, against 3072
  // for the frame.
  const auto square = rasterise_path_within(rect_path(10, 10, 20, 20), kW, kH);
  EXPECT_LE(square.width * square.height, 16u * 16u) << "the bounds stay near the shape";
}

TEST(Canvas, FillMaskScalesCoverage) {
  auto canvas = Canvas::create(2, 1);
  // One factor per canvas pixel; fill_path draws nothing for any other count. Full coverage × 0.5
  // gives 0.5, and a factor of 0 leaves the second pixel as it was.
  const std::vector<float> mask{0.5f, 0};
  canvas.fill_path(rect_path(0, 0, 2, 1), kWhite, mask);
  EXPECT_FLOAT_EQ(alpha(canvas, 0, 0), 0.5f);
  EXPECT_EQ(alpha(canvas, 0, 1), 0.0f);
}

TEST(Canvas, MakeImageClampsAndRoundsHalvesAway) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto canvas = Canvas::create(2, 1);
  // 127.5 becomes 128 and 0.5 becomes 1, while −0.3 and 1.7 are clamped to 0 and 1 before scaling.
  set_pixel(canvas, 0, 0, {127.5f / 255, 0.5f / 255, -0.3f, 1.7f});
  // NaN becomes 0 and infinity 255; 254.49 lies below the half and gives 254.
  set_pixel(canvas, 0, 1, {nan, 254.49f / 255, 1, std::numeric_limits<float>::infinity()});
  const auto bitmap = canvas.make_image();
  EXPECT_EQ(byte_pixel(bitmap, 0, 0), (std::array<std::uint8_t, 4>{128, 1, 0, 255}));
  EXPECT_EQ(byte_pixel(bitmap, 0, 1), (std::array<std::uint8_t, 4>{0, 254, 255, 255}));
}

TEST(Canvas, RoundedRectangles) {
  // A radius past half the height gives round ends, the same as exactly half of it.
  auto huge = Canvas::create(24, 12);
  // The radius is cut to min(100, 20 / 2, 10 / 2) = 5, so both calls build the same path and the
  // pixels can be compared exactly.
  huge.fill_rounded_rect(2, 1, 20, 10, kWhite, 100);
  auto half = Canvas::create(24, 12);
  half.fill_rounded_rect(2, 1, 20, 10, kWhite, 5);
  EXPECT_EQ(huge.pixels, half.pixels);
  EXPECT_EQ(alpha(huge, 1, 12), 1.0f);  // the top edge's middle, y upwards: row 12 − 11 = 1
  EXPECT_LT(alpha(huge, 1, 2), 0.2f);   // the rounded corner leaves the corner pixel almost empty
  EXPECT_EQ(alpha(huge, 6, 3), 1.0f);   // inside the end's middle
  EXPECT_EQ(alpha(huge, 0, 12), 0.0f);

  // The size test is written as "not above 0", which catches NaN along with zero and negative
  // sizes.
  for (const auto& [w, h] : {std::pair{0.0, 5.0}, {5.0, 0.0}, {-3.0, 5.0}, {std::nan(""), 5.0}}) {
    auto empty = Canvas::create(8, 8);
    empty.fill_rounded_rect(1, 1, w, h, kWhite, 1);
    EXPECT_EQ(empty.pixels, Canvas::create(8, 8).pixels) << w << ' ' << h;
  }

  auto moved = Canvas::create(8, 8);
  moved.offset = {1, 2};
  moved.fill_rounded_rect(0, 0, 2, 2, kWhite, 0);
  EXPECT_EQ(alpha(moved, 4, 1), 1.0f);  // rows 8 − (0 + 2 + 2) = 4 and 5, columns 1 and 2
  EXPECT_EQ(alpha(moved, 5, 2), 1.0f);
  // Without the vertical offset the square would start here, at row 8 − (0 + 2) = 6.
  EXPECT_EQ(alpha(moved, 6, 1), 0.0f);
}

TEST(Canvas, GaussianWeights) {
  const auto kernel = gaussian(1.0);
  // The radius is ceil(3 × 1) = 3, giving 2 × 3 + 1 = 7 weights with the centre at index 3. A
  // weight at distance d is exp(−d² / 2) divided by the sum of them all.
  ASSERT_EQ(kernel.size(), 7u);
  const double sum = 1 + 2 * (std::exp(-0.5) + std::exp(-2.0) + std::exp(-4.5));
  EXPECT_NEAR(kernel[3], 1 / sum, 1e-6);
  EXPECT_NEAR(kernel[0], std::exp(-4.5) / sum, 1e-7);
  EXPECT_EQ(kernel[1], kernel[5]);
  // No blur is an empty kernel. composite() passes half the shadow's blur, so a blur of 0 takes
  // this path and keeps the shadow hard.
  EXPECT_TRUE(gaussian(0).empty());
  EXPECT_TRUE(gaussian(std::nan("")).empty());
  EXPECT_EQ(gaussian(0.4).size(), 5u);  // r = ceil(1.2) = 2

  // An impulse in the middle of a plane spreads as the product of the weights, none lost at a distance.
  std::vector<float> plane(11 * 11, 0);
  // The centre is 5 samples from every edge and the kernel reaches 3, so nothing is cut off.
  plane[5 * 11 + 5] = 1;
  blur_plane(plane, 11, 11, kernel);
  EXPECT_NEAR(plane[5 * 11 + 5], kernel[3] * kernel[3], 1e-7);
  // Three rows up takes weight 0 and one column right takes weight 4.
  EXPECT_NEAR(plane[2 * 11 + 6], kernel[0] * kernel[4], 1e-7);
  // At the edge the missing samples count as 0.
  std::vector<float> edge(5 * 1, 0);
  edge[0] = 1;
  blur_plane(edge, 5, 1, kernel);
  // The weights are not scaled up again at the border: the sample keeps the centre weight once
  // across and once down, even in a plane one row high.
  EXPECT_NEAR(edge[0], kernel[3] * kernel[3], 1e-7);
}

TEST(Canvas, ShadowPlacement) {
  struct Case {
    const char* name;
    double dx, dy, blur;
    // The source is one opaque pixel at row 4, column 4 of a 10 × 10 canvas; shadow alpha expected here.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, float>> expected;
  };
  // With dy 1.25 the shift down is −1.25, whose floor is −2 with fraction 0.75: row 4 − 2 = 2 gets
  // 0.25 and row 3 gets 0.75. A dx of 1e300 is clamped to one column past the width, so no shadow
  // is left. Alpha at (4, 4) is 1 in any case, since the opaque source is laid over the shadow
  // there.
  const Case cases[] = {
      {"blur 0 is a hard copy moved by the offset", 2, -1, 0, {{5, 6, 1.0f}, {4, 4, 1.0f}, {5, 5, 0.0f}}},
      {"a fractional dy splits between two rows", 0, -2.5, 0, {{6, 4, 0.5f}, {7, 4, 0.5f}, {5, 4, 0.0f}}},
      {"dy upwards", 0, 1.25, 0, {{3, 4, 0.75f}, {2, 4, 0.25f}, {1, 4, 0.0f}}},
      {"halves round away from zero", 1.5, 0, 0, {{4, 6, 1.0f}, {4, 5, 0.0f}}},
      {"negative halves too", -1.5, 0, 0, {{4, 2, 1.0f}, {4, 3, 0.0f}}},
      {"below a half stays", 0.4, 0, 0, {{4, 4, 1.0f}, {4, 5, 0.0f}}},
      {"off the canvas", 1e300, std::nan(""), 0, {{4, 4, 1.0f}, {4, 5, 0.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = Canvas::create(10, 10);
    set_pixel(source, 4, 4, {1, 1, 1, 1});
    auto dest = Canvas::create(10, 10);
    dest.composite(source, Shadow{kBlack, c.dx, c.dy, c.blur});
    for (const auto& [row, col, a] : c.expected) EXPECT_FLOAT_EQ(alpha(dest, row, col), a) << row << ' ' << col;
  }

  // Blurred: the shadow's total alpha under a pixel-sized source is the kernel's, spread around its place.
  auto source = Canvas::create(20, 20);
  set_pixel(source, 10, 10, {0, 0, 0, 1});
  auto dest = Canvas::create(20, 20);
  // Blur 2 means a sigma of 1, and dx 3 moves the centre to column 13. The source has nothing
  // there, so the alpha read is the shadow's alone.
  dest.composite(source, Shadow{{0, 0, 0, 1}, 3, 0, 2});
  const auto kernel = gaussian(1);
  EXPECT_NEAR(alpha(dest, 10, 13), kernel[3] * kernel[3], 1e-6);
  EXPECT_NEAR(alpha(dest, 11, 13), kernel[3] * kernel[4], 1e-6);
}

TEST(Canvas, CompositeLeavesTransparentSourcePixelsAlone) {
  auto dest = Canvas::create(2, 1);
  set_pixel(dest, 0, 0, {0.2f, 0.4f, 0.6f, 0.8f});
  set_pixel(dest, 0, 1, {0.2f, 0.4f, 0.6f, 0.8f});
  auto source = Canvas::create(2, 1);
  // Half-opaque red over the second pixel gives red 0.5 + 0.5 × 0.2 = 0.6 and alpha 0.5 + 0.5 ×
  // 0.8 = 0.9. The first source pixel has no alpha and is skipped, so its floats must survive bit
  // for bit.
  set_pixel(source, 0, 1, {0.5f, 0, 0, 0.5f});
  dest.composite(source);
  EXPECT_EQ(std::vector<float>(dest.pixels.begin(), dest.pixels.begin() + 4),
            (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f}));
  EXPECT_FLOAT_EQ(dest.pixels[4], 0.6f);
  EXPECT_FLOAT_EQ(dest.pixels[7], 0.9f);
}

TEST(GlyphScaler, MasksOfARealFace) {
  const Font& font = sans(64);
  // The id is copied out before the temporary shaped text is destroyed.
  const auto glyph_of = [&](const char* text) { return shape(text, font)->line().clusters[0].glyphs[0].id; };
  const auto h = glyph_of("H");
  const auto filled = draw_glyph(font, h, 0, std::nullopt);
  // A stroke of 6 adds about 3 pixels on each side; the limits below allow one pixel less for
  // rounding.
  const auto stroked = draw_glyph(font, h, 0, 6.0);
  ASSERT_TRUE(filled && stroked);
  EXPECT_EQ(filled->coverage.size(), std::size_t(filled->width) * filled->height);
  EXPECT_GT(filled->top, 40);  // a capital stands on the baseline, about 0.73 em high
  EXPECT_LT(filled->top, 50);
  EXPECT_GE(stroked->width, filled->width + 5);  // half the stroke each side
  EXPECT_LE(stroked->left, filled->left - 2);

  // No mask comes back for a glyph without an outline, a size not above 0 or an id the face does
  // not have. draw_line skips such glyphs.
  EXPECT_FALSE(draw_glyph(font, glyph_of(" "), 0, std::nullopt));
  EXPECT_FALSE(draw_glyph(sans(0), h, 0, std::nullopt));
  EXPECT_FALSE(draw_glyph(sans(-5), h, 0, 2.0));
  EXPECT_FALSE(draw_glyph(font, 65535, 0, std::nullopt));

  // A subpixel offset moves the coverage, not the column it starts from.
  const auto moved = draw_glyph(font, h, 0.5, std::nullopt);
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->coverage, filled->coverage);
  EXPECT_EQ(moved->left, filled->left);

  // Six bytes are too few to hold a face, and drawing from them must yield no mask.
  const auto broken = Font{{}, "", "", "", test_fonts::shared({0, 1, 0, 0, 0, 0}), 0, 12};
  EXPECT_FALSE(draw_glyph(broken, 1, 0, std::nullopt));
}

TEST(Canvas, DrawLine) {
  const Font& font = sans(32);
  const Font* fonts[] = {&font};
  const auto text = shape("A B", font);
  const RGBA clear{1, 1, 1, 0};

  auto all = Canvas::create(80, 40);
  all.draw_line(text->line(), fonts, std::vector<RGBA>{kWhite, kWhite, kWhite}, std::nullopt, 4, 10);
  auto without_a = Canvas::create(80, 40);
  // The list has one colour per UTF-16 unit, so the first entry hides only A. Its advance still
  // has to move the pen for B.
  without_a.draw_line(text->line(), fonts, std::vector<RGBA>{clear, kWhite, kWhite}, std::nullopt, 4, 10);
  // The skipped cluster leaves B where it was: every pixel drawn is the same as with A.
  bool any = false;
  for (std::size_t i = 3; i < all.pixels.size(); i += 4) {
    if (without_a.pixels[i] == 0) continue;
    any = true;
    ASSERT_EQ(without_a.pixels[i], all.pixels[i]) << i;
  }
  // Keeps the loop above from passing when nothing at all was drawn.
  EXPECT_TRUE(any);
  for (std::uint32_t row = 0; row < 40; ++row)
    for (std::uint32_t col = 0; col < 20; ++col) EXPECT_EQ(alpha(without_a, row, col), 0.0f);

  // Colours past the list are opaque black; the baseline at y 10 is row 30 counted from the top.
  auto black = Canvas::create(80, 40);
  black.draw_line(text->line(), fonts, {}, std::nullopt, 4, 10);
  EXPECT_EQ(black.make_image().data[(29 * 80 + 6) * 4 + 3] > 0, true);  // A's left foot just above the baseline
  // Neither letter descends, so the row below the baseline stays empty.
  for (std::uint32_t col = 0; col < 80; ++col) EXPECT_EQ(alpha(black, 31, col), 0.0f);
  // Black paint adds nothing to the red channel, so any red would mean another colour was used.
  std::size_t red = 0;
  for (std::size_t i = 0; i < black.pixels.size(); i += 4) red += black.pixels[i] > 0;
  EXPECT_EQ(red, 0u);

  // Without subpixel positioning x 10.1 and 10.5 draw alike; with it the second is moved 0.4 pixel right.
  const auto at = [&](double x, bool subpixel) {
    auto c = Canvas::create(80, 40);
    c.subpixel = subpixel;
    c.draw_line(text->line(), fonts, {}, std::nullopt, x, 10);
    return c.pixels;
  };
  // Both positions floor to column 10 and are drawn with fraction 0. Every glyph's position is
  // floored on its own, so another text or size could put a later glyph on different columns and
  // make this fail.
  EXPECT_EQ(at(10.1, false), at(10.5, false));
  EXPECT_NE(at(10.1, true), at(10.5, true));
  EXPECT_EQ(at(10.5, true), at(10.5, true));

  // Stroked text reaches further than filled; positions far off the canvas draw nothing and never overflow.
  auto stroked = Canvas::create(80, 40);
  stroked.draw_line(text->line(), fonts, {}, 4.0, 4, 10);
  float filled_sum = 0, stroked_sum = 0;
  // Summed alpha stands for the inked area: both canvases hold the same text at the same place,
  // one filled and one stroked.
  for (std::size_t i = 3; i < black.pixels.size(); i += 4)
    filled_sum += black.pixels[i], stroked_sum += stroked.pixels[i];
  EXPECT_GT(stroked_sum, filled_sum);
  // NaN and infinity are skipped as not finite. 1e300 is finite: its column saturates, and the
  // visible range of the mask comes out empty.
  for (const double x : {1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
    for (const double y : {x, 10.0}) {  // off the canvas on both axes, or beside it on its rows
      auto far = Canvas::create(80, 40);
      far.draw_line(text->line(), fonts, {}, std::nullopt, x, y);
      EXPECT_EQ(far.pixels, Canvas::create(80, 40).pixels) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace corvelin::text
