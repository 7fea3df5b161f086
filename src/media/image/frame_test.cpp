/*
 * Builds small image graphs and asserts on what the frame compiler records for them: the steps of
 * a view, the shape of a fused expression, and the number, order, size, cost and text of the
 * passes. Two routes run through the tests. `view` turns an image and a request into a source plus
 * the steps to read it, adding passes where a texture has to be drawn first, while `fuse` yields
 * an expression that `fused_into` draws into a given target. Passes pile up in the frame, so the
 * tests that count them per case build a fresh `Compiling` for each one. `finish` consumes the
 * frame and groups its passes into chunks, so a test that needs the raw passes reads them before
 * that call.
 */
#include "media/image/frame.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "media/image/filter.h"
#include "media/image/testing/frame_test_support.h"
#include "media/image/testing/geometry_test_support.h"

namespace corvelin::image {
namespace {

// A NaN fails every ordered comparison, so a rectangle holding one can slip past a plain `width <=
// 0` test.
const double kFrameTestNaN = std::nan("");

Image opaque(double r, double g, double b) { return Image::color(RGBA{r, g, b, 1}); }

// The last two fields of an `Affine` are the translation, and the first and fourth scale x and y.
Affine frame_scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
Affine frame_shift(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

// Returns a reference in both cases, so the fallback for a pass without a program has to be
// static. Otherwise the reference belongs to the string held by the pass and must not be used
// after the pass is gone.
const std::string& program_of(const Pass& pass) {
  static const std::string none;
  return pass.fused != nullptr ? *pass.fused : none;
}

// Covers requests that are themselves void as well as valid requests that the image does not
// touch. In the second group the gap can be narrow: a 4 wide source shifted by 5 covers x 5 to 9,
// one unit past a request ending at 4. The source shifted by -6 covers y -6 to -2, which stays
// clear of y 0 despite the half-unit shift in x.
TEST(FrameCompiler, RequestsForNothingAddNoPass) {
  const Image source = grey_source(4, 4);
  const Image kernel = source.vantle_opacity(0.5);
  const Image flat = Image::source(SourcePixels{SourcePixels::Rgba8{}}, 0, 3);
  const struct {
    const char* name;
    Image image;
    Rect r;
  } cases[] = {
      {"null request", kernel, kNullRect},
      {"zero width", kernel, {0, 0, 0, 4}},
      {"negative height", source, {0, 0, 4, -1}},
      {"not a number", kernel.composited_over(source), {kFrameTestNaN, 0, 4, 4}},
      {"infinite origin", opaque(1, 0, 0), {-std::numeric_limits<double>::infinity(), 0, 4, 4}},
      {"crop missing the request", kernel.cropped({0, 0, 2, 2}), {3, 3, 1, 1}},
      {"source beyond the reach of the request", source.transform(frame_shift(5, 0)), {0, 0, 4, 4}},
      {"source below the request", source.transform(frame_shift(0.5, -6)), {0, 0, 4, 4}},
      {"zero-sized source", flat, {0, 0, 4, 4}},
      {"empty image", Image(), {0, 0, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context());
    EXPECT_TRUE(compiling.frame.view(c.image, c.r).is_clear());
    // `view` and `fuse` share one frame here, so the empty pass list checked below vouches for
    // both of them.
    const Expr e = compiling.frame.fuse(c.image, c.r);
    const auto* read = std::get_if<Expr::Read>(&e.kind);
    // An empty result may take two forms, a clear expression or a read of a clear view. Both are
    // accepted, since neither needs a texture.
    EXPECT_TRUE(std::holds_alternative<Expr::Clear>(e.kind) || (read != nullptr && read->view.is_clear()));
    EXPECT_TRUE(compiling.frame.passes().empty());
  }
}

// A crop costs a step when the request reaches past it and is dropped when the request lies
// inside. The crop spans 1 to 7 on both axes: a request of 2 to 5 stays inside and gets the bare
// source or kernel, while 0 to 8 sticks out by one unit on each side and gets a crop step, or a
// clip around the kernel.
TEST(FrameCompiler, CropsAddOneStepOnlyWhereTheyCut) {
  const Image source = grey_source(8, 8);
  const Image cropped = source.cropped({1, 1, 6, 6});
  const Image fusable = source.vantle_opacity(0.5).cropped({1, 1, 6, 6});
  Compiling compiling(test_context());
  Frame& f = compiling.frame;

  EXPECT_TRUE(f.view(cropped, {2, 2, 3, 3}).steps.empty());
  EXPECT_TRUE(std::holds_alternative<Expr::Kernel>(f.fuse(fusable, {2, 2, 3, 3}).kind));

  const View cut = f.view(cropped, {0, 0, 8, 8});
  ASSERT_EQ(cut.steps.size(), 1u);
  EXPECT_EQ(cut.steps[0].kind, StepKind::crop);
  EXPECT_EQ(cut.steps[0].rect, (Rect{1, 1, 6, 6}));
  const Expr clipped = f.fuse(fusable, {0, 0, 8, 8});
  const auto* clip = std::get_if<Expr::Clip>(&clipped.kind);
  ASSERT_NE(clip, nullptr);
  // There is no transform between the request and the crop, so the clip can test the position as
  // it stands and carries no map.
  EXPECT_FALSE(clip->map.has_value());
  EXPECT_TRUE(std::holds_alternative<Expr::Kernel>(clip->child->kind));
}

TEST(FrameCompiler, TransformsReadThroughOneMergedMap) {
  const Image source = grey_source(8, 8);
  // Transforms with different halving flags stay two nodes, yet read through one step.
  const Image twice = source.transform(frame_scale(2, 2)).transform(frame_shift(3, 1), false);
  // Checks the graph before the view. If the two transforms had already been joined when the image
  // was built, a single step below would prove nothing about merging inside `view`.
  ASSERT_NE(twice.as<Node::Transform>(), nullptr);
  ASSERT_NE(twice.as<Node::Transform>()->child.as<Node::Transform>(), nullptr);
  Compiling compiling(test_context());
  // The request is exactly the image's extent: 8 units doubled to 16 and moved to (3, 1). No crop
  // can therefore join the map in the step list.
  const View v = compiling.frame.view(twice, {3, 1, 16, 16});
  ASSERT_EQ(v.steps.size(), 1u);
  EXPECT_EQ(v.steps[0].kind, StepKind::map);
  // The map runs from output to source, the inverse of the transforms. Output is 2s + (3, 1), so s
  // = 0.5p - (1.5, 0.5); the output corner (3, 1) lands on source (0, 0).
  EXPECT_EQ(v.steps[0].map, (Affine{0.5, 0, 0, 0.5, -1.5, -0.5}));

  // A map in front of a plain colour changes nothing.
  const Image moved_colour(Node{Node::Transform{std::nullopt, frame_scale(2, 2), opaque(1, 0, 0)}}, kInfiniteRect);
  const View colour = compiling.frame.view(moved_colour, {0, 0, 4, 4});
  EXPECT_TRUE(colour.steps.empty());
  EXPECT_TRUE(std::holds_alternative<View::Colour>(colour.source));
}

TEST(FrameCompiler, ViewsLongerThanAPassReadsAreDrawnFlat) {
  // Three crops, each cutting another side and each moved by a transform: six steps, as many as a pass
  // reads.
  Image image = grey_source(16, 16);
  // Each rectangle is far larger than the image on three sides, so it cuts on one. The first
  // removes the column x 0 to 1, the second the row y 0 to 1, and the third, ending at x 17, the
  // last column of an image that two shifts have moved to end at 18. The shifts between them keep
  // the crops from being neighbours in the graph.
  for (const Rect& crop : {Rect{1, -100, 200, 300}, Rect{-100, 1, 300, 200}, Rect{-100, -100, 117, 300}}) {
    image = image.cropped(crop).transform(frame_shift(1, 0));
  }
  // Reaches beyond the image on all sides, so that no crop can be dropped for lying outside the
  // request.
  const Rect wide{-10, -10, 60, 40};
  {
    Compiling compiling(test_context());
    const View v = compiling.frame.view(image, wide);
    EXPECT_EQ(v.steps.size(), 6u);
    EXPECT_TRUE(compiling.passes(PassProgram::op).empty());
  }
  // A crop of the fourth side: the six-step view is drawn over what it was asked for, then cropped.
  Compiling compiling(test_context());
  // The image now ends at y 16, so a crop ending at y 14 cuts the one side left untouched and
  // would need a seventh step.
  const View v = compiling.frame.view(image.cropped({-100, -100, 300, 114}), wide);
  const auto flat = compiling.passes(PassProgram::op);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0]->op, 0u);
  EXPECT_EQ(flat[0]->inputs[0].sampler.step_count, 6);
  // The drawn area is the request met with the new crop, not the image's own extent: y runs from
  // -10 to 14, giving 24 rows, and x keeps the full 60 of the request.
  EXPECT_EQ(flat[0]->target.origin_y, -10);
  EXPECT_EQ(flat[0]->target.width(), 60u);
  EXPECT_EQ(flat[0]->target.height(), 24u);
  ASSERT_EQ(v.steps.size(), 1u);
  EXPECT_EQ(v.steps[0].kind, StepKind::crop);
  const auto* read = std::get_if<View::Texture>(&v.source);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->clear_edge);
  // The view must read the very texture that the pass wrote; a crop over some other texture would
  // satisfy the checks above it.
  EXPECT_EQ(read->tex.texture(), flat[0]->target.texture());
}

// Inputs are numbered in the order the tree is walked, front layer first, and a value is named
// once its operands are. The inner composite is therefore v4, and the outer one takes v1 and v4.
// `z` fills the operand slot that a two-input kernel leaves empty. The program is compared as a
// whole string, so a change in naming or line order fails here.
TEST(FrameCompiler, AFusedCompositeNamesItsInputsAndValuesInPostOrder) {
  const Image a = grey_source(4, 4, 0.2f);
  const Image b = grey_source(4, 4, 0.4f);
  const Image image = a.composited_over(b.composited_over(opaque(0, 0, 1)));
  Compiling compiling(test_context());
  const Tex out = output_over(*compiling.context, {0, 0, 4, 4});
  compiling.frame.fused_into(out, TextureFormat::rgba8, compiling.frame.fuse(image, {0, 0, 4, 4}));
  const auto fused = compiling.passes(PassProgram::fused);
  ASSERT_EQ(fused.size(), 1u);
  EXPECT_EQ(program_of(*fused[0]),
            "s0: texture, clear edge\n"
            "s1: texture, clear edge\n"
            "s2: colour\n"
            "v1 = s0(p)\n"
            "v2 = s1(p)\n"
            "v3 = s2(p)\n"
            "v4 = k1(v2, v3, z, 0)\n"
            "v5 = k1(v1, v4, z, 0)\n"
            "return v5\n");
  EXPECT_EQ(fused[0]->op, kFusedOpValue);
  EXPECT_EQ(fused[0]->format, TextureFormat::rgba8);
  EXPECT_EQ(fused[0]->target.texture(), out.texture());
  // The colour takes up slot 2 but has no texture to bind, so three inputs count as two bound
  // ones.
  EXPECT_EQ(fused[0]->bound_inputs(), 2u);
  EXPECT_EQ(fused[0]->inputs[2].sampler.kind, SamplerKind::colour);
  // The sources' uploads come first.
  EXPECT_EQ(compiling.passes(PassProgram::rgba).size(), 2u);
  // The fused pass reads the textures that the uploads fill, so it has to be recorded after them.
  EXPECT_EQ(compiling.frame.passes().back().program, PassProgram::fused);
}

// A layer that lies wholly outside what is drawn (a caption beside a picture-in-picture part) is neither uploaded
// nor read, and the composite it lay over is drawn as it is.
TEST(FrameCompiler, ALayerMissingTheRequestIsLeftOut) {
  // The shift puts the layer at x 9 to 13, well clear of a request ending at x 4.
  const Image far = grey_source(4, 4, 0.2f).transform(frame_shift(9, 0.5));
  const Image under = grey_source(4, 4, 0.4f).composited_over(opaque(0, 0, 1));
  const auto context = test_context();
  const Rect r{0, 0, 4, 4};
  {
    Compiling compiling(context);
    compiling.frame.fused_into(output_over(*compiling.context, r), TextureFormat::rgba8,
                               compiling.frame.fuse(far.composited_over(under), r));
    const auto fused = compiling.passes(PassProgram::fused);
    ASSERT_EQ(fused.size(), 1u);
    // The program has one composite rather than two, and its numbering starts at s0 as if the far
    // layer had never been there.
    EXPECT_EQ(program_of(*fused[0]),
              "s0: texture, clear edge\n"
              "s1: colour\n"
              "v1 = s0(p)\n"
              "v2 = s1(p)\n"
              "v3 = k1(v1, v2, z, 0)\n"
              "return v3\n");
    EXPECT_EQ(compiling.passes(PassProgram::rgba).size(), 1u);
  }
  // Compares the drawn results too, as a shorter program would be of no use if dropping the layer
  // changed the picture.
  EXPECT_EQ(draw(context, far.composited_over(under), r), draw(context, under, r));
}

// Looks for one characteristic line in each program. The first four requests stay inside the
// image's extent, so no clip is involved: the scaled rectangle, for example, covers 1 to 17 and is
// asked for 2 to 10. The last one starts at x -2, outside the extent, and so multiplies the
// kernel's value by a coverage term. That term uses index 1, where the kernel itself uses 0.
TEST(FrameCompiler, KernelsAndGeneratorsEmitTheirArguments) {
  const Image source = grey_source(8, 8);
  const Image rounded = Image::generate(Filter{Filter::RoundedRectangle{2, {0, 0, 8, 8}, {1, 1, 1, 1}}});
  const Image scaled_rounded = rounded.transform({2, 0, 0, 2, 1, 1});
  const struct {
    const char* name;
    Image image;
    Rect r;
    std::string line;
  } cases[] = {
      {"one input", source.vantle_opacity(0.5), {0, 0, 8, 8}, "v2 = k30(v1, z, z, 0)\n"},
      {"generator", rounded, {1, 1, 6, 6}, "v1 = g20(p, 0)\n"},
      {"generator with a pushed map", scaled_rounded, {2, 2, 8, 8}, "v1 = g20(mapped(p, 3), 0)\n"},
      {"two inputs and parameters",
       source.filter(Filter{Filter::Dissolve{0.5, grey_source(8, 8)}}),
       {0, 0, 8, 8},
       "v3 = k6(v1, v2, z, 0)\n"},
      {"a clip at the extent's edge", source.vantle_opacity(0.5), {-2, 0, 8, 8}, "v3 = v2 * coverage(p, 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context());
    compiling.frame.fused_into(output_over(*compiling.context, c.r), TextureFormat::rgba8,
                               compiling.frame.fuse(c.image, c.r));
    const auto fused = compiling.passes(PassProgram::fused);
    ASSERT_EQ(fused.size(), 1u);
    EXPECT_NE(program_of(*fused[0]).find(c.line), std::string::npos) << program_of(*fused[0]);
  }
}

TEST(FrameCompiler, TreesTooBigForOnePassAreSplit) {
  Image nine = grey_source(4, 4);
  // One source plus eight more laid over it gives nine textures, one more than the first pass
  // binds below. The newest layer is the outermost, so the nested remainder holds the other eight.
  for (int i = 0; i < 8; ++i) nine = grey_source(4, 4, 0.1f * i).composited_over(nine);
  // A cube with 2 entries per side needs 2 * 2 * 2 = 8 entries of four floats, 32 in all. Red
  // varies fastest and each entry equals its own corner, so the cube maps colours to themselves.
  const auto data = std::make_shared<const std::vector<float>>(std::vector<float>{
      0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1});
  const Filter cube{Filter::ColorCube{2, data}};
  const Image two_cubes = grey_source(4, 4).filter(cube).filter(cube);

  const struct {
    const char* name;
    Image image;
    std::size_t first_inputs;
  } cases[] = {{"nine inputs", nine, 8}, {"two colour cubes", two_cubes, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context());
    compiling.frame.fused_into(output_over(*compiling.context, {0, 0, 4, 4}), TextureFormat::rgba8,
                               compiling.frame.fuse(c.image, {0, 0, 4, 4}));
    const auto fused = compiling.passes(PassProgram::fused);
    ASSERT_EQ(fused.size(), 2u);
    // The heavier part is drawn first into a half-float texture of its own, then read as one input.
    EXPECT_EQ(fused[0]->format, TextureFormat::rgba16f);
    EXPECT_EQ(fused[0]->bound_inputs(), c.first_inputs);
    // The drawn part sits behind the outer layer or is the sole input, so in both cases it is the
    // last one bound.
    const PassInput& last = fused[1]->inputs[fused[1]->bound_inputs() - 1];
    ASSERT_TRUE(last.texture.has_value());
    EXPECT_EQ(last.texture->texture(), fused[0]->target.texture());
    EXPECT_TRUE(last.sampler.clear_edge);
    // Node identity tells which case is running. With two cubes both passes carry an auxiliary
    // texture, one cube apiece; with nine plain inputs neither does.
    EXPECT_EQ(fused[0]->aux0.has_value(), c.image.shared_node() == two_cubes.shared_node());
    EXPECT_EQ(fused[1]->aux0.has_value(), c.image.shared_node() == two_cubes.shared_node());
  }
}

// An empty sample list asks for no part of the input. The pass is still recorded, but its input
// becomes a clear sampler with no texture, so the source is not needed at all.
TEST(FrameCompiler, AKernelWithNoSamplesReadsItsInputAsTransparent) {
  const Image source = grey_source(8, 8);
  const Image blurred = Image::pixel(Op::motion_blur_samples, {source}, std::vector<Vec4>(kMotionBlurParamCount),
                                     Roi{Roi::Samples{}}, source.extent());
  Compiling compiling(test_context());
  compiling.frame.view(blurred, {0, 0, 8, 8});
  const auto ops = compiling.passes(PassProgram::op);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]->op, 39u);
  EXPECT_EQ(ops[0]->inputs[0].sampler.kind, SamplerKind::clear);
  EXPECT_FALSE(ops[0]->inputs[0].texture.has_value());
}

