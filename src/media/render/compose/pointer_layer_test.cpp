/*
 * Checks the click ripple and the recorded pointer from the arithmetic up: the ripple's state at
 * an age, the picture drawn from that state, the colour and base radius it takes, and then the
 * overlay a FrameComposer builds from a whole scene. The overlay tests start from PointerWorld,
 * change its pointer entry or its clip, and ask for the overlay at a time. Most checks walk the
 * image's node graph (crop, over, kernel, transform) and compare parameters, so they depend on how
 * that graph is nested; the last test reads real pixels.
 */
#include "media/render/compose/pointer_layer.h"

#include <gtest/gtest.h>

#include "media/render/colour/working_colour.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::add_media;
using composer_test::plain;
using composer_test::scene_of;
using composer_test::seconds;
using image::Image;
using image::Node;

TEST(RippleState, FollowsThePressThroughItsWindow) {
  struct Case {
    double age;
    double base;
    std::optional<RippleState> expected;
  };
  const Case cases[] = {
      {0, 21, RippleState{0.35, 0.9, 0, 0}},
      {0.06, 21, RippleState{0.675, 0.75, 1, 0.75}},
      {0.2, 21, RippleState{0, 0, 1 + 1.4 * 0.14 / 0.34, 0.75 * 0.2 / 0.34}},
      {0.39, 21, RippleState{0, 0, 1 + 1.4 * 0.33 / 0.34, 0.75 * 0.01 / 0.34}},
      {0, 0, std::nullopt},    // a dot needs a radius
      {0.2, 0, std::nullopt},  // so does a ring
      {0.4, 21, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const std::optional<RippleState> state = ripple_state(c.age, c.base);
    ASSERT_EQ(state.has_value(), c.expected.has_value());
    // A case that expects none has no numbers to compare, and reading through the empty optional
    // would be undefined.
    if (!state) continue;
    EXPECT_NEAR(state->dot_scale, c.expected->dot_scale, 1e-9);
    EXPECT_NEAR(state->dot_opacity, c.expected->dot_opacity, 1e-9);
    EXPECT_NEAR(state->ring_scale, c.expected->ring_scale, 1e-9);
    EXPECT_NEAR(state->ring_opacity, c.expected->ring_opacity, 1e-9);
  }
}

// The ripple kernel's circle parameters (dot radius, dot alpha, outer, inner) and ring alpha.
std::pair<image::Vec4, float> circle_of(const Image& image) {
  // An image that is no kernel, or has fewer than two parameter vectors, gives a default pair, so
  // the caller's comparison fails instead of reading out of range.
  const auto* kernel = image.as<Node::Kernel>();
  if (kernel == nullptr || kernel->params.size() < 2) return {};
  return {kernel->params[1], kernel->params[0][2]};
}

// Both parts are present in the state, so the style alone decides which are drawn. A part left out
// shows in the kernel's parameters: no dot is radius 0 and alpha 0, no ring is outer 0, inner -1
// and alpha 0.
TEST(PointerRenderer, RippleDrawsItsPartsByStyle) {
  const RippleState both{0.675, 0.75, 1, 0.75};
  struct Case {
    RippleStyle style;
    double base;
    image::Vec4 circle;
    float ring_alpha;
    Rect extent;
  };
  // At base 20 the dot's radius is 0.675 × 20 = 13.5, and the ring is 0.18 × 20 = 3.6 wide, so its
  // inner radius is 16.4. The extent adds one pixel around the largest radius and grows outwards
  // to whole pixels: 100 - 20 - 1 = 79 for the ring, and 85.5 down to 85 for the dot. At base 0.5
  // the one-pixel ring is wider than its radius, and the inner radius becomes -1.
  const Case cases[] = {
      {RippleStyle::ripple, 20, {13.5f, 0.75f, 20, 16.4f}, 0.75f, Rect{79, 39, 42, 42}},
      {RippleStyle::ring, 20, {0, 0, 20, 16.4f}, 0.75f, Rect{79, 39, 42, 42}},
      {RippleStyle::dot, 20, {13.5f, 0.75f, 0, -1}, 0, Rect{85.5 - 0.5, 45.5 - 0.5, 30, 30}},
      {RippleStyle::ring, 2, {0, 0, 2, 1}, 0.75f, Rect{97, 57, 6, 6}},  // 0.36 wide rounds up to one pixel
      {RippleStyle::ring, 0.5, {0, 0, 0.5f, -1}, 0.75f, Rect{98, 58, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const std::optional<Image> image = pointer_renderer::ripple(both, c.style, RGBA{1, 0, 0, 1}, 100, 60, c.base);
    ASSERT_TRUE(image);
    const auto [circle, ring_alpha] = circle_of(*image);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(circle[i], c.circle[i], 1e-5) << i;
    EXPECT_FLOAT_EQ(ring_alpha, c.ring_alpha);
    EXPECT_EQ(image->extent(), c.extent);
  }
  // Nothing is drawn when the style asks for a ring that the state lacks, or when the base radius
  // is 0.
  EXPECT_FALSE(pointer_renderer::ripple(RippleState{0.5, 0.9, 0, 0}, RippleStyle::ring, RGBA{}, 0, 0, 20));
  EXPECT_FALSE(pointer_renderer::ripple(both, RippleStyle::ripple, RGBA{}, 0, 0, 0));
}

TEST(PointerRenderer, RippleColourIsInTheWorkingEncoding) {
  const RGBA c = working_colour(PointerStyle::default_ripple_color());
  EXPECT_NEAR(c.r, 0.8959, 1e-4);
  EXPECT_NEAR(c.g, 0.3123, 1e-4);
  EXPECT_NEAR(c.b, 0.1153, 1e-4);
  EXPECT_EQ(c.a, 1);
  // A channel that is not a number becomes 0 and the others are held to 0 to 1, so -1 gives 0 and
  // 2 gives 1.
  const RGBA odd = working_colour(RGBA{std::nan(""), -1, 2, 0.5});
  EXPECT_EQ(odd, (RGBA{0, 0, 1, 0.5}));
  // Both branches meet at the threshold.
  EXPECT_NEAR(working_colour(RGBA{0.04045, 0, 0, 1}).r, (0.04045 + 0.055) / 1.055, 1e-6);
}

// The expected values are 42 canvas pixels on this canvas divided by the scale from source to
// canvas. A 1920 × 1080 source is shown at 2, giving 21; a transform scale of 0.5 brings that to 1
// and the radius to 42.
TEST(RippleBaseRadius, IsTwentyOneCanvasPixelsInSourcePixels) {
  auto scene = scene_of(3840, 2160);
  SceneClip& clip = add_media(*scene, "screen", MediaRole::screen, 1920, 1080);
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  EXPECT_DOUBLE_EQ(composer.ripple_base_radius(clip, 1920, 1080), 21);
  EXPECT_DOUBLE_EQ(composer.ripple_base_radius(clip, 1920, 540), 21);  // the width limits: k = 2
  // A picture without width has no scale to divide by, so the radius is 0.
  EXPECT_EQ(composer.ripple_base_radius(clip, 0, 1080), 0);
  clip.clip.video = VideoProperties{};
  clip.clip.video->transform.scale = 0.5;
  EXPECT_DOUBLE_EQ(composer.ripple_base_radius(clip, 1920, 1080), 42);
}

// A screen recording with a pointer lane of 30 frames a second and one press at 1 s.
struct PointerWorld {
  std::shared_ptr<RenderScene> scene = scene_of(1000, 1000);
  // Borrowed from the scene, which has to stay alive for as long as this is used.
  SceneClip* clip = nullptr;

  // The 90 frames cover 0 to 3 s. The smoothed and raw positions differ so that a test can tell
  // which was drawn; the press state starts at frame 30 (1 s) and the visibility drops to 0 at
  // frame 60 (2 s).
  PointerWorld() {
    clip = &add_media(*scene, "screen", MediaRole::screen, 1000, 1000);
    ScenePointersLane lane;
    lane.rate = 30;
    for (int n = 0; n < 90; ++n) {
      PointerFrame frame;
      frame.smooth_x = frame.smooth_y = 0.5;
      frame.raw_x = 0.25;
      frame.raw_y = 0.75;
      frame.scale = 0.9;
      frame.tilt = 10;
      frame.pressed = n >= 30;
      frame.visibility = n < 60 ? 1 : 0;  // resting from 2 s
      lane.frames.push_back(frame);
    }
    lane.presses.push_back(
        ScenePointersPress{1.0, 0.5, 0.5, PointerStyle::default_ripple_color(), RippleStyle::ripple});
    scene->pointers.lanes[0] = lane;
    ScenePointersClipPointer pointer;
    pointer.style.scale = 2;
    PointerArtwork artwork;
    artwork.image = plain(10, 10, composer_test::kWhite);
    pointer.artworks.emplace_back(0, artwork);
    // The entry is keyed by the clip's id, the same "screen" that was given to add_media.
    scene->pointers.clips["screen"] = pointer;
  }
  // The lookup inserts a default entry when there is none, so calling this after the clips were
  // cleared would bring one back.
  ScenePointersClipPointer& pointer() { return scene->pointers.clips["screen"]; }
  // A new composer is made for each call, so changes to the world between calls are taken into
  // account.
  std::optional<Image> overlay(double at, bool show_pointer = true, bool show_ripples = true) const {
    return FrameComposer::for_frames(scene, false)
        .pointer_overlay(*clip, seconds(at), show_pointer, show_ripples, 1000, 1000);
  }
};

// The overlay below its crop to the picture, when it has one.
const Image& uncropped(const Image& overlay) {
  // The result refers into the given overlay or is the overlay itself, so the overlay must outlive
  // it.
  const auto* crop = overlay.as<Node::Crop>();
  return crop ? crop->child : overlay;
}

// The map the pointer's artwork is drawn with.
image::Affine pointer_map(const std::optional<Image>& overlay) {
  // When a ripple is drawn too, the pointer is the top of the over node. Under it come the colour
  // kernel and then the transform; a missing link gives the default map.
  if (!overlay) return {};
  const Image* at = &uncropped(*overlay);
  if (const auto* over = at->as<Node::Over>()) at = &over->top;
  const auto* kernel = at->as<Node::Kernel>();
  if (kernel == nullptr || kernel->inputs.empty()) return {};
  const auto* moved = kernel->inputs.front().as<Node::Transform>();
  return moved ? moved->transform : image::Affine{};
}

TEST(PointerOverlay, DrawsThePointerBySmoothingPressAndIdleState) {
  PointerWorld world;
  // Smoothed: 2 × 0.9, leaning 10° clockwise, the hot spot (top-left corner) on the centre.
  const image::Affine smooth = pointer_map(world.overlay(0.5));
  // The picture's y axis points up here, so a clockwise lean is a negative angle.
  const double theta = -10 * M_PI / 180;
  EXPECT_NEAR(smooth.a, 1.8 * std::cos(theta), 1e-9);
  EXPECT_NEAR(smooth.b, 1.8 * std::sin(theta), 1e-9);
  // With y up, the top-left corner of the 10 × 10 artwork is the point (0, 10), and that point has
  // to land on (500, 500).
  EXPECT_NEAR(smooth.c * 0 + smooth.d * 10 + smooth.ty, 500, 1e-9);
  EXPECT_NEAR(smooth.a * 0 + smooth.c * 10 + smooth.tx, 500, 1e-9);
  world.pointer().style.smoothing = false;
  // Without smoothing the recorded 0.9 and 10° are not applied. The raw y of 0.75 from the top is
  // 250 from the bottom, and the artwork is 20 high at scale 2, so its origin lies at 230.
  EXPECT_EQ(pointer_map(world.overlay(0.5)), (image::Affine{2, 0, 0, 2, 250, 250 - 20}));  // raw and upright
  // Frame 45 is pressed, which shrinks the pointer to 0.8 of its size: 2 × 0.8 = 1.6, making it 16
  // high.
  EXPECT_EQ(pointer_map(world.overlay(1.5, true, false)), (image::Affine{1.6, 0, 0, 1.6, 250, 250 - 16}));  // pressed
  // Resting: hidden when idle hiding is on, fully drawn when it is off.
  EXPECT_FALSE(world.overlay(2.5));
  world.pointer().style.hides_when_idle = false;
  const std::optional<Image> resting = world.overlay(2.5);
  ASSERT_TRUE(resting);
  const auto* kernel = uncropped(*resting).as<Node::Kernel>();
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->op, image::Op::linear_to_working);
}

TEST(PointerOverlay, RipplesOutliveAHiddenPointer) {
  struct Case {
    const char* name;
    std::function<void(PointerWorld&)> change;
    double at;
    bool pointer;
    bool ripple;
  };
  // The press at 1 s shows until 1.4 s, so 1.1 has a ripple and 0.9 has none. Time 3.0 asks for
  // frame 90, one past the last. The frozen clip stays at source time 1.5, inside the hidden range
  // and 0.5 s after the press, so neither part shows although the timeline is at 0.5.
  const Case cases[] = {
      {"plain", [](PointerWorld&) {}, 1.1, true, true},
      {"baked", [](PointerWorld& w) { w.pointer().baked = true; }, 1.1, false, true},
      {"hidden", [](PointerWorld& w) { w.pointer().style.hidden = true; }, 1.1, false, true},
      {"hidden range",
       [](PointerWorld& w) {
         w.pointer().style.hidden_ranges = {TimeRange{seconds(1), seconds(1)}};
       },
       1.1, false, true},
      {"before the range",
       [](PointerWorld& w) {
         w.pointer().style.hidden_ranges = {TimeRange{seconds(1), seconds(1)}};
       },
       0.9, true, false},
      {"before the scene", [](PointerWorld&) {}, -0.1, false, false},
      {"past the lane", [](PointerWorld& w) { w.pointer().style.hides_when_idle = false; }, 3.0, false, false},
      {"no artwork", [](PointerWorld& w) { w.pointer().artworks.clear(); }, 1.1, false, true},
      {"frozen clip inside the range",
       [](PointerWorld& w) {
         w.clip->clip.freezeFrame = true;
         w.clip->clip.sourceStart = seconds(1.5);
         w.pointer().style.hidden_ranges = {TimeRange{seconds(1), seconds(1)}};
       },
       0.5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerWorld world;
    c.change(world);
    const std::optional<Image> overlay = world.overlay(c.at);
    ASSERT_EQ(overlay.has_value(), c.pointer || c.ripple);
    if (!overlay) continue;
    // Two parts are joined by an over node with the pointer on top; a single part stands alone.
    // The top kernel is therefore the ripple's only when no pointer is drawn.
    const Image& drawn = uncropped(*overlay);
    const bool both = drawn.as<Node::Over>() != nullptr;
    const Image& top = both ? drawn.as<Node::Over>()->top : drawn;
    EXPECT_EQ(both, c.pointer && c.ripple);
    const auto* kernel = top.as<Node::Kernel>();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->op == image::Op::ripple, c.ripple && !c.pointer);
  }
}

TEST(PointerOverlay, NeedsAnEntryALaneAndAPictureSize) {
  PointerWorld world;
  const FrameComposer composer = FrameComposer::for_frames(world.scene, false);
  EXPECT_FALSE(composer.pointer_overlay(*world.clip, seconds(1), true, true, 0, 1000));
  // The changes add up from here: first the entry names a lane that does not exist, then the entry
  // itself is gone.
  world.pointer().lane = 3;
  EXPECT_FALSE(world.overlay(1));
  world.scene->pointers.clips.clear();
  EXPECT_FALSE(world.overlay(1));
  // No overlay leaves the picture as it is.
  const Image picture = plain(4, 4, composer_test::kRed);
  // Comparing nodes, not pixels, shows that the very same picture comes back without a wrapper
  // around it.
  EXPECT_EQ(composer.pointed(picture, *world.clip, seconds(1), true, true, 4, 4).shared_node(), picture.shared_node());
}

TEST(PointerOverlay, DrawsTheRippleColourAtThePress) {
  PointerWorld world;
  // A baked pointer is not drawn again, which leaves the ripple alone. At age 0 that is just its
  // dot, so the centre pixel holds one known colour and alpha.
  world.pointer().baked = true;
  const std::optional<Image> overlay = world.overlay(1.0);
  ASSERT_TRUE(overlay);
  const auto bitmap = composer_test::Reader().read(*overlay, 1000, 1000);
  const auto centre = composer_test::at(bitmap, 500, 500);
  // Dot alpha 0.9 of the encoded colour, read back as sRGB bytes.
  EXPECT_NEAR(centre[3], 0.9 * 255, 2);
  EXPECT_GT(centre[0], centre[1]);
  EXPECT_EQ(composer_test::at(bitmap, 0, 0)[3], 0);
}

}  // namespace
}  // namespace corvelin
