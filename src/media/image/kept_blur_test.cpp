#include "media/image/kept_blur.h"

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/filter.h"
#include "media/image/frame_finish.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

struct Drawn {
  std::vector<Vec4> texels;
  std::size_t blur_passes = 0;
  std::size_t passes = 0;
};

// One frame of image over r, run and published as a submitted frame is.
Drawn draw_frame(const std::shared_ptr<Context>& context, const Image& image, const Rect& r, bool dry_run = false) {
  const Tex out = output_over(*context, r);
  Drawn drawn;
  {
    Compiling c(context, dry_run);
    c.frame.fused_into(out, TextureFormat::rgba32f, c.frame.fuse(image, r));
    drawn.blur_passes = c.passes(PassProgram::blur).size();
    drawn.passes = c.frame.passes().size();
    for (const Pass& p : c.frame.passes()) {
      if (p.program == PassProgram::op && (p.op == op_number(Op::gaussian_x) || p.op == op_number(Op::gaussian_y)))
        ++drawn.blur_passes;
    }
    FinishedFrame done = std::move(c.frame).finish();
    if (dry_run) {
      EXPECT_TRUE(done.uploads.blurs.empty());
    }
    for (const bool ran : done.run(context->backend(), nullptr)) EXPECT_TRUE(ran);
    publish_leaves(std::move(done.uploads.leaves));
    publish_kept_blurs(std::move(done.uploads.blurs));
  }
  drawn.texels.resize(std::size_t{out.width()} * out.height());
  context->backend().read(*out.texture(),
                          {reinterpret_cast<std::uint8_t*>(drawn.texels.data()), drawn.texels.size() * sizeof(Vec4)});
  return drawn;
}

// A pane's drop shadow: a dark shape, blurred, moved down by part of a pixel and cut to the canvas.
Image shadow(const Image& blurred) { return blurred.transform(Affine{1, 0, 0, 1, 0, -2.25}).cropped({0, 0, 96, 80}); }

const Image kShape = Image::color(RGBA{0, 0, 0, 0.55}).cropped({30, 20, 40, 30});

// Later frames read the first frame's blur and draw the very pixels a blur drawn afresh gives, on both paths
// of the compiler and at sizes on the full grid and on reduced ones.
TEST(KeptBlur, LaterFramesReadTheFirstOnesBlur) {
  for (const bool fuse : {true, false}) {
    for (const double sigma : {0.7, 6.0, 16.0, 37.0}) {
      SCOPED_TRACE(testing::Message() << "fuse " << fuse << ", sigma " << sigma);
      const Rect r{0, 0, 96, 80};
      const std::vector<Vec4> fresh =
          draw_frame(test_context(fuse), shadow(kShape.applying_gaussian_blur(sigma)), r).texels;
      const auto context = test_context(fuse);
      const Image kept = shadow(kShape.applying_kept_gaussian_blur(sigma));
      const Drawn first = draw_frame(context, kept, r);
      EXPECT_GT(first.blur_passes, 0u);
      EXPECT_EQ(first.texels, fresh);
      for (int frame = 0; frame < 2; ++frame) {
        const Drawn later = draw_frame(context, kept, r);
        EXPECT_EQ(later.blur_passes, 0u);
        EXPECT_EQ(later.texels, fresh);
      }
    }
  }
}

// The kept texture is read only by frames that would have drawn exactly it.
TEST(KeptBlur, BlursAgainWhereTheKeptOneCannotStand) {
  const Rect r{0, 0, 96, 80};
  const Image kept = shadow(kShape.applying_kept_gaussian_blur(6));
  const auto context = test_context();
  ASSERT_GT(draw_frame(context, kept, r).blur_passes, 0u);

  // A dry run learns every pass and leaves nothing to publish.
  EXPECT_GT(draw_frame(context, kept, r, true).blur_passes, 0u);
  EXPECT_EQ(draw_frame(context, kept, r).blur_passes, 0u);

  // Over another area the blur is drawn again, and that one is kept from then on.
  const Rect smaller{10, 10, 60, 50};
  EXPECT_GT(draw_frame(context, kept, smaller).blur_passes, 0u);
  EXPECT_EQ(draw_frame(context, kept, smaller).blur_passes, 0u);

  // A failed frame since (a new generation) and another context never read it.
  context->raise_generation();
  EXPECT_GT(draw_frame(context, kept, r).blur_passes, 0u);
  EXPECT_EQ(draw_frame(context, kept, r).blur_passes, 0u);
  EXPECT_GT(draw_frame(test_context(), kept, r).blur_passes, 0u);

  // A plain blur keeps nothing.
  const Image plain = shadow(kShape.applying_gaussian_blur(6));
  draw_frame(context, plain, r);
  EXPECT_GT(draw_frame(context, plain, r).blur_passes, 0u);
}