// A clamp repeats the edge of its child, so the wide request adds nothing to what the child must
// supply. The child covers x 0 to 0.5, which rounds outwards to a single texel at origin 0 instead
// of the 20 units requested.
TEST(FrameCompiler, AClampOfAChildNarrowerThanAUnitAsksOnlyForTheChild) {
  const Image narrow =
      Image::pixel(Op::opacity, {grey_source(4, 4)}, {Vec4{0.5f, 0, 0, 0}}, Roi{}, {0, 0, 0.5, 4}).clamped_to_extent();
  ASSERT_NE(narrow.as<Node::Clamp>(), nullptr);
  Compiling compiling(test_context());
  const View v = compiling.frame.view(narrow, {-5, -5, 20, 20});
  ASSERT_EQ(v.steps.size(), 1u);
  EXPECT_EQ(v.steps[0].kind, StepKind::clamp);
  ASSERT_NE(v.tex(), nullptr);
  EXPECT_EQ(v.tex()->origin_x, 0);
  EXPECT_EQ(v.tex()->width(), 1u);
}

// Halving stops while the remaining map still shrinks by a factor between 1 and 2. At a quarter
// the map steps over 4 units, and texels of 2 units leave a factor of 2; at a tenth, texels of 8
// units leave 10 / 8 = 1.25. The kernel cases need fewer halving passes than their units suggest
// because the first halving happens as the kernel is drawn: unfused, four single-axis passes take
// it from 2 units to 8.
TEST(FrameCompiler, StrongMinificationsReadHalvedLevels) {
  const Image kernel = grey_source(64, 64).vantle_opacity(0.5);
  const Image rgba = grey_source(64, 64);
  const Image nv12 = decoded_source(nv12_frame(64, 64));
  const Image even = decoded_source(nv12_frame(16, 8));
  const Image odd = decoded_source(nv12_frame(17, 8));
  const struct {
    const char* name;
    Image image;
    bool fuse;
    std::size_t halve, halve_level, nv12, nv12_level;
    double units;
  } cases[] = {
      {"a kernel at a quarter", kernel.transform(frame_scale(0.25, 0.25)), true, 0, 0, 0, 0, 2},
      {"a kernel at a tenth", kernel.transform(frame_scale(0.1, 0.1)), true, 0, 1, 0, 0, 8},
      {"a kernel at a tenth, unfused", kernel.transform(frame_scale(0.1, 0.1)), false, 4, 0, 0, 0, 8},
      {"a source at a quarter", rgba.transform(frame_scale(0.25, 0.25)), true, 0, 1, 0, 0, 2},
      {"two planes halved exactly", even.transform(frame_scale(0.5, 0.5), false), true, 0, 0, 0, 1, 2},
      {"two planes of odd width halved", odd.transform(frame_scale(0.5, 0.5), false), true, 0, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context(c.fuse));
    // Scaled extents can be fractional, 64 * 0.1 = 6.4 for instance, so the request is widened to
    // whole units.
    const View v = compiling.frame.view(c.image, integral(c.image.extent()));
    EXPECT_EQ(compiling.passes(PassProgram::halve).size(), c.halve);
    EXPECT_EQ(compiling.passes(PassProgram::halve_level).size(), c.halve_level);
    EXPECT_EQ(compiling.passes(PassProgram::nv12).size(), c.nv12);
    EXPECT_EQ(compiling.passes(PassProgram::nv12_level).size(), c.nv12_level);
    ASSERT_NE(v.tex(), nullptr);
    EXPECT_EQ(v.tex()->units_x, c.units);
    EXPECT_EQ(v.tex()->units_y, c.units);
    ASSERT_EQ(v.steps.size(), 1u);
    EXPECT_EQ(v.steps[0].kind, StepKind::map);
  }
  // Where halving is allowed a shrunk two-plane source reads no level: it comes in scaled to the output's pixels,
  // with no pass of its own and no map.
  for (const Image& shrunk : {nv12.transform(frame_scale(0.25, 0.25)), even.transform(frame_scale(0.5, 0.5))}) {
    Compiling compiling(test_context());
    const View v = compiling.frame.view(shrunk, integral(shrunk.extent()));
    EXPECT_TRUE(compiling.frame.passes().empty());
    ASSERT_NE(v.tex(), nullptr);
    EXPECT_EQ(v.tex()->units_x, 1);
    EXPECT_EQ(v.tex()->width(), static_cast<std::uint32_t>(shrunk.extent().width));
    EXPECT_TRUE(v.steps.empty());
  }
  // The exact half of a two-plane source is one level pass of half its size.
  Compiling compiling(test_context());
  compiling.frame.view(even.transform(frame_scale(0.5, 0.5), false), {0, 0, 8, 4});
  const auto levels = compiling.passes(PassProgram::nv12_level);
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0]->target.width(), 8u);
  EXPECT_EQ(levels[0]->target.height(), 4u);
  EXPECT_EQ(levels[0]->params[1], (Vec4{1, 1, 16, 8}));
}

