/*
 * Checks how a camera move crops and scales a picture, and how the person's centre is read from a
 * matte frame and averaged over a movie. The camera tests render no pixels: they walk the image
 * node tree and compare extents and transforms. PushWorld gives them a scene with one keyframed
 * clip, and each composer is built from that scene after the test has set it up. The centre tests
 * paint single bytes into small luma planes, and MatteDecoder serves such frames by time in place
 * of a real movie.
 */
#include "media/render/compose/camera_move.h"

#include <gtest/gtest.h>

#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::seconds;
using image::Image;
using image::Node;

TEST(CameraWindow, UnitWindowLeavesThePictureItself) {
  const Image picture = composer_test::plain(16, 9, composer_test::kRed);
  // Comparing node pointers proves that no crop or transform node was added, which equal extents
  // alone would not show. The second window has zero width, so there is nothing to scale up and
  // the picture must come back as it was.
  EXPECT_EQ(FrameComposer::windowed(picture, Rect{0, 0, 1, 1}, std::nullopt).shared_node(), picture.shared_node());
  EXPECT_EQ(FrameComposer::windowed(picture, Rect{0.5, 0.5, 0, 0.5}, std::nullopt).shared_node(),
            picture.shared_node());
}

TEST(CameraWindow, WindowIsCroppedAndScaledToFillThePicture) {
  const Image picture = Image::color(RGBA{1, 0, 0, 1}).cropped(Rect{0, 0, 1920, 1080});
  const Image zoomed = FrameComposer::windowed(picture, Rect{0.25, 0.25, 0.5, 0.5}, std::nullopt);
  EXPECT_EQ(zoomed.extent(), (Rect{0, 0, 1920, 1080}));
  const auto* moved = composer_test::node_below<Node::Transform>(zoomed);
  ASSERT_NE(moved, nullptr);
  // Half the width and height means a scale of 1 / 0.5 = 2, and the window's corner at (480, 270)
  // is moved to the origin by -480 * 2 = -960 and -270 * 2 = -540.
  EXPECT_EQ(moved->transform, (image::Affine{2, 0, 0, 2, -960, -540}));
  const auto* clamp = moved->child.as<Node::Clamp>();
  ASSERT_NE(clamp, nullptr);
  EXPECT_EQ(clamp->child.extent(), (Rect{480, 270, 960, 540}));
  // The window's top-left fraction is the picture's top-left: y counts down from the top.
  const Image corner = FrameComposer::windowed(picture, Rect{0, 0, 0.5, 0.5}, std::nullopt);
  // Image rectangles count y up from the bottom, so the top half of a 1080 high picture starts at
  // y = 540.
  EXPECT_EQ(composer_test::node_below<Node::Transform>(corner)->child.as<Node::Clamp>()->child.extent(),
            (Rect{0, 540, 960, 540}));
}

// A clip pushed in from its own scale 1 to 2 over its first second.
struct PushWorld {
  std::shared_ptr<RenderScene> scene = composer_test::scene_of(1920, 1080);
  // Points into the scene above, so it is valid only as long as that scene lives.
  SceneClip* clip = nullptr;

  explicit PushWorld(CameraMoveKind kind = CameraMoveKind::push) {
    clip = &composer_test::add_media(*scene, "take", MediaRole::camera, 1920, 1080);
    clip->clip.video = VideoProperties{};
    CameraMove move;
    move.move = kind;
    move.duration = seconds(1);
    move.personScale = 1.5;
    clip->clip.video->cameraMove = move;
    // The move takes its zoom from these stored scale keyframes. They span the same second as the
    // move's duration, so at 1 s the clip is at scale 2.
    clip->clip.keyframes["video.transform.scale"] = {
        Keyframe{seconds(0), ParamValue::number(1), Interpolation::linear},
        Keyframe{seconds(1), ParamValue::number(2), Interpolation::linear}};
    scene->frame_duration = Time{Time::per_second / 30};
  }
  FrameComposer composer() const { return FrameComposer::for_frames(scene, false); }
};

