/*
 * Tests the transitions with a red outgoing and a green incoming picture, so a pixel's colour
 * tells which side is visible. Rendered pixels check placement, while the kernels in the image
 * graph check exact factors, mix amounts and blur strengths. The fixture turns a progress value
 * into a time and runs the full render path; offsets, easing, dissolve, wipe and motion blur are
 * also called directly. Blur tests use large canvases, because the blurs are skipped at one pixel
 * or less.
 */
#include "media/render/effects/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::at;
using composer_test::bytes_of;
using composer_test::kGreen;
using composer_test::kRed;
using composer_test::plain;
using composer_test::seconds;
using image::Image;
using image::Node;
using Bytes = std::array<std::uint8_t, 4>;

// Matches the 8 by 6 pictures made below, so both sides cover the canvas exactly.
constexpr double kW = 8;
constexpr double kH = 6;
const Bytes kRedBytes = bytes_of(kRed);
const Bytes kGreenBytes = bytes_of(kGreen);
const Bytes kClearBytes{0, 0, 0, 0};

// Starts at 10 seconds rather than zero, so progress comes out right only if the start is
// subtracted from the time.
render::TransitionRef transition(TransitionType type, double duration = 1,
                                 std::optional<Direction> direction = std::nullopt) {
  Transition t;
  t.type = type;
  t.direction = direction;
  t.duration = seconds(duration);
  return render::TransitionRef{t, seconds(10), seconds(duration), 0};
}

class TransitionsTest : public ::testing::Test {
 protected:
  // Draws the transition at progress `m`, with either side left out on request. For a duration of
  // zero the time is the start whatever `m` is, and the renderer shows the end state.
  Image drawn(const render::TransitionRef& ref, double m, bool with_from = true, bool with_to = true) const {
    const std::optional<Image> from = with_from ? std::optional(plain(8, 6, kRed)) : std::nullopt;
    const std::optional<Image> to = with_to ? std::optional(plain(8, 6, kGreen)) : std::nullopt;
    const Time time = ref.start + Time::from_seconds(ref.duration.seconds() * m);
    return transition_renderer::render(ref, from, to, time, seconds(1.0 / 30), kW, kH);
  }
  image::Bitmap read(const Image& image) const { return reader_.read(image, kW, kH); }
  composer_test::Reader reader_;
};

// Finds a kernel beneath wrappers such as the final crop; null means that the graph holds no such
// effect.
const Node::Kernel* kernel_below(const Image& image) { return composer_test::node_below<Node::Kernel>(image); }

TEST_F(TransitionsTest, FadesAndDissolvesByProgress) {
  const Image red = plain(8, 6, kRed);
  // The fade's darkening factor (none: the side as it is), and which side shows.
  struct Case {
    TransitionType type;
    double duration;
    double m;
    bool from;
    bool to;
    Bytes colour;
    std::optional<double> factor;
  };
  // The first two cases have no duration, so they show the incoming side in full although `m` is
  // 0.5. With both sides a fade at 0.25 gives 1 - 2 * 0.25 = 0.5, with the outgoing side alone 1 -
  // 0.25 = 0.75. The last case has a negative duration and no sides, which leaves a transparent
  // canvas.
  for (const Case& c : {
           Case{TransitionType::dissolve, 0, 0.5, true, true, kGreenBytes, std::nullopt},
           Case{TransitionType::fadeToBlack, 0, 0.5, true, true, kGreenBytes, std::nullopt},
           Case{TransitionType::fadeToBlack, 1, 0.25, true, true, kRedBytes, 0.5},
           Case{TransitionType::fadeFromBlack, 1, 0.5, true, true, kGreenBytes, 0.0},
           Case{TransitionType::fadeToBlack, 1, 0.75, true, true, kGreenBytes, 0.5},
           Case{TransitionType::fadeToBlack, 1, 0.25, true, false, kRedBytes, 0.75},
           Case{TransitionType::fadeFromBlack, 1, 0.25, false, true, kGreenBytes, 0.25},
           Case{TransitionType::fadeFromBlack, 1, 1, false, true, kGreenBytes, std::nullopt},
           Case{TransitionType::fadeToBlack, -1, 0.25, false, false, kClearBytes, std::nullopt},
       }) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.m));
    const Image result = drawn(transition(c.type, c.duration), c.m, c.from, c.to);
    const Node::Kernel* kernel = kernel_below(result);
    if (c.factor) {
      ASSERT_NE(kernel, nullptr);
      EXPECT_EQ(kernel->op, image::Op::scale_rgb);
      EXPECT_NEAR(kernel->params.at(0)[0], *c.factor, 1e-6);
      EXPECT_EQ(at(read(result), 3, 3)[3], 255);  // darkened, still opaque
    } else {
      // An undimmed side must come through without any kernel, not with one of factor 1.
      EXPECT_EQ(kernel, nullptr);
      EXPECT_EQ(at(read(result), 3, 3), c.colour);
    }
    EXPECT_EQ(result.extent(), (Rect{0, 0, kW, kH}));
  }
  // At its start a dissolve is the outgoing side itself, cropped, with no mix.
  const Image start = transition_renderer::dissolve(red, plain(8, 6, kGreen), Rect{0, 0, kW, kH}, 0);
  // The crop matches the picture's own extent, so it adds no node and the picture comes back
  // itself.
  EXPECT_EQ(start.shared_node(), red.shared_node());
  // A smaller rectangle does need a crop, but its child must still be the untouched picture.
  EXPECT_EQ(transition_renderer::dissolve(red, red, Rect{0, 0, 4, 4}, 0).as<Node::Crop>()->child.shared_node(),
            red.shared_node());
  const Image quarter = drawn(transition(TransitionType::dissolve), 0.25);
  const Node::Kernel* mix = kernel_below(quarter);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->op, image::Op::dissolve);
  // A dissolve is not eased: a quarter of the time gives a mix of exactly 0.25.
  EXPECT_NEAR(mix->params.at(0)[0], 0.25, 1e-6);
  // NaN progress draws the start.
  EXPECT_EQ(kernel_below(
                transition_renderer::dissolve(red, red, Rect{0, 0, kW, kH}, std::numeric_limits<double>::quiet_NaN())),
            nullptr);
}

