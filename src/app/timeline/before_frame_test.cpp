/*
 * Checks that before_frame renders the project it is given and passes the time and box through.
 * The result is compared with a frame from a renderer set up directly with the same arguments,
 * then the colours are checked so that two equally wrong pictures would not pass.
 */
#include "app/timeline/before_frame.h"

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/analysis/media_analysis.h"
#include "media/composition/render_context.h"

namespace corvelin::app::timeline {
namespace before_frame_tests {
namespace {

using namespace test_timeline;

TEST(BeforeFrame, RendersTheProjectAsGivenWithTheRequestPassedOn) {
  // Two solid colours, red from 0 to 1 s and blue from 1 to 2 s, make the requested time visible
  // in the picture without any media files.
  Project before = test_timeline::timeline({video("v1", "Screen", RippleMode::cut,
                                                  {clip_of("red", 0, 1, ClipContent::solid(RGBA{1, 0, 0, 1})),
                                                   clip_of("blue", 1, 1, ClipContent::solid(RGBA{0, 0, 1, 1}))})});
  const auto folder = project_folder::ProjectFolder::create("/nowhere/p");
  const std::optional<render::PixelSize> box = render::PixelSize{64, 36};
  const auto red = before_frame(before, folder, nullptr, sec(0.5), box);
  ASSERT_TRUE(red.has_value()) << red.error().text();
  // The same context as in before_frame: no proxies and no format override.
  const render::FrameRenderer direct(render::RenderContext::create(before, folder, nullptr, false, std::nullopt));
  const auto expected = direct.image(sec(0.5), box);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(*red, *expected);
  EXPECT_LE(red->width, 64u);
  // Guards the pixel reads below, which look at bytes 0 and 2 of the first pixel.
  ASSERT_GE(red->pixels.size(), 4u);
  EXPECT_GT(red->pixels[0], red->pixels[2]);  // red, not blue
  // The middle of the second clip; a time that was ignored would give red again.
  const auto blue = before_frame(before, folder, nullptr, sec(1.5), box);
  ASSERT_TRUE(blue.has_value());
  EXPECT_GT(blue->pixels[2], blue->pixels[0]);
}

}  // namespace
}  // namespace before_frame_tests
}  // namespace corvelin::app::timeline
