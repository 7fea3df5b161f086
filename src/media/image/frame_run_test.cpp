/*
 * Draws small images through whole frames on a test backend and checks both the texels and the
 * work done to get them. Most tests draw one image in two ways, such as fused and unfused or from
 * planes and from a converted copy, and compare the results texel by texel; others count writes
 * and draws on the backend, or compile a frame without running it and look at its passes. Tests
 * that draw several times through one context rely on the textures kept in the source's cell
 * between frames, so the order of their draws matters. The last test publishes textures into cells
 * directly, with no frame at all.
 */
#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "media/image/filter.h"
#include "media/image/frame.h"
#include "media/image/frame_finish.h"
#include "media/image/testing/frame_test_support.h"
#include "media/image/testing/kernel_test_support.h"
#include "media/io/testing/shrink_test_support.h"

namespace corvelin::image {
namespace {

// The first four values are the linear part, here the identity, and the last two are the move.
Affine shift(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

// Random small trees of the kinds a frame composer builds, over sources read on their texel grid, so that
// fused and unfused drawing sample the same points and differ only by the half-float rounding of the
// unfused intermediates.
class Trees {
 public:
  // The seed fixes the sequence of random numbers, so a failing tree can be met again under the
  // same index. The sources are made once and shared by the trees, which lets several trees, and
  // several places in one tree, read the same source.
  explicit Trees(unsigned seed) : rng_(seed) {
    for (const auto& [w, h] : {std::pair{9u, 7u}, std::pair{6u, 6u}, std::pair{12u, 5u}}) {
      sources_.push_back(float_source(w, h, [&](auto, auto) { return colour(); }));
    }
  }

  // Each case wraps a tree one level shallower, and some draw a second one of the same depth, so a
  // tree of depth 4 has at most 16 leaves. The random calls are consumed as the tree is built:
  // adding a case or a draw changes every tree that follows.
  Image tree(int depth) {
    if (depth == 0) return leaf();
    const Image a = tree(depth - 1);
    switch (pick(12)) {
      case 0: return a.composited_over(tree(depth - 1));
      case 1: return a.vantle_opacity(unit());
      case 2:
        return a.filter(Filter{Filter::ColorMatrix{
            {0.9, 0.1, 0, 0}, {0, 0.8, 0.2, 0}, {0.1, 0, 0.7, 0}, {0, 0, 0, 0.9}, {0.05, 0, 0.02, 0}}});
      case 3: return a.filter(Filter{Filter::SourceIn{tree(depth - 1)}});
      case 4: return a.filter(Filter{Filter::Dissolve{unit(), tree(depth - 1)}});
      // The left edge may fall on a half texel (from -2 to 3.5) and the height always ends in .5,
      // so crops also cut through texels instead of only running along their borders.
      case 5: return a.cropped({pick(6) - 2.0 + 0.5 * pick(2), pick(5) - 2.0, 3.0 + pick(8), 2.5 + pick(6)});
      // Moves are whole texels from -2 to 2 along each axis. A fractional move would take the
      // sources off their texel grid, and the fused and unfused drawings could then no longer be
      // compared this tightly.
      case 6: return a.transform(shift(pick(5) - 2, pick(5) - 2));
      case 7: {
        const Image b = tree(depth - 1);
        // The first parameter is a whole number from 1 to 7. The extent is given as the union of
        // both inputs, so that neither is cut where the other one ends.
        return Image::pixel(Op::blend, {a, b}, {Vec4{static_cast<float>(1 + pick(7)), 0, 0, 0}}, Roi{},
                            unite(a.extent(), b.extent()));
      }
      case 8: return a.vantle_color_adjust({0.3, 0.2, 0.1, 0.2}, {0.1, 0.2, 0.1, 0.3}, {0.2, 0, 0, 0});
      case 9: return a.inserting_intermediate();
      case 10: return a.vantle_vignette(tree(depth - 1), 0.5 - unit());
      default: return a.filter(Filter{Filter::Maximum{tree(depth - 1)}});
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float unit() { return std::uniform_real_distribution<float>(0, 1)(rng_); }
  // The colour is premultiplied: each channel is scaled by the alpha drawn first and so does not
  // exceed it.
  Vec4 colour() {
    const float a = unit();
    return {unit() * a, unit() * a, unit() * a, a};
  }

  // Two of the five picks, 3 and 4, fall through to a source; the other three make a flat colour,
  // a gradient or a rounded rectangle without any input.
  Image leaf() {
    switch (pick(5)) {
      case 0: return Image::color(RGBA{unit(), unit(), unit(), unit()});
      case 1: return Image::generate(Filter{Filter::RadialGradient{1, 6, {3, 2}, {1, 0, 0, 1}, {0, 0, 1, 0.5}}});
      case 2:
        return Image::generate(Filter{Filter::RoundedRectangle{2, {-1, 0, 7, 5}, {unit(), unit(), unit(), unit()}}});
      default: return sources_[static_cast<std::size_t>(pick(static_cast<int>(sources_.size())))];
    }
  }

  std::mt19937 rng_;
  std::vector<Image> sources_;
};

// The depth cycles from 1 to 4, which gives 15 trees of each depth. The rectangle starts at
// negative coordinates and is larger than any single source, so the clear surroundings are
// compared too.
TEST(FrameRun, FusedAndUnfusedDrawingAgree) {
  const auto fused = test_context(true);
  const auto unfused = test_context(false);
  Trees trees(7);
  const Rect r{-3, -2, 16, 12};
  for (int i = 0; i < 60; ++i) {
    const Image image = trees.tree(1 + i % 4);
    const std::vector<Vec4> want = draw(unfused, image, r, false);
    const std::vector<Vec4> got = draw(fused, image, r, true);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      ASSERT_TRUE(near(got[t], want[t], 4e-3)) << "tree " << i << ", texel " << t;
    }
  }
}

TEST(FrameRun, NothingOfAFusedChildShowsOutsideItsClip) {
  // A kernel that makes NaN everywhere, cropped to 5 × 3 texels in the middle of a 150 × 9 output: whole
  // spans and parts of spans outside the crop are transparent, fused or not.
  const Image nan = grey_source(150, 9).vantle_opacity(std::nan("")).cropped({70, 3, 5, 3});
  for (const bool fuse : {true, false}) {
    const std::vector<Vec4> texels = draw(test_context(fuse), nan, {0, 0, 150, 9}, fuse);
    for (std::size_t i = 0; i < texels.size(); ++i) {
      const std::size_t x = i % 150;
      const std::size_t y = i / 150;
      // Texels are stored row by row, so index 520 is x = 70, y = 3, the first one inside the
      // crop. Those inside are skipped because they may hold NaN, which compares unequal even to
      // itself.
      if (x >= 70 && x < 75 && y >= 3 && y < 6) continue;
      ASSERT_EQ(texels[i], (Vec4{0, 0, 0, 0})) << fuse << " at " << x << ", " << y;
    }
  }
}

TEST(FrameRun, SourcesUploadOncePerGeneration) {
  auto backend = std::make_unique<TestBackend>();
  // The context takes ownership of the backend, so the reference is taken before the move and
  // stays valid only as long as the context lives.
  TestBackend& counted = *backend;
  const auto context = Context::create(std::move(backend));
  const Rect r{0, 0, 6, 4};
  const struct {
    const char* name;
    Image source;
    // An RGBA source is one texture and a two-plane source is two, one for each plane.
    int writes;  // one upload
  } cases[] = {{"RGBA", grey_source(4, 4), 1}, {"two planes", decoded_source(nv12_frame(4, 4)), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read twice in one frame, through two different paths.
    const Image twice = c.source.composited_over(c.source.transform(shift(2, 0)));
    // The counter is reset once for each case and not between draws, so the expectations are
    // running totals. For two planes they are 2 after the first frame, still 2 after the second,
    // which finds the textures kept by the first, and 4 once the raised generation has made those
    // textures stale.
    counted.writes = 0;
    draw(context, twice, r);
    EXPECT_EQ(counted.writes, c.writes);
    draw(context, twice, r, false);
    EXPECT_EQ(counted.writes, c.writes);
    context->raise_generation();
    draw(context, twice, r);
    EXPECT_EQ(counted.writes, 2 * c.writes);
  }
}

// A two-plane source's planes are read where they lie when their rows are packed, as the processor can, and
// copied when they are padded; either way, whichever pass reads them, the source draws as its copy does.
TEST(FrameRun, APackedTwoPlaneSourceIsReadWhereItLies) {
  // The bytes are a wrapping ramp, so neighbouring texels differ and a plane read at a wrong
  // offset or stride would show up in the comparison.
  DecodedFrame packed = nv12_frame(16, 12);
  for (std::size_t i = 0; i < packed.planes[0].data.size(); ++i) packed.planes[0].data[i] = std::uint8_t(20 + 9 * i);
  for (std::size_t i = 0; i < packed.planes[1].data.size(); ++i) packed.planes[1].data[i] = std::uint8_t(240 - 7 * i);
  DecodedFrame padded = nv12_frame(16, 12, 0, 0, 24);
  for (std::size_t p = 0; p < 2; ++p) {
    const std::size_t row = packed.planes[p].bytes_per_row;
    for (std::size_t y = 0; y * row < packed.planes[p].data.size(); ++y) {
      // Copies only the picture's bytes of each row to rows that start 24 bytes apart. With packed
      // rows of 16 bytes, row 2 moves from offset 32 to offset 48, and the 8 bytes after each
      // padded row keep what they had.
      std::copy_n(packed.planes[p].data.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                  padded.planes[p].data.begin() + static_cast<std::ptrdiff_t>(y * 24));
    }
  }
  const struct {
    const char* name;
    const DecodedFrame& frame;
    Affine placed;  // read on its grid, converted first, or halved
    // Both numbers count planes or textures for a single draw: 2 and 0 when both planes are read
    // where they lie, 0 and 2 when both are copied, 0 and 1 when only the scaled result is
    // uploaded.
    int in_place, writes;
    bool halving;
  } cases[] = {
      {"packed, as it is", packed, shift(0, 0), 2, 0, true},
      {"packed, moved by whole texels", packed, shift(3, -2), 2, 0, true},
      {"packed, halved from its planes", packed, {0.5, 0, 0, 0.5, 0, 0}, 2, 0, false},
      {"packed, scaled in 8 bits and uploaded at its new size", packed, {0.5, 0, 0, 0.5, 0, 0}, 0, 1, true},
      {"padded, as it is", padded, shift(0, 0), 0, 2, true},
  };
  const Rect r{0, 0, 16, 12};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = std::make_unique<TestBackend>();
    TestBackend& reading = *backend;
    reading.reads_in_place = true;
    const auto context = test_context(std::move(backend));
    const Image picture = decoded_source(c.frame).transform(c.placed, c.halving);
    // The reference is drawn by a backend on which reading in place was not switched on. The
    // comparison is exact, since where the bytes lie must not change a single bit of the result.
    EXPECT_EQ(draw(context, picture, r), draw(test_context(std::make_unique<TestBackend>()), picture, r));
    EXPECT_EQ(reading.placed, c.in_place);
    EXPECT_EQ(reading.writes, c.writes);
  }
}

TEST(FrameRun, ATwoPlaneSourceReadOnlyHalvedIsNeverConvertedWhole) {
  const auto context = test_context();
  // A quarter of 16 × 16 is exactly the 4 × 4 target, so no edge texel mixes with the clear
  // surroundings and each one must be the same opaque grey.
  const Image source = decoded_source(nv12_frame(16, 16, 128, 128));
  const std::vector<Vec4> texels = draw(context, source.transform(scale(0.25, 0.25)), {0, 0, 4, 4});
  // Video-range mid grey: (128 − 16) / 219, scaled in 8 bits and converted at the target's size.
  const float grey = (128.0f - 16) / 219;
  for (const Vec4& t : texels) EXPECT_TRUE(near(t, {grey, grey, grey, 1}, 1e-6));
  const auto& cell = *source.as<Node::Source>()->textures;
  // The cell may be empty or may hold smaller levels; what it must not hold is a base, the
  // full-size texture, which would mean that the whole picture had been converted.
  EXPECT_TRUE(cell.textures == nullptr || !cell.textures->base().has_value());
}

TEST(FrameRun, ColourCubesBecomeSideBySideSlices) {
  // Builds n³ RGBA entries with red varying fastest and blue slowest, each holding its own
  // position as its colour. For n = 3 the channel values are 0, 0.5 and 1.
  const auto identity = [](std::uint32_t n) {
    std::vector<float> data;
    for (std::uint32_t b = 0; b < n; ++b) {
      for (std::uint32_t g = 0; g < n; ++g) {
        for (std::uint32_t r = 0; r < n; ++r) {
          const float d = static_cast<float>(n - 1);
          data.insert(data.end(), {r / d, g / d, b / d, 1});
        }
      }
    }
    return Filter{Filter::ColorCube{n, std::make_shared<const std::vector<float>>(std::move(data))}};
  };
  const Image source = float_source(5, 3, [](auto x, auto y) {
    return Vec4{0.1f * x, 0.05f * x + 0.2f * y, 0.3f, 0.8f};
  });
  {
    // Asking for the view is enough to append the passes; nothing is drawn. The cube of 33 entries
    // a side must become a texture of 33 · 33 = 1089 by 33 texels.
    Compiling compiling(test_context());
    compiling.frame.view(source.filter(identity(33)), {0, 0, 5, 3});
    const auto fused = compiling.passes(PassProgram::fused);
    ASSERT_EQ(fused.size(), 1u);
    ASSERT_TRUE(fused[0]->aux0.has_value());
    const Texture& cube = *fused[0]->aux0->texture();
    EXPECT_EQ(cube.width(), 1089u);
    EXPECT_EQ(cube.height(), 33u);
    EXPECT_EQ(cube.format(), TextureFormat::rgba32f);
  }
  // An identity cube leaves every colour as it was, fused or not.
  const std::vector<Vec4> plain = draw(test_context(), source, {0, 0, 5, 3});
  // With only three entries along each side, a colour between them comes back unchanged only if
  // the cube is interpolated, so this checks more than the lookup of single entries.
  for (const bool fuse : {true, false}) {
    const std::vector<Vec4> cubed = draw(test_context(fuse), source.filter(identity(3)), {0, 0, 5, 3}, fuse);
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(near(cubed[i], plain[i], 2e-3)) << i;
  }
}

TEST(FrameRun, PixelsThatDoNotFillTheirSourceDrawTransparent) {
  // Takes the frame by value, so each case damages its own copy and leaves the good one as it was.
  const auto with = [](DecodedFrame f, auto change) {
    change(f);
    return f;
  };
  // The planes have 16 bytes a row for 8 texels. Of the 3 chroma rows the last needs 8 bytes, so
  // 16 · 2 + 8 = 40 bytes are enough, and the first case below has 39.
  const DecodedFrame good = nv12_frame(8, 6, 200, 90, 16);
  DecodedFrame bgra;
  bgra.width = 8;
  bgra.height = 6;
  bgra.layout = PixelLayout::bgra;
  // Eight BGRA texels take 32 bytes, so six rows need 192 and this plane is one byte short.
  bgra.planes = {Plane{std::vector<std::uint8_t>(32 * 6 - 1, 255), 32}};
  const struct {
    const char* name;
    DecodedFrame frame;
  } cases[] = {
      {"short chroma", with(good, [](DecodedFrame& f) { f.planes[1].data.resize(16 * 2 + 7); })},
      {"short luma rows", with(good, [](DecodedFrame& f) { f.planes[0].bytes_per_row = 7; })},
      {"one plane", with(good, [](DecodedFrame& f) { f.planes.pop_back(); })},
      {"short BGRA", bgra},
      {"unknown layout", with(good, [](DecodedFrame& f) { f.layout = static_cast<PixelLayout>(9); })},
  };
  const auto context = test_context();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const std::vector<Vec4> texels = draw(context, decoded_source(c.frame), {0, 0, 8, 6});
    // The whole captured output is compared, so the message must appear exactly once for a draw
    // and nothing else may be printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ci: the pixels of a 8x6 source do not fill it; it draws as transparent\n");
    for (const Vec4& t : texels) EXPECT_EQ(t, (Vec4{0, 0, 0, 0}));
  }
  // The last row needs only its own bytes, not a whole stride.
  DecodedFrame tight = good;
  tight.planes[0].data.resize(16 * 5 + 8);
  tight.planes[1].data.resize(16 * 2 + 8);
  const std::vector<Vec4> texels = draw(context, decoded_source(tight), {0, 0, 8, 6});
  // A rejected source would give 0 in both places, so a bright red channel and full alpha show
  // that the picture was really drawn.
  EXPECT_GT(texels[0][0], 0.5f);
  EXPECT_EQ(texels[0][3], 1.0f);
}

// A two-plane source that only fused passes read on its grid is read from its planes, with no conversion
// pass and to the same bits; read any other way it is converted first. Either way a later frame of the same
// source draws the same, so no base that was never drawn is kept.
TEST(FrameRun, TwoPlaneSourcesReadOnTheirGridAreReadInPlace) {
  // Both sides are odd, so the last chroma sample of a row or a column has only one luma texel
  // beside it instead of two. The multiplied and wrapped values make neighbours differ strongly,
  // from 7 to 247 in luma and from 22 to 250 in chroma.
  DecodedFrame frame = nv12_frame(37, 9);
  for (std::size_t i = 0; i < frame.planes[0].data.size(); ++i)
    frame.planes[0].data[i] = std::uint8_t(7 + 61 * i % 241);
  for (std::size_t i = 0; i < frame.planes[1].data.size(); ++i)
    frame.planes[1].data[i] = std::uint8_t(250 - 37 * i % 229);
  const Image badge = Image::generate(Filter{Filter::RoundedRectangle{2, {3, 1, 9, 5}, {0.2f, 0.1f, 0, 0.5f}}});
  struct Case {
    const char* name;
    std::function<Image(const Image&)> layout;
    // Whether the conversion pass is expected to disappear. One read off the grid is enough to
    // bring it back, as in the last case, where the blur reads the same source as the fused pass.
    bool in_place;
  };
  const Case cases[] = {
      {"as it is", [](const Image& s) { return s; }, true},
      {"under a badge", [&](const Image& s) { return badge.composited_over(s); }, true},
      {"twice, once faded", [](const Image& s) { return s.vantle_opacity(0.5).composited_over(s); }, true},
      // A move is a step of the read, which weighs texels.
      {"moved by whole texels", [](const Image& s) { return s.transform(shift(3, -2)); }, false},
      {"moved by half a texel", [](const Image& s) { return s.transform(shift(0.5, 0)); }, false},
      {"scaled", [](const Image& s) { return s.transform(scale(1.5, 1.5)); }, false},
      {"cropped",
       [](const Image& s) {
         return s.cropped(Rect{2.5, 1, 20, 6});
       },
       false},
      {"as it is and blurred",
       [](const Image& s) { return s.composited_over(s.filter(Filter{Filter::GaussianBlur{2}})); }, false},
  };
  // Reaches past the source on all four sides, so the clear border is compared along with the
  // picture.
  const Rect r{-4, -3, 48, 15};
  std::vector<std::pair<const Case*, HalfStorage>> runs;
  for (const Case& c : cases) {
    for (const HalfStorage half : {HalfStorage::f32, HalfStorage::f16}) runs.emplace_back(&c, half);
  }
  for (const auto& [c, half] : runs) {
    SCOPED_TRACE(std::string(c->name) + (half == HalfStorage::f32 ? ", half floats kept as f32" : ", as f16"));
    // What the frames draw when each conversion is a pass: the second reuses the first's converted texture.
    std::vector<Vec4> want[2];
    int want_draws[2] = {};
    // The run without planes must come first, because it fills the texels and draw counts that the
    // second run is compared with.
    for (const bool planes : {false, true}) {
      auto made = std::make_unique<TestBackend>(half);
      TestBackend& backend = *made;
      backend.planes = planes;
      const auto context = test_context(std::move(made));
      // The source is made anew for each backend. Its cell keeps textures from frame to frame, and
      // one shared by both runs would carry textures of the first context into the second.
      const Image source = decoded_source(frame);
      const Image image = c->layout(source);
      for (int again = 0; again < 2; ++again) {
        backend.drawn = 0;
        const std::vector<Vec4> got = draw(context, image, r);
        if (!planes) {
          want[again] = got;
          want_draws[again] = backend.drawn;
          continue;
        }
        // Reading in place saves the conversion pass, but only in the first frame: in the second,
        // the reference reuses its converted texture and needs no conversion either. If the
        // reference takes 2 draws and then 1, the planes take 1 each time.
        EXPECT_EQ(backend.drawn, want_draws[again] - (c->in_place && again == 0 ? 1 : 0));
        ASSERT_EQ(got.size(), want[again].size());
        for (std::size_t t = 0; t < got.size(); ++t) {
          ASSERT_EQ(got[t], want[again][t]) << "frame " << again << ", texel " << t;
        }
      }
      const auto& cell = *source.as<Node::Source>()->textures;
      if (planes && c->in_place) {
        EXPECT_FALSE(cell.textures != nullptr && cell.textures->base().has_value());
      }
    }
  }
}

TEST(FrameRun, PlanesCarryTheirConversion) {
  // Makes a frame that differs from the others only in its layout and matrix number, so that the
  // expected conversion depends on these two alone.
  const auto decoded = [](PixelLayout layout, std::uint8_t matrix) {
    DecodedFrame f = nv12_frame(4, 2);
    f.layout = layout;
    f.matrix = matrix;
    return SourcePixels{SourcePixels::Decoded{std::move(f)}};
  };
  const auto placeholder = [](std::uint8_t format) { return SourcePixels{SourcePixels::Placeholder{format}}; };
  // The first two values are the red and blue luma weights of the standard, from which the green
  // one follows as the rest to 1. The third is 0 for video range and 1 for full range.
  const Vec4 bt709{0.2126f, 0.0722f, 0, 2};
  const Vec4 bt601{0.299f, 0.114f, 0, 2};
  const struct {
    const char* name;
    SourcePixels pixels;
    std::optional<Vec4> conversion;  // none: drawn from an RGBA upload
  } cases[] = {
      {"BT.709", decoded(PixelLayout::video_range_420, 0), bt709},
      {"BT.601", decoded(PixelLayout::video_range_420, 1), bt601},
      {"BT.2020, full range", decoded(PixelLayout::full_range_420, 2), Vec4{0.2627f, 0.0593f, 1, 2}},
      {"not given, video range", decoded(PixelLayout::video_range_420, 255), bt709},
      {"not given, full range", decoded(PixelLayout::full_range_420, 255), Vec4{0.299f, 0.114f, 1, 2}},
      {"no known matrix", decoded(PixelLayout::full_range_420, 7), Vec4{0.2126f, 0.0722f, 1, 2}},
      {"placeholder, video range", placeholder(0), bt709},
      {"placeholder, full range", placeholder(1), Vec4{0.299f, 0.114f, 1, 2}},
      {"placeholder, BGRA", placeholder(2), std::nullopt},
      {"placeholder, other", placeholder(255), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context());
    compiling.frame.view(Image::source(c.pixels, 4, 2), {0, 0, 4, 2});
    const auto converted = compiling.passes(PassProgram::nv12);
    // The two expectations exclude each other: a source is drawn into its texture either by one
    // conversion from planes or by one RGBA pass, never by both.
    EXPECT_EQ(compiling.passes(PassProgram::rgba).size(), c.conversion ? 0u : 1u);
    ASSERT_EQ(converted.size(), c.conversion ? 1u : 0u);
    if (c.conversion) {
      EXPECT_EQ(converted[0]->params[0], *c.conversion);
    }
  }
}

// Layers shrunk by their transform (stills as RGBA, video and camera pictures as two planes), read halved or
// bilinearly: pixel centre to pixel centre, so mirrored impulses answer mirrored, and a checkerboard keeps half
// its light: everywhere where whole 2 x 2 boxes are read, on average where bilinear reads alias.
TEST(FrameRun, ShrunkLayersKeepPixelCentresAndLight) {
  using testing_support::Pattern;
  using testing_support::Shrink;
  const auto context = test_context();
  // Returns a function that draws a pattern at the reduced size and gives back one channel, the
  // form in which the shared shrink checks call it. The context is captured by reference and so
  // has to outlive the function.
  const auto shrunk = [&](bool planes) {
    return [&context, planes](const Shrink& s, const Pattern& pattern) {
      Image source;
      if (planes) {
        DecodedFrame f = nv12_frame(s.source_width, s.source_height);
        // In full range, luma uses all 256 values, so a pattern value of 0 or 1 becomes exactly 0
        // or 255 and loses nothing to rounding.
        f.layout = PixelLayout::full_range_420;
        for (std::uint32_t y = 0; y < s.source_height; ++y)
          for (std::uint32_t x = 0; x < s.source_width; ++x)
            f.planes[0].data[y * f.planes[0].bytes_per_row + x] =
                static_cast<std::uint8_t>(std::lround(255 * pattern(x, y)));
        source = decoded_source(std::move(f));
      } else {
        source = float_source(s.source_width, s.source_height, [&](std::uint32_t x, std::uint32_t y) {
          const float v = pattern(x, y);
          return Vec4{v, v, v, 1};
        });
      }
      // The factor is the target size over the source size, so a source 12 texels wide drawn 4
      // wide is scaled by 1/3 and the result fills the rectangle asked for exactly.
      const Image small = source.transform(
          scale(static_cast<double>(s.width) / s.source_width, static_cast<double>(s.height) / s.source_height));
      const auto texels = draw(context, small, {0, 0, static_cast<double>(s.width), static_cast<double>(s.height)});
      std::vector<float> green;
      for (const Vec4& texel : texels) green.push_back(texel[1]);
      return green;
    };
  };
  for (const bool planes : {false, true}) {
    for (const Shrink& s : testing_support::kShrinks) {
      SCOPED_TRACE(std::string(s.name) + (planes ? ", two planes" : ", RGBA"));
      const auto checkers = testing_support::inner(s, shrunk(planes)(s, testing_support::checker), 2);
      double sum = 0;
      for (const float v : checkers) sum += v;
      // The mean is checked at every ratio, while the single texels are checked below only at
      // ratios where each of them should come out at one half.
      EXPECT_NEAR(sum / static_cast<double>(checkers.size()), 0.5, 1e-3);
      // Two planes are scaled as the mean of their bilinear picture over each target pixel, which at 3:1 weighs
      // a checker's texels a little unevenly (the mean stays exact).
      if (std::string_view(s.name) != "1.5:1" && !(planes && std::string_view(s.name) == "3:1")) {
        const auto [low, high] = testing_support::checker_range(s, shrunk(planes), 2);
        EXPECT_NEAR(low, 0.5f, 1e-3f);
        EXPECT_NEAR(high, 0.5f, 1e-3f);
      }
      testing_support::expect_mirrored_impulses(s, shrunk(planes), 1e-3f);
    }
  }
}

TEST(FrameRun, ADryRunCopiesAndPublishesNothing) {
  auto backend = std::make_unique<TestBackend>();
  TestBackend& counted = *backend;
  const auto context = Context::create(std::move(backend));
  const Image source = decoded_source(nv12_frame(8, 8));
  // Declared outside the block so that the finished frame can still be looked at after the
  // compiling frame is gone.
  FinishedFrame done;
  {
    Compiling compiling(context, true);
    const Tex out = output_over(*context, {0, 0, 8, 8});
    Expr e = compiling.frame.fuse(source.vantle_opacity(0.5), {0, 0, 8, 8});
    compiling.frame.fused_into(out, TextureFormat::rgba8, std::move(e));
    // A dry run still lists the conversion and the fused pass, as a real frame would. Both counts
    // are taken before finish(), which empties the pass list.
    EXPECT_EQ(compiling.passes(PassProgram::nv12).size(), 1u);
    EXPECT_EQ(compiling.passes(PassProgram::fused).size(), 1u);
    done = std::move(compiling.frame).finish();
  }
  EXPECT_EQ(counted.writes, 0);
  EXPECT_TRUE(done.uploads.leaves.empty());
  // The cell is still empty, so the next real frame has to upload the planes itself and cannot
  // pick up textures that were never written.
  EXPECT_EQ(source.as<Node::Source>()->textures->textures, nullptr);
}

TEST(FrameRun, ATimedFrameLeavesItsPassTimesPending) {
  // Set before the context is made, since the profile is expected to be there as soon as the
  // context exists.
  const ScopedEnv profiled("CORVELIN_CI_PROFILE", "1");
  const auto context = test_context();
  ASSERT_NE(context->profile(), nullptr);
  draw(context, grey_source(4, 4).vantle_opacity(0.5), {0, 0, 4, 4});
  const auto labels = context->profile()->take_pending_labels();
  ASSERT_TRUE(labels.has_value());
  // One label for each pass in the order they run: the source is drawn into its texture first,
  // then the fused pass covers the 4 × 4 target, which is 16 texels.
  ASSERT_EQ(labels->size(), 2u);
  EXPECT_EQ((*labels)[0].label, "rgba");
  EXPECT_EQ((*labels)[1].label, "fused");
  EXPECT_EQ((*labels)[1].texels, 16);
}

TEST(LeafTextures, PublishingKeepsWhatTheCellAlreadyHas) {
  // A Tex without a texture behind it, told apart by its x origin. The checks below read that
  // origin to see which of two candidates a cell has kept.
  const auto tex = [](double tag) { return Tex{}.placed(tag, 0, 1, 1); };
  const auto leaves = [&](std::uint64_t generation, std::uint64_t number, std::optional<double> base,
                          std::vector<std::pair<LeafTextures::Level, double>> levels) {
    auto made = std::make_shared<LeafTextures>(std::nullopt, generation, number,
                                               base ? std::optional<Tex>(tex(*base)) : std::nullopt);
    for (const auto& [level, tag] : levels) made->set_level(level, tex(tag));
    return made;
  };
  const struct {
    const char* name;
    std::shared_ptr<LeafTextures> held;
    std::shared_ptr<LeafTextures> made;
    bool replaced;
    std::optional<double> base;
    std::size_t levels;
  } cases[] = {
      {"an empty cell", nullptr, leaves(3, 0, 2, {}), true, 2, 0},
      {"the same generation", leaves(3, 0, 1, {{{1, 1}, 1}}), leaves(3, 0, 2, {{{1, 1}, 2}, {{2, 2}, 2}}), false, 1, 2},
      {"the same generation, no base yet", leaves(3, 0, std::nullopt, {}), leaves(3, 0, 2, {}), false, 2, 0},
      {"an older generation", leaves(2, 0, 1, {{{1, 1}, 1}}), leaves(3, 0, 2, {}), true, 2, 0},
      {"a newer generation", leaves(4, 0, 1, {}), leaves(3, 0, 2, {{{1, 1}, 2}}), false, 1, 0},
      {"another context", leaves(5, 1, 1, {}), leaves(3, 0, 2, {}), true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cell = std::make_shared<TextureCell>();
    cell->textures = c.held;
    publish_leaves({{cell, c.made}});
    ASSERT_NE(cell->textures, nullptr);
    // Comparing the pointers tells a replaced object from one that was added to, which the base
    // and the level count alone could not always do.
    EXPECT_EQ(cell->textures == c.made, c.replaced);
    const std::optional<Tex> base = cell->textures->base();
    EXPECT_EQ(base.has_value(), c.base.has_value());
    if (base && c.base) {
      EXPECT_EQ(base->origin_x, *c.base);
    }
    EXPECT_EQ(cell->textures->level_count(), c.levels);
    if (c.levels == 2) {
      // Both sides had this level, tagged 1 in the cell and 2 in the newcomer, so a 1 shows that
      // publishing did not overwrite it.
      EXPECT_EQ(cell->textures->level({1, 1})->origin_x, 1);
    }
  }
}

}  // namespace
}  // namespace corvelin::image
