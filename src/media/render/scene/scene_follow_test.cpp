/*
 * Checks the follow plan from pointer log to drawn window. Most tests write a log into a scratch
 * folder through Scene, change the project, and let SceneFollow::make read it back, so log reading
 * and time mapping are covered too. The lag test builds its plan by hand to get an exact distance
 * between camera and pointer. The last test covers SceneZooms, which scales a zoom by the weight
 * of its pane.
 */
#include "media/render/scene/scene_follow.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/io/testing/still_test_support.h"
#include "media/render/scene/scene_zooms.h"
#include "media/render/testing/pointer_log_test_support.h"

namespace corvelin {
namespace {

using av::platform::testing::ScratchFolder;
using namespace test_timeline;

// The arguments are segment, seconds on the log's clock, kind and x position.
constexpr auto event = testing::pointer_event;

// A 16:9 screen recording with a pointer log on the "Screen" track, in a look that fills 9:16 canvases.
struct Scene {
  ScratchFolder folder{"scene-follow"};
  Project project = timeline({});

  // The log has to be on disk before follow() or moves() runs, since those read it through the
  // project folder. Tests may still change the project after construction, because nothing is
  // planned until then.
  explicit Scene(const std::string& events, std::vector<Clip> clips = {media_clip("s", 0, 10)}) {
    av::platform::testing::write_file(folder / "cursor.jsonl", {events.begin(), events.end()});
    MediaItem& item = project.media[0];
    item.pointer = PointerSource{};
    item.pointer->cursor = "cursor.jsonl";
    item.hasVideo = true;
    item.width = 1920;
    item.height = 1080;
    project.videoTracks.push_back(video("v", "Screen", RippleMode::cut, std::move(clips)));
    project.look = ProjectLook{};
    project.look->reframe = CanvasReframe::fill;
    project.look->aspect = CanvasAspect::ratio9x16;
  }
  project_folder::ProjectFolder place() const { return project_folder::ProjectFolder::create(folder.path()); }
  // The defaults are a portrait canvas, which needs only part of the recording's width. A
  // landscape 1920 by 1080 canvas matches the recording and leaves no window.
  SceneFollow follow(double width = 1080, double height = 1920) const {
    return SceneFollow::make(project, place(), std::nullopt, width, height);
  }
};

TEST(SceneFollow, NothingToFollowWithoutALookOrScreenTrack) {
  Scene no_look(event(0, 1, "move", 0.9));
  no_look.project.look.reset();
  Scene no_screen(event(0, 1, "move", 0.9));
  no_screen.project.videoTracks[0].name = "Camera";
  for (const Scene* scene : {&no_look, &no_screen}) {
    const SceneFollow follow = scene->follow();
    // Equality compares every member, so this also shows that no window, run or path was set.
    EXPECT_EQ(follow, SceneFollow{});
    EXPECT_EQ(SceneFollow::fill_window(follow, Rect{0.3, 0.2, 0.5, 0.5}, true, 1), (Rect{0.3, 0.2, 0.5, 0.5}));
  }
}

TEST(SceneFollow, FillWindowFollowsThePointer) {
  Scene scene(event(0, 0, "move", 0.5) + event(0, 2, "move", 0.95));
  const SceneFollow follow = scene.follow();
  ASSERT_TRUE(follow.window);
  // (9/16) / (16/9) = 81/256 = 0.31640625 of the width, at full height.
  EXPECT_DOUBLE_EQ(follow.window->first, 0.31640625);
  EXPECT_DOUBLE_EQ(follow.window->second, 1);
  ASSERT_TRUE(follow.fill_path);
  // The path covers the whole 10 s clip at 30 frames per second, not just the 2 s up to the last
  // move.
  EXPECT_EQ(follow.fill_path->samples.size(), 300u);
  const Rect centred{0, 0, 0.31640625, 1};
  const Rect early = SceneFollow::fill_window(follow, centred, false, 1);
  // At 1 s the pointer hasn't left 0.5 yet, so the window is still centred there.
  EXPECT_NEAR(early.x, 0.5 - 0.31640625 / 2, 1e-12);
  const Rect late = SceneFollow::fill_window(follow, centred, true, 9.9);
  EXPECT_NEAR(late.x + late.width, 1, 1e-3);  // held against the right edge
  EXPECT_DOUBLE_EQ(late.height, 1);

  Scene off(event(0, 0, "move", 0.5));
  off.project.look->follow = ReframeFollow{};
  off.project.look->follow->enabled = false;
  const SceneFollow still = off.follow();
  EXPECT_TRUE(still.window);
  EXPECT_FALSE(still.fill_path);

  const SceneFollow same_shape = scene.follow(1920, 1080);
  EXPECT_FALSE(same_shape.window);
  EXPECT_FALSE(same_shape.fill_path);
}

// The fast clip starts at 1 s and plays media 1 s to 5 s in two seconds. Media 2 s lands at 1 + (2
// - 1) / 2 = 1.5 and media 3.5 s at 2.25. The event at 0.5 s comes too early, the one at 5 s falls
// on the excluded end, and the press isn't a move. The frozen clip adds nothing.
TEST(SceneFollow, MovesOfThePlayedStretchOnly) {
  Clip fast = media_clip("s", 1, 2);
  fast.sourceStart = sec(1);
  fast.speed = 2;
  Clip frozen_clip = frozen(media_clip("f", 5, 1));
  Scene scene(event(0, 0.5, "move", 0.1) + event(0, 2, "move", 0.2) + event(0, 3, "down", 0.3) +
                  event(1, 3.5, "move", 0.4) + event(0, 5, "move", 0.5),
              {frozen_clip, fast});
  const auto moves = SceneFollow::moves(scene.project.videoTracks[0], scene.project, scene.place());
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_DOUBLE_EQ(moves[0].time, 1.5);
  EXPECT_DOUBLE_EQ(moves[1].time, 2.25);
  scene.project.media[0].pointer->segment = 0;
  // The move at 3.5 s belongs to segment 1, so limiting the source to segment 0 leaves only the
  // one at 2 s.
  EXPECT_EQ(SceneFollow::moves(scene.project.videoTracks[0], scene.project, scene.place()).size(), 1u);
}

ZoomRegion following(std::optional<double> level, std::optional<Rect> rect = std::nullopt) {
  ZoomRegion region;
  region.level = level;
  region.rect = rect;
  region.follow = ZoomFollow{};
  return region;
}

TEST(SceneFollow, ZoomRunsTakeTheirLevelAndCamera) {
  Scene scene(event(0, 0, "move", 0.5) + event(0, 4, "move", 0.8));
  // Without reframing there is no fill window, so levels and camera windows are measured against
  // the whole recording.
  scene.project.look->reframe.reset();
  ZoomRegion camera_first;
  camera_first.target = LayoutSource::camera;
  // This region follows, but it continues a run whose first region targets the camera, so the run
  // is left out.
  ZoomRegion continued = following(2);
  continued.continues = true;
  scene.project.lookTracks.push_back(
      zoom_track("z", RippleMode::cut,
                 {zoom_between("half", 0, 2, following(std::nullopt, Rect{0, 0, 0.5, 1.0 / 3})),
                  zoom_between("cam", 2, 3, camera_first), zoom_between("cam2", 3, 4, continued),
                  zoom_between("eighth", 5, 6, following(std::nullopt, Rect{0, 0, 0.125, 0.125}))}));
  const SceneFollow follow = scene.follow();
  ASSERT_EQ(follow.runs.size(), 2u);
  // min(1 / (1/3), 1 / 0.5) = 2, and the run's two seconds at 30 frames per second make 60
  // samples.
  EXPECT_DOUBLE_EQ(follow.runs[0].level, 2);
  EXPECT_EQ(follow.runs[0].camera.samples.size(), 60u);
  // 1 / 0.125 = 8 is clamped to 4, which gives the camera a window of 1 / 4 = 0.25.
  EXPECT_DOUBLE_EQ(follow.runs[1].level, 4);
  EXPECT_DOUBLE_EQ(follow.runs[1].start, 5);
  EXPECT_DOUBLE_EQ(follow.runs[1].camera.samples.front().width, 0.25);
}

TEST(SceneFollow, LaggingCameraWidensTheZoom) {
  SceneFollow follow;
  FollowCamera camera;
  camera.fps = 30;
  camera.samples = {{0.5, 0.5, 0.9, 0.5, 0.5, 0.5}};  // the target 0.4 (0.8 window widths) ahead
  follow.runs.push_back(SceneFollowZoomRun{camera, 0, 1, 2, 0.5});
  const ZoomState zoom{std::nullopt, std::nullopt, std::nullopt, 1, LayoutSource::screen};
  const ZoomState widened = SceneFollow::adjusted(follow, zoom, LayoutSource::screen, false, 0.5);
  EXPECT_EQ(widened.level, 2);
  // Level 2 times lag 0.8 is 1.6, above 1.4. The magnification drops to 1.4 / 0.8 = 1.75, which is
  // amount 0.75 at level 2.
  EXPECT_NEAR(widened.amount, 0.75, 1e-12);
  EXPECT_EQ(widened.center, (Point{0.5, 0.5}));
  follow.widens = false;
  EXPECT_DOUBLE_EQ(SceneFollow::adjusted(follow, zoom, LayoutSource::screen, false, 0.5).amount, 1);
  // The run covers this time, but a zoom for another source passes through untouched.
  EXPECT_EQ(SceneFollow::adjusted(follow, zoom, LayoutSource::camera, false, 0.5), zoom);
}

TEST(SceneZooms, PaneWeightScalesTheZoom) {
  SceneZooms zooms;
  ZoomRegion region;
  region.level = 2;
  // Without ramps the zoom is at full strength at 5 s, so only the pane weight changes the result.
  region.rampIn = Time{0};
  region.rampOut = Time{0};
  zooms.zooms = zoom_track("z", RippleMode::cut, {zoom_between("z1", 0, 10, region)});
  const auto full = SceneZooms::window(zooms, LayoutSource::screen, std::nullopt, sec(5), false, 1);
  const auto half = SceneZooms::window(zooms, LayoutSource::screen, std::nullopt, sec(5), false, 0.5);
  ASSERT_TRUE(full && half);
  EXPECT_NEAR(full->width, 0.5, 1e-9);
  // Half the weight gives 1 + (2 - 1) * 0.5 = 1.5 times magnification. Weight 0 leaves no zoom and
  // so no window.
  EXPECT_NEAR(half->width, 1 / 1.5, 1e-9);
  EXPECT_EQ(SceneZooms::window(zooms, LayoutSource::screen, std::nullopt, sec(5), false, 0), std::nullopt);
  EXPECT_EQ(SceneZooms::window(zooms, LayoutSource::camera, Rect{0, 0, 1, 1}, sec(5), false, 1), (Rect{0, 0, 1, 1}));
}

}  // namespace
}  // namespace corvelin
