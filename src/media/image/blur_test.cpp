/*
 * Tests blurs from the arithmetic up: reduction and tap counts, the layout of the parameter
 * vectors, which passes a frame records, and finally the texels drawn. The two ways of running a
 * pass, and fusing on and off, are compared for exact equality. Only the comparison with the
 * closed-form Gaussian has a tolerance, because a reduced grid approximates it.
 */
#include "media/image/blur.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "media/image/kernels/gaussian.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Colours are multiplied by the alpha drawn first, so no component exceeds it. The fixed seed
// makes each run of a build see the same pixels.
Image random_source(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  return float_source(w, h, [&](auto, auto) {
    const float a = unit(rng);
    return Vec4{unit(rng) * a, unit(rng) * a, unit(rng) * a, a};
  });
}

TEST(Blur, ReductionAndTaps) {
  // Pairs straddle the thresholds: 15.9 / 8 is just under 2 and stays at full resolution, 16 / 8
  // reaches it; 511 / 8 is just under 64 and gives 32, 512 / 8 reaches the cap.
  const struct {
    double sigma;
    std::uint32_t reduction;
  } cases[] = {{0.5, 1}, {15.9, 1}, {16, 2}, {31.9, 2}, {32, 4}, {511, 32}, {512, 64}, {4096, 64}, {kNaN, 1}};
  for (const auto& c : cases) EXPECT_EQ(blur_reduction(c.sigma), c.reduction) << c.sigma;
  // 4 * 15.9 = 63.6 rounds up to 64, so a blur at full resolution just below the threshold still
  // fits the tiled pass.
  EXPECT_EQ(blur_taps(15.9), 64u);
  EXPECT_EQ(blur_taps(0.1), 1u);
  EXPECT_EQ(blur_taps(kNaN), 1u);
  EXPECT_EQ(blur_taps(std::numeric_limits<double>::infinity()), kBlurMostTaps);
}

TEST(Blur, ParamsCarryWeightsAndAFullRowWhileTheyFit) {
  const std::vector<Vec4> p64 = blur_params(15.9, 64);
  // One header, 65 weights in 17 vectors, and a row of 136 floats in 34. The row therefore starts
  // at index 18, the last number of the header.
  ASSERT_EQ(p64.size(), 1u + 17 + 34);
  EXPECT_EQ(p64[0], (Vec4{15.9f, 64, 1, 18}));
  const auto w = [](std::size_t k) { return gauss_box(static_cast<float>(k), 15.9f); };
  EXPECT_EQ(p64[1][0], w(0));
  // Weight 64 is the first component of the seventeenth weight vector; the other three are
  // padding.
  EXPECT_EQ(p64[17][0], w(64));
  EXPECT_EQ(p64[17][1], 0.0f);
  // The full row runs from the weight of −64 to that of +64.
  EXPECT_EQ(p64[18][0], w(64));
  // The centre weight is entry 64 of the row, which is 16 vectors in.
  EXPECT_EQ(p64[18 + 16][0], w(0));
  EXPECT_EQ(p64[18 + 32][0], w(64));
  EXPECT_EQ(p64[18 + 32][1], 0.0f);

  // With n = 100 the total is 1 + 26 + 52 = 79 vectors and the row fits; with 150 it would be 1 +
  // 38 + 77 = 116, over the limit of 96. With 379 the weights alone fill it exactly, 1 + 95, and
  // one more tap would need 97, which is where computed weights begin.
  const struct {
    std::uint32_t n;
    float given;
    bool full;
  } cases[] = {{100, 1, true}, {150, 1, false}, {379, 1, false}, {380, 0, false}};
  for (const auto& c : cases) {
    const std::vector<Vec4> p = blur_params(100, c.n);
    EXPECT_EQ(p[0][2], c.given) << c.n;
    EXPECT_EQ(p[0][3] > 0, c.full) << c.n;
    EXPECT_LE(p.size(), kMaxParams) << c.n;
    if (c.given == 0) {
      EXPECT_EQ(p.size(), 1u);
    }
  }
}