TEST(CameraWindow, FollowsTheMoveAndBlursOnlyWithAnAmount) {
  PushWorld world;
  const FrameComposer composer = world.composer();
  EXPECT_EQ(composer.camera_window_at(*world.clip, seconds(0)), (Rect{0, 0, 1, 1}));
  const std::optional<Rect> half = composer.camera_window_at(*world.clip, seconds(1));
  ASSERT_TRUE(half);
  // At scale 2 the window shows 1 / 2 of the picture's width. The tolerance allows for rounding in
  // the interpolation.
  EXPECT_NEAR(half->width, 0.5, 1e-9);
  EXPECT_FALSE(composer.camera_blur_windows(*world.clip, seconds(0.5)));  // amount 0
  world.scene->motion_blur = 1;
  const auto windows = world.composer().camera_blur_windows(*world.clip, seconds(0.5));
  ASSERT_TRUE(windows);
  EXPECT_GE(windows->size(), 2u);
  EXPECT_GT(windows->front().width, windows->back().width);  // zooming in
  // Without a move there is no window.
  world.clip->clip.video->cameraMove.reset();
  EXPECT_FALSE(world.composer().camera_window_at(*world.clip, seconds(1)));
}

TEST(CameraMoved, ZoomsThePictureAndADollyWithoutMatteZoomsLikeAPush) {
  const Image picture = Image::color(RGBA{1, 0, 0, 1}).cropped(Rect{0, 0, 1920, 1080});
  const composer_test::TestSources sources;
  const render::LayerRef layer{0, std::nullopt, "take", 0};
  std::optional<image::Affine> push_map;
  for (const CameraMoveKind kind : {CameraMoveKind::push, CameraMoveKind::dollyZoom}) {
    PushWorld world(kind);
    const Image moved = world.composer().camera_moved(picture, layer, *world.clip, seconds(1), sources, false);
    const auto* zoom = composer_test::node_below<Node::Transform>(moved);
    ASSERT_NE(zoom, nullptr);
    EXPECT_DOUBLE_EQ(zoom->transform.a, 2);
    // The push runs first and leaves its map here, so the dolly in the second pass is compared
    // with the push and not with itself.
    if (!push_map) push_map = zoom->transform;
    EXPECT_EQ(zoom->transform, *push_map);
  }
  // The dolly's matte holds the person window instead.
  PushWorld dolly(CameraMoveKind::dollyZoom);
  const Image matte = dolly.composer().camera_moved(picture, layer, *dolly.clip, seconds(1), sources, true);
  // With the last argument true the zoom is the person scale of 1.5 set in PushWorld, not the
  // clip's own scale of 2.
  EXPECT_DOUBLE_EQ(composer_test::node_below<Node::Transform>(matte)->transform.a, 1.5);
  // Pictures without a finite, non-empty extent stay as they are.
  const Image endless = Image::color(RGBA{1, 0, 0, 1});
  EXPECT_EQ(dolly.composer().camera_moved(endless, layer, *dolly.clip, seconds(1), sources, false).shared_node(),
            endless.shared_node());
}

// Builds a one-plane frame with no row padding, so the pixel at column x and row y is byte y *
// width + x.
DecodedFrame luma(std::uint32_t width, std::uint32_t height, std::uint8_t fill, PixelLayout layout) {
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.layout = layout;
  Plane plane;
  plane.bytes_per_row = width;
  plane.data.assign(std::size_t{width} * height, fill);
  frame.planes.push_back(std::move(plane));
  return frame;
}

