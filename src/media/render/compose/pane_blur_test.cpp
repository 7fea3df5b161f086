/*
 * Checks the composer's pane steps one at a time: whether a pane gets blur windows, what a still
 * pane shows, and where the pointer's picture lands. Extents are compared instead of pixels, since
 * they already reveal a wrong offset or crop. Windows and pointer positions are fractions measured
 * from the top left, while image extents count upwards from the bottom left, so the expected y
 * values are flipped.
 */
#include <gtest/gtest.h>

#include "media/render/scene/scene_zooms.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::seconds;
using image::Image;
using image::Node;

TEST(PaneBlur, OnlyMovingPanesOfAnAmountAreBlurred) {
  auto scene = composer_test::scene_of(1920, 1080);
  scene->frame_duration = Time{Time::per_second / 30};
  scene->zooms = SceneZooms{};
  scene->look_scene = LookScene{};
  PaneDraw pane;
  pane.placement.rect = Rect{0, 0, 1920, 1080};
  const Rect fill{0.1, 0.1, 0.5, 0.5};
  const auto windows = [&](const PaneDraw& p) {
    // A composer is made on each call, so the motion blur amount set between the checks takes
    // effect.
    return FrameComposer::for_frames(scene, false).blur_windows_pane(p, fill, seconds(1));
  };
  EXPECT_FALSE(windows(pane));  // amount 0
  scene->motion_blur = 1;
  EXPECT_FALSE(windows(pane));  // a fill window that follows nothing stays put
  PaneDraw overlay = pane;
  overlay.placement.role = PanePlacementRole::Overlay;
  EXPECT_FALSE(windows(overlay));
  PaneDraw empty = pane;
  empty.placement.rect.width = NAN;
  EXPECT_FALSE(windows(empty));
}

TEST(PaneBlur, StillPaneShowsItsWindowWithThePointerOver) {
  auto scene = composer_test::scene_of(16, 8);
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  const Image picture = composer_test::plain(16, 8, composer_test::kRed);
  const Image pointer = composer_test::plain(2, 2, composer_test::kBlue);
  PaneDraw pane;
  pane.placement.rect = Rect{0, 0, 16, 8};
  pane.window = Rect{0, 0, 0.5, 0.5};  // the top-left quarter
  const Image content = composer.pane_content(picture, pane, pointer, std::nullopt, seconds(1));
  // The upper half of an 8 pixel high picture starts at y = 4.
  EXPECT_EQ(content.extent(), (Rect{0, 4, 8, 4}));
  // With no window, pointer or blur the picture is handed back as the very same node, so a plain
  // pane adds no work.
  EXPECT_EQ(composer.pane_content(picture, PaneDraw{}, std::nullopt, std::nullopt, seconds(1)).shared_node(),
            picture.shared_node());
}

TEST(PaneBlur, PointerPictureFollowsTheClipsCrop) {
  auto scene = composer_test::scene_of(1000, 1000);
  SceneClip& clip = composer_test::add_media(*scene, "screen", MediaRole::screen, 100, 50);
  clip.clip.video = VideoProperties{};
  ScenePointersLane lane;
  // All 60 frames are alike, so the result does not hang on which one second 1 selects.
  lane.frames.assign(60, PointerFrame{0.6, 0.2, 0.6, 0.2, 1, 0, 1, false});
  scene->pointers.lanes[0] = lane;
  ScenePointersClipPointer entry;
  PointerArtwork artwork;
  artwork.image = composer_test::plain(4, 4, composer_test::kWhite);
  entry.artworks.emplace_back(0, artwork);
  entry.style.scale = 1;
  scene->pointers.clips["screen"] = entry;
  composer_test::TestSources sources;
  sources.frames[0] = composer_test::plain(100, 50, composer_test::kRed);
  const render::LayerRef layer{0, std::nullopt, "screen", 0};
  const auto picture = [&] {
    return FrameComposer::for_frames(scene, false).pointer_picture(layer, clip, seconds(1), sources);
  };
  const std::optional<Image> whole = picture();
  ASSERT_TRUE(whole);
  const Rect at = whole->extent();  // the artwork's hot spot (its top-left) at (60, 10) from the top-left
  // 0.6 of 100 is 60 across, and 0.2 of 50 is 10 down, or 40 from the bottom. The artwork hangs 4
  // below its hot spot, hence 36.
  EXPECT_EQ(at, (Rect{60, 36, 4, 4}));
  clip.clip.video->crop = Crop{0.5, 0, 0, 0.5};  // the top-right quarter
  const std::optional<Image> cropped = picture();
  ASSERT_TRUE(cropped);
  // The crop removes 50 on the left and 25 at the bottom, so 60 becomes 10 and 36 becomes 11.
  EXPECT_EQ(cropped->extent(), (Rect{10, 11, 4, 4}));
  clip.clip.video->crop = Crop{0.6, 0, 0.6, 0};
  EXPECT_FALSE(picture());
  const render::LayerRef no_frames{std::nullopt, std::nullopt, "screen", 0};
  // The pointer needs the size of the layer's frame, so a layer without a lane has no pointer
  // picture.
  EXPECT_FALSE(FrameComposer::for_frames(scene, false).pointer_picture(no_frames, clip, seconds(1), sources));
}

}  // namespace
}  // namespace corvelin
