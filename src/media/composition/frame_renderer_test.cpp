/*
 * Checks single frames of small projects: the error of an empty timeline, the limits on times, the
 * fitting into boxes, the single shared build, and the pixels and PNG header of a shrunk frame.
 * Each renderer gets a fake decoder that notes which files are loaded and which times are asked
 * for, and the tests compare those notes with what they expect. Clips are put into the fixture's
 * project before renderer() is called.
 */
#include "media/composition/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "core/model/testing/test_timeline.h"
#include "media/composition/built_composition.h"
#include "media/composition/testing/composition_test_support.h"

namespace corvelin::render {
namespace {

using composition_test::FakeDecoder;
using test_timeline::sec;

// A 1920x1080 project with two media items and one video track that has no clips yet.
struct Fixture {
  std::shared_ptr<FakeDecoder> decoder = std::make_shared<FakeDecoder>();
  Project project;

  Fixture() {
    project.settings.width = 1920;
    project.settings.height = 1080;
    project.media = {composition_test::video_item("med_cam", "cam.mov"),
                     composition_test::video_item("med_gone", "gone.mov")};
    project.videoTracks.emplace_back().kind = TrackKind::video;
    // Only cam.mov is given to the decoder. gone.mov is known to the project alone, so a clip that
    // uses it can't be opened.
    decoder->files.emplace("/p/cam.mov", composition_test::movie("/p/cam.mov", 1920, 1080));
  }