TEST(Blur, PathsAndGridsAtTheThresholds) {
  const Image source = random_source(64, 64, 1);
  // tiled and plain count the two Gaussian passes by the way they run. The halvings appear either
  // as one halve_level pass or as single halve passes, where twelve stand for six in each
  // direction. units is the reduction, seen as the size of a texel in the result.
  const struct {
    const char* name;
    double sigma;
    bool fuse;
    std::size_t tiled, plain, halve_level, halve;
    double units;
  } cases[] = {
      {"15.9 at full resolution", 15.9, true, 2, 0, 0, 0, 1},
      {"15.9, fuse off", 15.9, false, 0, 2, 0, 0, 1},
      {"16 on a grid halved once", 16, true, 2, 0, 1, 0, 2},
      {"16, fuse off", 16, false, 0, 2, 0, 2, 2},
      {"512 halved six times", 512, true, 2, 0, 0, 12, 64},
      {"4096 needs more than 64 taps", 4096, true, 0, 2, 0, 12, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context(c.fuse));
    const View v = compiling.frame.view(source.applying_gaussian_blur(c.sigma), {0, 0, 64, 64});
    std::size_t plain = 0;
    // Other draws also run as plain ops, so the Gaussian ones are picked out by op number.
    for (const Pass* p : compiling.passes(PassProgram::op)) {
      if (p->op == op_number(Op::gaussian_x) || p->op == op_number(Op::gaussian_y)) ++plain;
    }
    EXPECT_EQ(compiling.passes(PassProgram::blur).size(), c.tiled);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(compiling.passes(PassProgram::halve_level).size(), c.halve_level);
    EXPECT_EQ(compiling.passes(PassProgram::halve).size(), c.halve);
    ASSERT_NE(v.tex(), nullptr);
    EXPECT_EQ(v.tex()->units_x, c.units);
    EXPECT_EQ(v.tex()->units_y, c.units);
  }

  // One pass on its own: the tiled pass needs given weights with a full row, at most 64 taps a side and a
  // whole-number rectangle.
  const struct {
    const char* name;
    Rect r;
    std::uint32_t n;
    bool tiled;
  } passes[] = {
      {"64 taps", {0, 0, 8, 8}, 64, true},
      {"65 taps", {0, 0, 8, 8}, 65, false},
      {"half-way rectangle", {0.5, 0, 8, 8}, 8, false},
  };
  for (const auto& c : passes) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context());
    // Already on the whole-texel grid, so blur_pass adds no draw of its own before the tiled pass;
    // the count of one pass below depends on this.
    const View v = View::texture(compiling.frame.texture(8, 8, 0, 0, 1, 1), true);
    compiling.frame.blur_pass(c.r, 1, v, blur_params(5, c.n));
    ASSERT_EQ(compiling.frame.passes().size(), 1u);
    const Pass& p = compiling.frame.passes()[0];
    EXPECT_EQ(p.program == PassProgram::blur, c.tiled);
    EXPECT_EQ(p.op, op_number(Op::gaussian_y));
    EXPECT_EQ(p.label(), c.tiled ? "blur1" : "op15");
  }
}

// The texels of a half-float texture as their stored bits.
std::vector<std::uint8_t> stored(Context& context, const Tex& t) {
  std::vector<std::uint8_t> bytes(texture_bytes(t.width(), t.height(), t.texture()->format()));
  context.backend().read(*t.texture(), bytes);
  return bytes;
}