TEST_F(TransitionsTest, OffsetsFollowTheDirection) {
  using transition_renderer::Offsets;
  // 8 * 0.25⁴ = 0.03125, so the cut slide to the right below expects the outgoing side at 0.03125
  // and the incoming one at -0.96875.
  const double quartic = transition_renderer::quartic_ease_in_out(0.25);
  EXPECT_DOUBLE_EQ(quartic, 8 * std::pow(0.25, 4));
  EXPECT_DOUBLE_EQ(transition_renderer::quartic_ease_in_out(0.75), 1 - 0.5 * std::pow(0.5, 4));
  // The second case has no direction and must match the first, which moves left. Progress 2 must
  // hold at the end position, and a zoom has no offsets at all.
  for (const auto& [type, direction, t, expected] : {
           std::tuple{TransitionType::push, std::optional(Direction::left), 0.5, Offsets{-0.5, 0, 0.5, 0}},
           std::tuple{TransitionType::push, std::optional<Direction>(), 0.5, Offsets{-0.5, 0, 0.5, 0}},
           std::tuple{TransitionType::push, std::optional(Direction::down), 2.0, Offsets{0, 1, 0, 0}},
           std::tuple{TransitionType::slide, std::optional(Direction::up), 0.5, Offsets{0, 0, 0, 0.5}},
           std::tuple{TransitionType::slide, std::optional(Direction::right), 0.0, Offsets{0, 0, -1, 0}},
           std::tuple{TransitionType::cutSlide, std::optional(Direction::right), 0.25,
                      Offsets{quartic, 0, quartic - 1, 0}},
           std::tuple{TransitionType::zoom, std::optional(Direction::right), 0.5, Offsets{}},
       }) {
    const Offsets o = transition_renderer::offsets(type, direction, t);
    // Compared field by field with a tolerance, since the eased values need not be exact in
    // floating point.
    EXPECT_NEAR(o.from_dx, expected.from_dx, 1e-12);
    EXPECT_NEAR(o.from_dy, expected.from_dy, 1e-12);
    EXPECT_NEAR(o.to_dx, expected.to_dx, 1e-12);
    EXPECT_NEAR(o.to_dy, expected.to_dy, 1e-12);
  }
  // Half way through a push to the left the outgoing side fills the left half, the incoming the right; a
  // slide leaves the outgoing side where it is. An "up" push moves the outgoing side up the screen.
  const image::Bitmap push = read(drawn(transition(TransitionType::push, 1, Direction::left), 0.5));
  // Each side has moved 4 of the 8 pixels, so the seam lies at x = 4 and both samples are well
  // clear of it.
  EXPECT_EQ(at(push, 1, 3), kRedBytes);
  EXPECT_EQ(at(push, 6, 3), kGreenBytes);
  // Without an incoming side, transparency slides over the outgoing picture, so red must remain in
  // both halves. If the outgoing side moved as in a push, the right half would be empty.
  const image::Bitmap slide = read(drawn(transition(TransitionType::slide, 1, Direction::left), 0.5, true, false));
  EXPECT_EQ(at(slide, 1, 3), kRedBytes);
  EXPECT_EQ(at(slide, 6, 3), kRedBytes);
  const image::Bitmap up = read(drawn(transition(TransitionType::push, 1, Direction::up), 0.5));
  // Row 0 of the bitmap is the top of the screen. This fails if the change from downward offsets
  // to upward image coordinates is lost.
  EXPECT_EQ(at(up, 4, 0), kRedBytes);
  EXPECT_EQ(at(up, 4, 5), kGreenBytes);
}