// A pane's rounded mask laid over a picture: kept, it is drawn by the first frame alone, and every frame gives
// the pixels the mask computed in place gives; a dry run and another context draw their own.
TEST(KeptIntermediate, LaterFramesReadTheFirstOnesDrawingWithTheSamePixels) {
  const Image picture = Image::color(RGBA{0.2, 0.5, 0.8, 1}).cropped({0, 0, 96, 80});
  const Rect box{30.25, 20.5, 40.5, 30};
  const Image mask = Image::generate(Filter{Filter::RoundedRectangle{9.5, box, RGBA{1, 1, 1, 1}}}).cropped(box);
  const auto masked = [&](const Image& m) { return picture.filter(Filter{Filter::BlendWithAlphaMask{Image{}, m}}); };
  for (const bool fuse : {true, false}) {
    SCOPED_TRACE(testing::Message() << "fuse " << fuse);
    for (const Rect& r : {Rect{0, 0, 96, 80}, Rect{20, 10, 48, 40}}) {
      SCOPED_TRACE(testing::Message() << "area " << r.x << "," << r.y << " " << r.width << "x" << r.height);
      const Drawn fresh = draw_frame(test_context(fuse), masked(mask), r);
      const auto context = test_context(fuse);
      const Image kept = masked(mask.inserting_kept_intermediate());
      const Drawn first = draw_frame(context, kept, r);
      if (fuse) {
        EXPECT_EQ(first.texels, fresh.texels);
      } else {
        // Unfused, the mask reaches the kept texture through a half-float pass, as every unfused input does.
        ASSERT_EQ(first.texels.size(), fresh.texels.size());
        for (std::size_t i = 0; i < fresh.texels.size(); ++i) {
          for (std::size_t k = 0; k < 4; ++k) ASSERT_NEAR(first.texels[i][k], fresh.texels[i][k], 1.0 / 1024);
        }
      }
      for (int frame = 0; frame < 2; ++frame) {
        const Drawn later = draw_frame(context, kept, r);
        EXPECT_LT(later.passes, first.passes);
        EXPECT_EQ(later.texels, first.texels);
      }
      // A dry run never takes the kept drawing; another context draws its own.
      EXPECT_EQ(draw_frame(context, kept, r, true).passes, first.passes);
      EXPECT_EQ(draw_frame(test_context(fuse), kept, r).passes, first.passes);
    }
  }
}

TEST(KeptBlur, AnOlderFrameNeverReplacesANewerOne) {
  const auto context = test_context();
  const Tex older = output_over(*context, {0, 0, 4, 4});
  const Tex newer = output_over(*context, {0, 0, 4, 4});
  const auto cell = std::make_shared<BlurCell>();
  const Rect area{0, 0, 4, 4};
  publish_kept_blurs({{cell, KeptBlur{7, 3, area, newer}}});
  publish_kept_blurs({{cell, KeptBlur{7, 2, area, older}}});
  ASSERT_TRUE(kept_texture(*cell, 7, 3, area));
  EXPECT_EQ(kept_texture(*cell, 7, 3, area)->texture(), newer.texture());
  EXPECT_FALSE(kept_texture(*cell, 7, 2, area));
  EXPECT_FALSE(kept_texture(*cell, 8, 3, area));
  EXPECT_FALSE(kept_texture(*cell, 7, 3, {0, 0, 4, 5}));
  // Another context's blur takes the cell whatever its generation.
  publish_kept_blurs({{cell, KeptBlur{8, 0, area, older}}});
  EXPECT_TRUE(kept_texture(*cell, 8, 0, area));
}

}  // namespace
}  // namespace corvelin::image
