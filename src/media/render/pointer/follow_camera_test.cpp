/*
 * Checks the follow camera against hand-worked numbers: how the dead zone moves the target, how
 * smoothing trails it, how many samples a path gets and how a time picks or blends them. The last
 * test covers two helpers of the zoom resolver.
 */
#include "media/render/pointer/follow_camera.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "media/render/geometry/zoom_resolver.h"

namespace corvelin {
namespace {

TEST(FollowCamera, DeadZoneMovesTheTargetOnlyByTheOvershoot) {
  // Window 0.5 wide, dead zone 0.28: the pointer may wander 0.07 either side of the target.
  const std::vector<PointerMove> inside{{0, 0.5, 0.5}, {0.05, 0.56, 0.44}};
  // The 0.07 is half of 0.28 * 0.5, and both moves stay 0.06 from the target, so neither axis
  // shifts.
  const FollowCamera still = FollowCamera::build(inside, std::nullopt, 0.5, 0.5, 0, 1, 30, 0, 0.28);
  EXPECT_DOUBLE_EQ(still.samples.back().target_x, 0.5);
  EXPECT_DOUBLE_EQ(still.samples.back().target_y, 0.5);

  const std::vector<PointerMove> jump{{0, 0.5, 0.5}, {0.05, 0.65, 0.5}};
  const FollowCamera moved = FollowCamera::build(jump, std::nullopt, 0.5, 0.5, 0, 1, 30, 0, 0.28);
  EXPECT_NEAR(moved.samples.back().target_x, 0.5 + 0.15 - 0.07, 1e-12);
  // Smoothing 0: the camera sits on its target on every sample.
  for (const FollowCameraSample& s : moved.samples) EXPECT_DOUBLE_EQ(s.x, s.target_x);
}

TEST(FollowCamera, SmoothingClosesAShareOfTheDistanceEachFrame) {
  // Both moves are at time 0, so the first sample already heads for the second one, 0.4 away from
  // the focus.
  const std::vector<PointerMove> jump{{0, 0.3, 0.5}, {0, 0.7, 0.5}};
  const FollowCamera camera = FollowCamera::build(jump, Point{0.3, 0.5}, 0.2, 1, 0, 1, 30, 0.45, 0);
  // 13.5 is the smoothing of 0.45 seconds counted in frames at 30 a second.
  const double share = 1 - std::exp(-1 / 13.5);
  EXPECT_NEAR(camera.samples[0].x, 0.3 + 0.4 * share, 1e-12);
  EXPECT_NEAR(camera.samples[0].target_x, 0.7, 1e-12);
  // A window as tall as the source never moves vertically.
  EXPECT_DOUBLE_EQ(camera.samples[0].y, 0.5);
}

TEST(FollowCamera, SampleCounts) {
  struct Case {
    double duration;
    double fps;
    std::size_t count;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Part frames round up (300.3 gives 301), an unusable duration gives one sample, and a NaN rate
  // gives 60 for one second. The huge duration is cut to a day: 86400 * 0.001 = 86.4, so 87.
  for (const Case c : {Case{10, 30, 300}, Case{10.01, 30, 301}, Case{0, 30, 1}, Case{nan, 30, 1}, Case{1, nan, 60},
                       Case{1e300, 0.001, 87}}) {
    SCOPED_TRACE(c.duration);
    EXPECT_EQ(FollowCamera::build({}, std::nullopt, 0.5, 0.5, 0, c.duration, c.fps, 0.45, 0.28).samples.size(),
              c.count);
  }
}

TEST(FollowCamera, ReadsAndBlendsSamples) {
  FollowCamera camera;
  camera.fps = 10;
  camera.start = 1;
  // The samples stand at 1.0 and 1.1 seconds, so 1.05 is halfway. Times outside the path take its
  // nearest end.
  camera.samples = {{0.2, 0.5, 0, 0, 0.5, 1}, {0.4, 0.5, 0, 0, 0.5, 1}};
  EXPECT_DOUBLE_EQ(camera.centre_at(1.05, false).x, 0.2);
  EXPECT_DOUBLE_EQ(camera.centre_at(1.05, true).x, 0.3);
  EXPECT_DOUBLE_EQ(camera.centre_at(0, true).x, 0.2);
  EXPECT_DOUBLE_EQ(camera.centre_at(9, true).x, 0.4);
  EXPECT_DOUBLE_EQ(camera.centre_at(std::numeric_limits<double>::infinity(), true).x, 0.2);
}

TEST(ZoomResolver, PaneMapScalesByTheWidthRatio) {
  // The scale is 1920 / 960 = 2, and the pane's corner (100, 50) moves to the origin after
  // scaling.
  const image::Affine map = zoom_resolver::pane_map(Rect{100, 50, 960, 540}, Rect{0, 0, 1920, 1080});
  EXPECT_EQ(map, (image::Affine{2, 0, 0, 2, -200, -100}));
  EXPECT_EQ(zoom_resolver::pane_map(Rect{100, 50, 0, 540}, Rect{0, 0, 1920, 1080}), image::Affine{});
  EXPECT_EQ(zoom_resolver::window(std::nullopt, Rect{1, 2, 3, 4}, 10, 10), (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace corvelin