// Sizes round up at each halving so that no edge texel is lost: 121 goes to 61, 31, 16, 8 and 4.
// Texels double in width and the origin stays put, so the last texel may reach past the old edge,
// as 61 texels of 2 units cover 122. Two halvings on both axes fit one pass when fusing is on;
// otherwise each axis and each halving takes its own.
TEST(FrameCompiler, HalvedLevelsRoundUpAndWidenTheirTexels) {
  const struct {
    const char* name;
    std::uint32_t hx, hy;
    bool fuse;
    std::uint32_t width, height;
    std::size_t passes;
  } cases[] = {
      {"once across", 1, 0, true, 61, 81, 1},
      {"twice each way in one pass", 2, 2, true, 31, 21, 1},
      {"twice each way, fuse off", 2, 2, false, 31, 21, 4},
      {"five times across", 5, 0, true, 4, 81, 5},
      {"not at all", 0, 0, true, 121, 81, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Compiling compiling(test_context(c.fuse));
    const Tex base = compiling.frame.texture(121, 81, 3, 5, 1, 1);
    const Tex level = compiling.frame.halved(base, c.hx, c.hy);
    EXPECT_EQ(level.width(), c.width);
    EXPECT_EQ(level.height(), c.height);
    EXPECT_EQ(level.units_x, std::ldexp(1.0, static_cast<int>(c.hx)));
    EXPECT_EQ(level.units_y, std::ldexp(1.0, static_cast<int>(c.hy)));
    EXPECT_EQ(level.origin_x, 3);
    EXPECT_EQ(level.origin_y, 5);
    EXPECT_EQ(compiling.frame.passes().size(), c.passes);
  }
}

TEST(FrameCompiler, WorkIsChunkedByItsEstimatedReads) {
  const auto gaussian_frame = [](std::size_t passes) {
    Compiling compiling(test_context());
    const Tex input = compiling.frame.texture(4, 4, 0, 0, 1, 1);
    for (std::size_t i = 0; i < passes; ++i) {
      compiling.frame.pass({0, 0, 1000, 1000}, op_number(Op::gaussian_y), {View::texture(input, true)},
                           std::vector<Vec4>{{3, 14, 0, 0}});
    }
    // A million target texels times 29 reads, which is 14 on either side and one in the middle.
    EXPECT_EQ(compiling.frame.passes().front().cost(), 29'000'000u);
    return std::move(compiling.frame).finish();
  };
  const FinishedFrame fourteen = gaussian_frame(14);
  ASSERT_EQ(fourteen.chunks.size(), 2u);
  // Thirteen passes add up to 377 million reads. The fourteenth would bring that to 406 million
  // and opens a new chunk instead.
  EXPECT_EQ(fourteen.chunks[0].draws.size(), 13u);
  EXPECT_EQ(fourteen.chunks[1].draws.size(), 1u);

  Compiling empty(test_context());
  const FinishedFrame nothing = std::move(empty.frame).finish();
  // A frame without passes still finishes with one chunk, so code that takes the first chunk need
  // not treat it specially.
  ASSERT_EQ(nothing.chunks.size(), 1u);
  EXPECT_TRUE(nothing.chunks[0].draws.empty());
  EXPECT_TRUE(nothing.timed.empty());

  // Timed one pass at a time, every pass is a chunk of its own.
  const ScopedEnv serial("CORVELIN_CI_PROFILE", "serial");
  const FinishedFrame three = gaussian_frame(3);
  EXPECT_EQ(three.chunks.size(), 3u);
  EXPECT_EQ(three.timed.size(), 3u);
  EXPECT_EQ(three.timed[0].label, "op15");
  EXPECT_EQ(three.timed[0].texels, 1e6);
}

// A cost is the number of target texels times the reads made for each. The 10 by 10 target gives
// 100 texels, and the second factor follows the operation, its parameters and its inputs.
TEST(FrameCompiler, PassCostsFollowWhatTheyRead) {
  Compiling compiling(test_context());
  Frame& f = compiling.frame;
  const Tex input = f.texture(4, 4, 0, 0, 1, 1);
  const View read = View::texture(input, true);
  const Rect r{0, 0, 10, 10};
  // A radius of 2.5 reaches 2 whole texels each way, so the window is 5 by 5, or 25 reads.
  f.pass(r, op_number(Op::morphology_maximum), {read}, std::vector<Vec4>{{2.5f, 0, 0, 0}});
  f.pass(r, op_number(Op::zoom_blur), {read, read}, std::vector<Vec4>{{}});
  f.pass(r, op_number(Op::motion_blur_pass), {read}, std::vector<Vec4>{{1.2f, 0, 0, 0}});
  std::vector<Vec4> samples(kMotionBlurParamCount);
  // The read count comes from the parameters, here 5, and not from the length of the vector, which
  // is fixed.
  samples[kMotionBlurSamples] = {5, 0, 0, 0};
  f.pass(r, op_number(Op::motion_blur_samples), {read}, samples);
  // Converting a NaN to an integer is undefined in C++, so the estimate must not take the radius
  // at face value. The expected cost falls back to one read per texel, 100.
  f.pass(r, op_number(Op::morphology_minimum), {View::clear()}, std::vector<Vec4>{{std::nanf(""), 0, 0, 0}});
  // Halving 4 by 4 across leaves 2 by 4 texels, with two reads apiece: 16.
  f.halved(input, 1, 0);
  const std::uint64_t expected[] = {100 * 25, 100 * 2 * 100, 100 * 13, 100 * 5, 100, 2 * 2 * 4};
  ASSERT_EQ(f.passes().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(f.passes()[i].cost(), expected[i]) << i;
}

TEST(FrameCompiler, PassesAreLabelledWhenAsked) {
  // Has to be in force before the frame is built and finished, as the labels are read from the
  // finished draws.
  const ScopedEnv labels("CORVELIN_CI_LABELS", "");
  Compiling compiling(test_context());
  const Rect r{0, 0, 16, 8};
  compiling.frame.fused_into(output_over(*compiling.context, r), TextureFormat::rgba8,
                             compiling.frame.fuse(grey_source(16, 8).vantle_opacity(0.5), r));
  const FinishedFrame done = std::move(compiling.frame).finish();
  ASSERT_EQ(done.draw_count(), 2u);
  // The label joins the program's name and the target's size. The upload comes first, followed by
  // the fused pass that reads it.
  EXPECT_EQ(done.chunks[0].draws[0].label, "ci rgba 16x8");
  EXPECT_EQ(done.chunks[0].draws[1].label, "ci fused 16x8");
}

}  // namespace
}  // namespace corvelin::image