  FrameRenderer renderer() const {
    RenderContext context =
        RenderContext::create(project, project_folder::ProjectFolder::create("/p"), nullptr, false, std::nullopt);
    // The fixture keeps its own pointer to the decoder, so a test can read its notes after the
    // renderer has used it.
    context.assembler.decoder = decoder;
    return FrameRenderer(std::move(context));
  }
};

// The one track has no clips, so nothing is built. The later calls get the stored error, and
// png_data() passes it on unchanged through pixels() and image().
TEST(FrameRenderer, AnEmptyProjectIsAnEmptyTimelineForEveryCall) {
  const Fixture f;
  const FrameRenderer renderer = f.renderer();
  const RenderError empty{RenderError::EmptyTimeline{}};
  ASSERT_FALSE(renderer.warnings());
  EXPECT_EQ(renderer.warnings().error(), empty);
  EXPECT_EQ(renderer.warnings().error().text(), "The timeline is empty.");
  EXPECT_EQ(renderer.image_recipe(Time{}, std::nullopt).error(), empty);
  EXPECT_EQ(renderer.png_data(Time{}, PixelSize{320, 320}).error(), empty);
}

TEST(FrameRenderer, TimesOutsideTheTimelineShowItsFirstAndLastFrames) {
  Fixture f;
  f.project.videoTracks[0].clips = {test_timeline::media_clip("clip_a", 0, 2, "med_cam")};
  const FrameRenderer renderer = f.renderer();
  // The clip ends at 2 s, so its last frame starts one frame earlier, and both 2 s and 50 s must
  // land there.
  const Time frame{Time::per_second / 30};
  for (const Time time : {sec(-3), sec(1), sec(2), sec(50)}) ASSERT_TRUE(renderer.image_recipe(time, std::nullopt));
  // One time is noted per recipe, in the order asked, so composing alone reaches the decoder and
  // no pixels need to be read.
  EXPECT_EQ(f.decoder->asked, (std::vector<Time>{Time{}, sec(1), sec(2) - frame, sec(2) - frame}));
}

TEST(FrameRenderer, BoxesFitTheFrameWithoutEnlargingIt) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<PixelSize> box;
    PixelSize want;
  };
  // In the 1x1000 box the scale is 1/1920 and the height 0.5625 rounds to 1. The zero and negative
  // boxes are held at one pixel a side.
  const Case cases[] = {
      {std::nullopt, {1920, 1080}},       {PixelSize{4000, 3000}, {1920, 1080}}, {PixelSize{1920, 1080}, {1920, 1080}},
      {PixelSize{320, 320}, {320, 180}},  {PixelSize{1, 1000}, {1, 1}},          {PixelSize{1000, 90}, {160, 90}},
      {PixelSize{961, 2000}, {961, 541}},  // 540.5625 rounds up
      {PixelSize{0, 0}, {1, 1}},          {PixelSize{-5, 100}, {1, 1}},          {PixelSize{kNaN, kNaN}, {1920, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameRenderer::target_size({1920, 1080}, c.box), c.want)
        << (c.box ? c.box->first : -1) << " x " << (c.box ? c.box->second : -1);
  }
}

TEST(FrameRenderer, ConcurrentFirstCallsShareOneBuild) {
  Fixture f;
  f.project.videoTracks[0].clips = {test_timeline::media_clip("clip_a", 0, 2, "med_cam"),
                                    test_timeline::media_clip("clip_b", 2, 2, "med_gone")};
  const FrameRenderer renderer = f.renderer();
  // Each thread writes only its own result, and both are read after the joins.
  std::optional<Result<std::vector<std::string>, RenderError>> first, second;
  std::thread one([&] { first = renderer.warnings(); });
  std::thread two([&] { second = renderer.warnings(); });
  one.join();
  two.join();
  // Each file is loaded once for both threads, and the missing one isn't tried again.
  EXPECT_EQ(f.decoder->loads, (std::map<std::filesystem::path, int>{{"/p/cam.mov", 1}, {"/p/gone.mov", 1}}));
  const std::vector<std::string> warnings{"Couldn't open gone.mov: Can't read gone.mov: the file is missing"};
  EXPECT_EQ(first->value(), warnings);
  EXPECT_EQ(second->value(), warnings);
  // The same address twice shows that callers share one composition.
  EXPECT_EQ(renderer.composition()->get(), renderer.composition()->get());
}

TEST(FrameRenderer, RendersAShrunkFrameAsPixelsAndPng) {
  Fixture f;
  f.project.settings.width = 64;
  f.project.settings.height = 36;
  f.project.videoTracks[0].clips = {test_timeline::clip_of("fill", 0, 2, ClipContent::solid(RGBA{0, 1, 0, 1}))};
  const FrameRenderer renderer = f.renderer();

  const Result<RenderedImage, RenderError> full = renderer.image(sec(1), std::nullopt);
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->width, 64u);
  EXPECT_EQ(full->height, 36u);

  // The scale is min(16/36, 16/64) = 0.25, so 64x36 becomes 16x9.
  const Result<RenderedImage, RenderError> small = renderer.image(sec(1), PixelSize{16, 16});
  ASSERT_TRUE(small) << small.error().text();
  ASSERT_EQ(small->width, 16u);
  ASSERT_EQ(small->height, 9u);
  ASSERT_EQ(small->pixels.size(), 16u * 9 * 4);
  // A solid fill has to stay the same colour after shrinking; on failure the number of the pixel
  // is printed.
  for (std::size_t i = 0; i < small->pixels.size(); i += 4) {
    ASSERT_EQ((std::array{small->pixels[i], small->pixels[i + 1], small->pixels[i + 2], small->pixels[i + 3]}),
              (std::array<std::uint8_t, 4>{0, 255, 0, 255}))
        << i / 4;
  }

  const Result<std::vector<std::uint8_t>, RenderError> png = renderer.png_data(sec(1), PixelSize{16, 16});
  ASSERT_TRUE(png);
  // The signature, chunk length and chunk type take 16 bytes. Width and height follow with four
  // bytes each, highest first, so bytes 19 and 23 hold these small values whole.
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->at(1), 'P');
  EXPECT_EQ(png->at(19), 16);  // IHDR width
  EXPECT_EQ(png->at(23), 9);   // IHDR height
}

}  // namespace
}  // namespace corvelin::render