TEST(FrameCentre, FindsTheBrightPartOfTheMatte) {
  EXPECT_FALSE(frame_centre(luma(8, 6, 16, PixelLayout::video_range_420)));  // black
  EXPECT_FALSE(frame_centre(DecodedFrame{}));
  DecodedFrame corner = luma(8, 6, 16, PixelLayout::video_range_420);
  // Byte 0 is row 0, column 0, which is on the sampled grid. The centre is the middle of that
  // pixel, hence half a pixel over the frame's size.
  corner.planes[0].data[0] = 235;
  EXPECT_EQ(frame_centre(corner), (Point{0.5 / 8, 0.5 / 6}));
  // Full range: every sampled pixel bright, the centre of the sampled grid.
  const std::optional<Point> full = frame_centre(luma(8, 6, 255, PixelLayout::full_range_420));
  ASSERT_TRUE(full);
  // The sampled columns 0, 2, 4 and 6 have their middles at 0.5, 2.5, 4.5 and 6.5, with a mean of
  // 3.5. Rows 0, 2 and 4 give 2.5 in the same way.
  EXPECT_DOUBLE_EQ(full->x, 3.5 / 8);
  EXPECT_DOUBLE_EQ(full->y, 2.5 / 6);
  // BGRA reads green.
  DecodedFrame bgra;
  bgra.width = 2;
  bgra.height = 2;
  bgra.layout = PixelLayout::bgra;
  // The first pixel has full blue, red and alpha but no green, so a reader that took another
  // channel would find a centre here.
  bgra.planes.push_back(Plane{{255, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8});
  EXPECT_FALSE(frame_centre(bgra));
  bgra.planes[0].data[1] = 200;
  EXPECT_EQ(frame_centre(bgra), (Point{0.25, 0.25}));
  // A plane shorter than its rows claim.
  DecodedFrame short_plane = luma(8, 6, 255, PixelLayout::full_range_420);
  // Leaves 24 bytes where 6 rows of 8 need 48.
  short_plane.planes[0].data.resize(8 * 3);
  EXPECT_FALSE(frame_centre(short_plane));
}

// A movie of five moments; frames listed by the second they start at.
class MatteDecoder final : public composer_test::StubDecoder {
 public:
  bool opens = true;
  std::map<double, DecodedFrame> frames;

  Result<av::LoadedSource, MediaError> load(const std::filesystem::path&) override {
    if (!opens) return unexpected(MediaError::failed("test"));
    av::LoadedSource source;
    source.video = av::SourceTrack{};
    return source;
  }
  std::optional<DecodedFrame> frame(const av::SourceTrack&, Time time) override {
    // Takes the last frame that starts at or before the time: at 3 s with keys 0, 2 and 4,
    // upper_bound finds 4 and the step back gives 2. A time before the first key has no frame.
    const auto found = frames.upper_bound(time.seconds());
    if (found == frames.begin()) return std::nullopt;
    return std::prev(found)->second;
  }
};

TEST(PersonCentre, AveragesTheFramesThatShowThePerson) {
  MatteDecoder decoder;
  DecodedFrame left = luma(8, 6, 16, PixelLayout::video_range_420);
  left.planes[0].data[0] = 235;
  DecodedFrame right = luma(8, 6, 16, PixelLayout::video_range_420);
  right.planes[0].data[6] = 235;
  // Samples at 1, 3, 5, 7 and 9 s of a 0-10 s span: the person shows at 3 s (left) and 7 s (right) only.
  decoder.frames = {{0, luma(8, 6, 16, PixelLayout::video_range_420)},
                    {2, left},
                    {4, luma(8, 6, 0, PixelLayout::video_range_420)},
                    {6, right},
                    {8, DecodedFrame{}}};
  const std::optional<Point> centre = person_centre(decoder, "matte.mov", seconds(0), seconds(10));
  ASSERT_TRUE(centre);
  // The two centres average to 3.5 / 8. The black and empty frames must not count, or they would
  // change the divisor.
  EXPECT_DOUBLE_EQ(centre->x, (0.5 / 8 + 6.5 / 8) / 2);
  EXPECT_DOUBLE_EQ(centre->y, 0.5 / 6);
  // Without these two entries the samples at 3 s and 7 s fall back to the dark frames at 0 and 4,
  // so no sample shows the person.
  decoder.frames.erase(2);
  decoder.frames.erase(6);
  EXPECT_FALSE(person_centre(decoder, "matte.mov", seconds(0), seconds(10)));
  decoder.opens = false;
  EXPECT_FALSE(person_centre(decoder, "matte.mov", seconds(0), seconds(10)));
}

}  // namespace
}  // namespace corvelin