TEST(Blur, TiledAndPlainPassesGiveTheSameBits) {
  const Image source = random_source(29, 19, 2);
  const struct {
    const char* name;
    std::uint32_t axis;
    std::uint32_t n;
    bool clear_edge;
    std::optional<Rect> crop;
    Rect r;
  } cases[] = {
      {"across", 0, 5, true, std::nullopt, {-7, -3, 40, 25}},
      {"down", 1, 5, true, std::nullopt, {-7, -3, 40, 90}},
      {"across, edge repeated", 0, 64, false, std::nullopt, {-2, 0, 150, 19}},
      {"down, edge repeated", 1, 64, false, std::nullopt, {0, -70, 29, 160}},
      {"down through a crop", 1, 9, true, Rect{2.5, 3, 20, 10.25}, {0, 0, 29, 19}},
      {"across through a crop", 0, 9, false, Rect{2.5, 3, 20, 10.25}, {0, 0, 29, 19}},
  };
  for (const HalfStorage half : {HalfStorage::f32, HalfStorage::f16}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto context = test_context(std::make_unique<TestBackend>(half));
      // Declared outside the block so that the textures can still be read once the frame is gone.
      Tex tiled;
      Tex plain;
      {
        Compiling compiling(context);
        Frame& f = compiling.frame;
        View v = View::texture(f.leaf(*source.as<Node::Source>()), c.clear_edge);
        if (c.crop) v = View::prepend(std::move(v), {*c.crop, {}, StepKind::crop});
        // A sigma of n / 4 is the one for which blur_taps gives n: 1.25 gives 5 taps.
        const std::vector<Vec4> params = blur_params(c.n / 4.0, c.n);
        tiled = f.blur_pass(c.r, c.axis, v, params);
        // Without this check a fall back to the plain op would compare that op with itself and
        // pass.
        ASSERT_EQ(f.passes().back().program, PassProgram::blur);
        plain = f.pass(c.r, op_number(c.axis == 0 ? Op::gaussian_x : Op::gaussian_y), {v}, params);
        FinishedFrame done = std::move(f).finish();
        // Until here the passes are only recorded; running them fills both textures.
        done.run(context->backend(), nullptr);
      }
      // Comparing bytes is stricter than comparing floats: 0 and -0 differ, and a NaN matches only
      // the same bits.
      EXPECT_EQ(stored(*context, tiled), stored(*context, plain));
    }
  }
}

TEST(Blur, FusedAndUnfusedBlursAgree) {
  const Image source = random_source(40, 30, 3);
  const Rect r{-20, -20, 80, 70};
  // The first three run at full resolution, 16 on a grid halved once and 37 on one halved twice.
  for (const double sigma : {0.7, 6.0, 15.9, 16.0, 37.0}) {
    SCOPED_TRACE(sigma);
    const Image blurred = source.applying_gaussian_blur(sigma);
    EXPECT_EQ(draw(test_context(true), blurred, r, true), draw(test_context(false), blurred, r, false));
  }
}

// A blurred white square against the continuous Gaussian of the square, sampled at pixel centres.
TEST(Blur, ReducedBlursFollowTheGaussian) {
  const Image square = float_source(32, 32, [](auto, auto) { return Vec4{1, 1, 1, 1}; });
  const Rect r{-48, -48, 128, 128};
  // The share of a Gaussian centred at x that falls on the side from 0 to 32. At x = 16 with sigma
  // 16 this is the part within one sigma, about 0.68. The Gaussian is separable, so the product
  // over x and y is the square's value.
  const auto expected = [](double sigma, double x) {
    const double s = sigma * std::sqrt(2.0);
    return 0.5 * (std::erf((32 - x) / s) - std::erf((0 - x) / s));
  };
  // 6 covers full resolution, 16 and 20 a reduction of 2, and 40 a reduction of 4.
  for (const double sigma : {6.0, 16.0, 20.0, 40.0}) {
    SCOPED_TRACE(sigma);
    const std::vector<Vec4> texels = draw(test_context(), square.applying_gaussian_blur(sigma), r);
    double worst = 0;
    for (std::size_t i = 0; i < texels.size(); ++i) {
      // Texels come row by row, and 128 is the width of r; the half moves to the pixel's centre.
      const double x = r.x + static_cast<double>(i % 128) + 0.5;
      const double y = r.y + static_cast<double>(i / 128) + 0.5;
      worst = std::max(worst, std::fabs(texels[i][3] - expected(sigma, x) * expected(sigma, y)));
    }
    EXPECT_LT(worst, 0.01);
  }
}

}  // namespace
}  // namespace corvelin::image
