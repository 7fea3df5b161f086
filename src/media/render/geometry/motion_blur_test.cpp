#include "media/render/geometry/motion_blur.h"

#include <gtest/gtest.h>

#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using image::Image;
using image::Node;

constexpr double kFrame = 1.0 / 30;  // one frame's shutter at 30 frames a second

// A 100 × 100 window sliding right at `speed` pixels per second, recording the times it is asked for.
struct Sliding {
  double speed = 0;
  std::vector<double> asked;
  motion_blur::WindowAt at() {
    return [this](Time t) -> std::optional<Rect> {
      asked.push_back(t.seconds());
      return Rect{speed * t.seconds(), 0, 100, 100};
    };
  }
};

TEST(MotionBlur, SamplesOnlyAMovementWorthBlurring) {
  struct Case {
    const char* name;
    double speed;  // pixels per second on a 100-pixel view
    double amount;
    double width;
    std::size_t count;  // 0: no blur
  };
  const Case cases[] = {
      {"amount 0", 3000, 0, 100, 0},     {"no size", 3000, 1, 0, 0},           {"NaN size", 3000, 1, NAN, 0},
      {"still", 0, 1, 100, 0},           {"100 px a frame", 3000, 1, 100, 24}, {"10 px a frame", 300, 1, 100, 5},
      {"1.6 px a frame", 48, 1, 100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sliding sliding{c.speed, {}};
    const auto windows = motion_blur::windows(Time::from_seconds(1), sliding.at(), kFrame, c.amount, c.width, 100);
    ASSERT_EQ(windows ? windows->size() : 0, c.count);
    if (!windows) continue;
    // Spread over half the shutter times the amount, centred on the frame, in time order.
    EXPECT_NEAR(sliding.asked[2], 1 - kFrame * c.amount / 4, 1e-8);
    EXPECT_NEAR(sliding.asked.back(), 1 + kFrame * c.amount / 4, 1e-8);
    EXPECT_LT(windows->front().x, windows->back().x);
  }
}

TEST(MotionBlur, ThresholdIsOneAndAHalfPixelsOfCornerMovement) {
  const auto jump = [](double by) {
    return [by](Time t) -> std::optional<Rect> { return Rect{t.seconds() < 1 ? 0 : by, 0, 100, 100}; };
  };
  EXPECT_FALSE(motion_blur::windows(Time::from_seconds(1), jump(1.5), kFrame, 1, 100, 100));
  EXPECT_TRUE(motion_blur::windows(Time::from_seconds(1), jump(1.6), kFrame, 1, 100, 100));
  // A zoom about a fixed centre moves every corner.
  const motion_blur::WindowAt zoom = [](Time t) -> std::optional<Rect> {
    const double half = 50 - 300 * (t.seconds() - 1);
    return Rect{50 - half, 50 - half, 2 * half, 2 * half};
  };
  EXPECT_TRUE(motion_blur::windows(Time::from_seconds(1), zoom, kFrame, 1, 100, 100));
}

TEST(MotionBlur, DisplacementIsTheLargestCornerMove) {
  EXPECT_DOUBLE_EQ(motion_blur::displacement(Rect{3, 4, 10, 10}, Rect{0, 0, 10, 10}, 10, 10), 5);
  // Measured against b's size: a 20-wide b halves the move on a 10-pixel view.
  EXPECT_DOUBLE_EQ(motion_blur::displacement(Rect{10, 0, 20, 20}, Rect{0, 0, 20, 20}, 10, 10), 5);
  EXPECT_DOUBLE_EQ(motion_blur::displacement(Rect{0, 0, 12, 10}, Rect{0, 0, 10, 10}, 10, 10), 2);
  EXPECT_DOUBLE_EQ(motion_blur::displacement(Rect{10, 10, -10, -10}, Rect{0, 0, 10, 10}, 10, 10), 0);
  EXPECT_EQ(motion_blur::displacement(Rect{0, 0, 0, 10}, Rect{0, 0, 10, 10}, 10, 10), 0);
  EXPECT_EQ(motion_blur::displacement(Rect{0, 0, NAN, 10}, Rect{0, 0, 10, 10}, 10, 10), 0);
}

// The motion blur kernel's sample maps, found below the final crop and any scaling back.
std::vector<image::Vec4> samples_of(const Image& image) {
  const auto* kernel = composer_test::node_below<Node::Kernel>(image);
  if (kernel == nullptr || kernel->op != image::Op::motion_blur_samples) return {};
  const std::size_t n = static_cast<std::size_t>(kernel->params[image::kMotionBlurSamples][0]);
  return std::vector<image::Vec4>(kernel->params.begin(), kernel->params.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(MotionBlur, RenderMapsEachWindowOntoTheCurrentOne) {
  const Image picture = composer_test::plain(200, 100, composer_test::kRed);
  const Rect current{50, 0, 100, 100};
  // Fewer than two windows: just the crop.
  EXPECT_EQ(motion_blur::render(picture, {current}, current, 1).as<Node::Crop>()->child.shared_node(),
            picture.shared_node());
  // A window that does not move maps onto itself.
  const std::vector<Rect> still{current, current};
  for (const image::Vec4& s : samples_of(motion_blur::render(picture, still, current, 1))) {
    EXPECT_EQ(s, (image::Vec4{1, 1, 0, 0}));
  }
  // A window 10 pixels to the right and one twice as wide.
  const auto samples =
      samples_of(motion_blur::render(picture, {Rect{60, 0, 100, 100}, Rect{0, 0, 200, 100}}, current, 1));
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0], (image::Vec4{1, 1, 10, 0}));
  EXPECT_EQ(samples[1], (image::Vec4{2, 1, -100, 0}));
  // More than 24 windows: the first 24.
  EXPECT_EQ(samples_of(motion_blur::render(picture, std::vector<Rect>(30, current), current, 1)).size(), 24u);
}

TEST(MotionBlur, PicturesShownSmallAreBlurredOnAReducedIntermediate) {
  const Image picture = composer_test::plain(400, 100, composer_test::kRed);
  const Rect current{0, 0, 200, 100};
  const std::vector<Rect> moving{Rect{0, 0, 200, 100}, Rect{20, 0, 200, 100}};
  const auto intermediate_below = [](const Image& blurred) {
    const auto* kernel = composer_test::node_below<Node::Kernel>(blurred);
    return kernel != nullptr && kernel->inputs.front().as<Node::Intermediate>() != nullptr;
  };
  const Image half = motion_blur::render(picture, moving, current, 0.5);
  EXPECT_TRUE(intermediate_below(half));
  EXPECT_EQ(samples_of(half)[1], (image::Vec4{1, 1, 10, 0}));  // measured at the reduced size
  EXPECT_EQ(half.extent(), current);
  EXPECT_FALSE(intermediate_below(motion_blur::render(picture, moving, current, 0.75)));
  EXPECT_FALSE(intermediate_below(motion_blur::render(picture, moving, current, NAN)));
  // The blurred picture still reads as the picture's colour.
  const auto bitmap = composer_test::Reader().read(half, 200, 100);
  EXPECT_EQ(composer_test::at(bitmap, 100, 50), composer_test::bytes_of(composer_test::kRed));
}

}  // namespace
}  // namespace corvelin
