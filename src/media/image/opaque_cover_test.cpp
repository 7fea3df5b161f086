/*
 * Pins down when an image tree counts as opaque over a rectangle, and what drawing saves by it. A
 * table puts one image and region a row to opaque_within. The second test draws an opaque layer
 * alone, then over another picture, fused and unfused, and expects the same pixels and the same
 * count of backend writes.
 */
#include "media/image/opaque_cover.h"

#include <gtest/gtest.h>

#include <string>

#include "core/colour/rgba.h"
#include "media/image/image.h"
#include "media/image/testing/frame_test_support.h"

namespace corvelin::image {
namespace {

Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

Image video(std::uint32_t w, std::uint32_t h, std::uint8_t luma = 128) {
  return decoded_source(nv12_frame(w, h, luma));
}

TEST(OpaqueCover, TellsOpacityOnlyWhereTheTreeShowsIt) {
  // Every byte is 255, alpha included, and the table still expects false: the layout decides, not
  // the pixel values. A row is 8 texels of 4 bytes, so 32.
  DecodedFrame packed = nv12_frame(8, 8);
  packed.layout = PixelLayout::bgra;
  packed.planes = {Plane{std::vector<std::uint8_t>(8 * 8 * 4, 255), 8 * 4}};
  const Rect whole{0, 0, 8, 8};
  // False means opacity is not shown, not that the region is see-through: the minified picture
  // spans 0 … 16, and the region asked for, 2 … 14, lies well inside it.
  const struct {
    const char* name;
    Image image;
    Rect region;
    bool opaque;
  } cases[] = {
      {"opaque colour", Image::color(RGBA{0.2, 0.3, 0.4, 1}), whole, true},
      {"translucent colour", Image::color(RGBA{0.2, 0.3, 0.4, 0.99}), whole, false},
      {"video inside", video(8, 8), whole, true},
      {"video, region past its edge", video(8, 8), {0, 0, 9, 8}, false},
      {"packed pixels may hold alpha", decoded_source(packed), whole, false},
      {"float pixels", grey_source(8, 8), whole, false},
      {"crop covering the region", video(8, 8).cropped({0, 0, 6, 6}), {1, 1, 4, 4}, true},
      {"crop cutting into it", video(8, 8).cropped({0, 0, 6, 6}), whole, false},
      {"colour kernel keeps alpha", video(8, 8).kernel(Op::scale_rgb, {Vec4{0.5f}}), whole, true},
      {"opacity kernel", video(8, 8).vantle_opacity(0.5), whole, false},
      {"over: opaque top", video(8, 8).composited_over(grey_source(8, 8)), whole, true},
      {"over: opaque bottom", grey_source(8, 8).composited_over(video(8, 8)), whole, true},
      // Inside the picture its edge texels repeat, so the outermost samples stay opaque; past it they fade.
      {"magnified, whole", video(8, 8).transform(scale(2, 2)), {0, 0, 16, 16}, true},
      {"magnified, past its edge", video(8, 8).transform(scale(2, 2)), {0, 0, 17, 16}, false},
      {"moved by whole pixels", video(8, 8).transform({1, 0, 0, 1, 3, 2}), {3, 2, 8, 8}, true},
      {"rotated", video(8, 8).transform({0, 1, -1, 0, 8, 0}), {2, 2, 4, 4}, false},
      {"minified from halved levels", video(64, 64).transform(scale(0.25, 0.25)), {2, 2, 12, 12}, false},
      {"empty region", video(8, 8), {0, 0, 0, 8}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(opaque_within(c.image, c.region), c.opaque) << c.name;
}

TEST(OpaqueCover, WhatAnOpaqueLayerHidesIsNeitherUploadedNorChangesThePicture) {
  const Rect r{0, 0, 8, 6};
  // Luma 40 against the tops' 200, so that a hidden picture showing through would change the
  // pixels compared below.
  const Image hidden = video(8, 6, 40);
  const struct {
    const char* name;
    Image top;
  } tops[] = {{"graded", video(8, 6, 200).kernel(Op::scale_rgb, {Vec4{0.9f}})},
              {"magnified to cover", video(4, 3, 200).transform(scale(2, 2))}};
  for (const auto& c : tops) {
    for (const bool fused : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (fused ? ", fused" : ", unfused"));
      auto backend = std::make_unique<TestBackend>();
      // Taken before the move, which leaves `backend` null; the counter is read through it while
      // the context lives.
      TestBackend& counted = *backend;
      const auto context = test_context(std::move(backend), fused);
      const std::vector<Vec4> alone = draw(context, c.top, r, fused);
      const int top_writes = counted.writes;
      context->raise_generation();
      // Back to zero, so that the second draw's writes are counted by themselves and compare
      // directly with those of the top alone.
      counted.writes = 0;
      EXPECT_EQ(draw(context, c.top.composited_over(hidden), r, fused), alone);
      EXPECT_EQ(counted.writes, top_writes);
    }
  }
}

}  // namespace
}  // namespace corvelin::image