TEST_F(TransitionsTest, CutSlideBlursOnlyWhenItTravelsMoreThanAPixel) {
  // Gives the blur's length, or nothing when the picture came back as the same node. The value -1
  // marks a graph without the expected blur pass, which then fails the check for a positive
  // length.
  const auto blur_radius = [](std::optional<Direction> direction, double t) -> std::optional<float> {
    const render::TransitionRef ref = transition(TransitionType::cutSlide, 0.5, direction);
    const Image picture = plain(8, 6, kRed);
    const Image blurred = transition_renderer::motion_blurred(picture, ref, seconds(1.0 / 30), t, 1920, 1080);
    if (blurred.shared_node() == picture.shared_node()) return std::nullopt;
    const Node::Kernel* pass = kernel_below(blurred);
    if (pass == nullptr || pass->op != image::Op::motion_blur_pass) return -1.0f;
    // The first two parameters form a vector, so its length serves horizontal and vertical blurs
    // alike.
    return std::hypot(pass->params.at(0)[0], pass->params.at(0)[1]);
  };
  // Near either end the easing is almost flat: at 0.01 the travel over 1920 pixels is below a
  // hundredth of a pixel, so no blur is added.
  EXPECT_EQ(blur_radius(Direction::left, 0.01), std::nullopt);
  EXPECT_EQ(blur_radius(Direction::up, 0.99), std::nullopt);
  ASSERT_NE(blur_radius(Direction::left, 0.5), std::nullopt);
  EXPECT_GT(*blur_radius(Direction::left, 0.5), 0);
  // A duration of zero must return before the frame time is divided by it.
  EXPECT_EQ(transition_renderer::motion_blurred(plain(8, 6, kRed), transition(TransitionType::cutSlide, 0),
                                                seconds(1.0 / 30), 0.5, 1920, 1080)
                .as<Node::Kernel>(),
            nullptr);
}

TEST_F(TransitionsTest, WipeRevealsTheIncomingSideAcrossTheCanvas) {
  // An empty `Bytes{}` marks an edge that is not checked, because the wipe's seam runs through
  // that sample's middle. It cannot be mistaken for an expected colour, as red and green are
  // opaque.
  for (const auto& [direction, t, left, right, top, bottom] : {
           std::tuple{std::optional<Direction>(), 0.0, kRedBytes, kRedBytes, kRedBytes, kRedBytes},
           std::tuple{std::optional<Direction>(), 1.0, kGreenBytes, kGreenBytes, kGreenBytes, kGreenBytes},
           std::tuple{std::optional(Direction::left), 0.5, kRedBytes, kGreenBytes, Bytes{}, Bytes{}},
           std::tuple{std::optional(Direction::right), 0.5, kGreenBytes, kRedBytes, Bytes{}, Bytes{}},
           std::tuple{std::optional(Direction::up), 0.5, Bytes{}, Bytes{}, kRedBytes, kGreenBytes},
           std::tuple{std::optional(Direction::down), 0.5, Bytes{}, Bytes{}, kGreenBytes, kRedBytes},
       }) {
    // At half way the seam is at x = 4 or y = 3. Its ramp is only 6% of the canvas, 0.48 pixels
    // across the width, so the samples at the borders are pure colours.
    const image::Bitmap b =
        read(transition_renderer::wipe(plain(8, 6, kRed), plain(8, 6, kGreen), direction, t, kW, kH));
    if (left != Bytes{}) {
      EXPECT_EQ(at(b, 0, 3), left);
    }
    if (right != Bytes{}) {
      EXPECT_EQ(at(b, 7, 3), right);
    }
    if (top != Bytes{}) {
      EXPECT_EQ(at(b, 4, 0), top);
    }
    if (bottom != Bytes{}) {
      EXPECT_EQ(at(b, 4, 5), bottom);
    }
  }
}

// The graph is inspected without rendering, which keeps the large canvas cheap. The size matters:
// on the 8 by 6 canvas the blur would peak at 0.12 and never be added.
TEST_F(TransitionsTest, ZoomBlursMostHalfWay) {
  const render::TransitionRef zoom = transition(TransitionType::zoom);
  const auto strength = [&](double m) -> std::optional<double> {
    const auto full = [](RGBA c) { return Image::color(c).cropped(Rect{0, 0, 3840, 2160}); };
    const Image result = transition_renderer::render(zoom, full(kRed), full(kGreen), zoom.start + seconds(m),
                                                     seconds(1.0 / 30), 3840, 2160);
    const Node::Kernel* blur = kernel_below(result);
    // A dissolve can be in the graph as well, so the kernel's kind is checked before its parameter
    // is read.
    if (blur == nullptr || blur->op != image::Op::zoom_blur) return std::nullopt;
    return blur->params.at(0)[2];
  };
  ASSERT_NE(strength(0.5), std::nullopt);
  // Half way, the blur amount is 2% of 2160, or 43.2, which the kernel stores as a strength of
  // about 0.58.
  EXPECT_NEAR(*strength(0.5), 1 - std::pow(0.98, 43.2), 1e-6);
  // At both ends the blur amount is zero and one side is shown alone, so no zoom blur may appear.
  EXPECT_EQ(strength(0), std::nullopt);
  EXPECT_EQ(strength(1), std::nullopt);
}

}  // namespace
}  // namespace corvelin
