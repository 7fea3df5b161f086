/*
 * Checks the stateless functions for the picture behind the script: the choice of feed, the
 * conversion from points to pixels and the status line. The first two run through tables of inputs
 * and expected results, the last compares text. No sender, feed or window is started.
 */
#include "app/prompter/video_behind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "record/prompter/video_sender.h"

namespace corvelin::app::prompter {
namespace {

namespace cp = corvelin::prompter;

TEST(VideoBehindModel, TheWishNeedsAHelperCaptureAndASource) {
  cp::OverlaySettings camera;
  camera.mode = cp::OverlayMode::capture;
  camera.set_source(cp::OverlaySource{cp::OverlaySource::Camera{"cam-1", std::nullopt}});
  cp::OverlaySettings screen = camera;
  screen.set_source(cp::OverlaySource{cp::CaptureSourceRef{"display", "1", "Studio Display", std::nullopt}});
  cp::OverlaySettings transparent = camera;
  transparent.mode = cp::OverlayMode::transparent;
  cp::OverlaySettings no_source = camera;
  no_source.set_source(std::nullopt);
  struct Case {
    bool helper;
    // Held by reference, so the settings above have to outlive the table.
    const cp::OverlaySettings& overlay;
    VideoWish wish;
  };
  // The first two cases meet every condition; the others each take one away: the helper, the mode,
  // then the source.
  const Case cases[] = {
      {true, camera, VideoWish::camera},     {true, screen, VideoWish::screen},
      {false, camera, VideoWish::nothing},   {true, transparent, VideoWish::nothing},
      {true, no_source, VideoWish::nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(video_wish(c.helper, c.overlay), c.wish);
}

TEST(VideoBehindModel, TheWindowsPixelsAreTwiceItsPointsRoundedAndNeverNegative) {
  struct Case {
    cp::Frame frame;
    std::pair<std::uint32_t, std::uint32_t> pixels;
  };
  // 100.3 points double to 200.6 and round to 201, while 0.2 doubles to 0.4 and rounds to 0. 1e12
  // goes past 32 bits and stops at the largest value.
  const Case cases[] = {
      {{0, 0, 960, 540}, {1920, 1080}},
      {{0, 0, 100.3, 0.2}, {201, 0}},
      {{0, 0, -5, std::nan("")}, {0, 0}},
      {{0, 0, 1e12, 1}, {4294967295u, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(window_pixels(c.frame), c.pixels) << c.frame.width;
}

TEST(VideoBehindModel, TheStatusLineAveragesOverTheFramesSent) {
  cp::SenderStats stats;
  stats.sent = 4;
  stats.offered = 9;
  stats.copy_total = 0.008;
  stats.copy_max = 0.005;
  stats.held_total = 0.02;
  stats.held_max = 0.01;
  stats.size[0] = 1920;
  stats.size[1] = 1080;
  // The totals are divided by the 4 frames sent, 0.008 s giving 2.00 ms and 0.02 s giving 5.00 ms;
  // the maxima after the slashes are just converted.
  EXPECT_EQ(video_status_line(stats, "camera", true),
            "tapped=camera connected=true sent=4 offered=9 replaced=0 busy=0 skipped=0 undelivered=0 rings=0 "
            "size=1920x1080 from=0x0 copy_ms=2.00/5.00 cpu_ms=0.00 held_ms=5.00/10.00 gpu=0");
  stats.sent = 1;  // fewer than two frames count as one
  EXPECT_NE(video_status_line(stats, "none", false).find(" copy_ms=8.00/5.00 "), std::string::npos);
}

}  // namespace
}  // namespace corvelin::app::prompter
