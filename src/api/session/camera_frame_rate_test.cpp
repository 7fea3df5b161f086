/*
 * Checks the division of the rate on single items, then the choice among several items by role,
 * length and variable rate.
 */
#include "api/session/camera_frame_rate.h"

#include <vector>

#include <gtest/gtest.h>

namespace corvelin::project_session {
namespace {

// Builds an item that passes the filters on role, kind and video by default, so each test changes
// just the property it is about.
MediaItem camera(FrameRate rate, double seconds, MediaRole role = MediaRole::camera) {
  MediaItem item = MediaItem::with_id("med_a", "a.mov", MediaKind::video, role);
  item.hasVideo = true;
  item.frameRate = rate;
  item.duration = Time::from_seconds(seconds);
  return item;
}

// 15 fps is refused for being too low after division; the zero numerator and zero denominator are
// refused before any division takes place.
TEST(CameraFrameRate, DividesDownToThirtyOrBelow) {
  const std::vector<std::pair<FrameRate, std::optional<FrameRate>>> cases{
      {{60, 1}, FrameRate{30, 1}},  {{60000, 1001}, FrameRate{30000, 1001}},
      {{50, 1}, FrameRate{25, 1}},  {{24, 1}, FrameRate{24, 1}},
      {{120, 1}, FrameRate{30, 1}}, {{25, 1}, FrameRate{25, 1}},
      {{15, 1}, std::nullopt},      {{0, 1}, std::nullopt},
      {{30, 0}, std::nullopt},      {{239760, 1001}, FrameRate{29970, 1001}},  // 239.76 / 8 = 29.97
  };
  for (const auto& [rate, expected] : cases) {
    const std::vector<MediaItem> items{camera(rate, 10)};
    EXPECT_EQ(camera_frame_rate(items), expected) << rate.numerator << "/" << rate.denominator;
  }
}

TEST(CameraFrameRate, TakesTheLongestCameraVideo) {
  MediaItem variable = camera({60, 1}, 100);
  variable.variableFrameRate = true;
  // The screen recording is longer but is not camera footage; on equal lengths the later item wins.
  EXPECT_EQ(
      camera_frame_rate(std::vector{camera({50, 1}, 10), camera({60, 1}, 10), camera({24, 1}, 99, MediaRole::screen)}),
      (FrameRate{30, 1}));
  // The variable-rate item is the longest, so the answer is none; the 50 fps item isn't used as a
  // fallback.
  EXPECT_EQ(camera_frame_rate(std::vector{camera({50, 1}, 10), variable}), std::nullopt);
  EXPECT_EQ(camera_frame_rate(std::vector<MediaItem>{}), std::nullopt);
}

}  // namespace
}  // namespace corvelin::project_session
