/*
 * Checks canvas coverage and still stretches on small hand-built timelines and frames. Helpers
 * make media items, placed clips and runs of frames on a 6 x 4 grid, where only the eight inner
 * tiles lie off the border. The still-run cases change chosen tiles by amounts just at or past a
 * limit, so the expected ranges show which rule made the cut.
 */
#include "core/checks/coverage.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin::quality_check {
namespace {

using namespace test_timeline;

// The size equals the canvas, so a clip of this media with default settings covers it exactly.
MediaItem item(std::string id, MediaRole role, bool has_video = true, MediaKind kind = MediaKind::video) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".mov", kind, role);
  m.hasVideo = has_video;
  m.width = 3840;
  m.height = 2160;
  return m;
}

// A project on the default 3840 x 2160 canvas with a screen recording, a camera and a screen file without video.
Project with_media(std::vector<Track> tracks) {
  Project p = timeline(std::move(tracks));
  p.media = {item("scr", MediaRole::screen), item("cam", MediaRole::camera), item("mute", MediaRole::screen, false)};
  return p;
}

// Replaces whatever video settings the clip had.
Clip placed(Clip clip, double scale, double x = 0.5, double y = 0.5, Crop crop = {}) {
  VideoProperties video;
  video.transform.scale = scale;
  video.transform.position = Point{x, y};
  video.crop = crop;
  clip.video = video;
  return clip;
}

TEST(Coverage, ScreenOnlyCopy) {
  EXPECT_EQ(screen_only(with_media({video("v1", "Camera", RippleMode::cut, {media_clip("c", 0, 4, "cam")})})),
            std::nullopt);
  // The clip itself would qualify here; only the hidden track rules it out.
  Project hidden = with_media({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, 4, "scr")})});
  hidden.videoTracks[0].hidden = true;
  EXPECT_EQ(screen_only(hidden), std::nullopt);
  // This item has the screen role but no video, so its clip shows no screen picture.
  EXPECT_EQ(screen_only(with_media({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, 4, "mute")})})),
            std::nullopt);

  Clip styled = placed(media_clip("s", 0, 4, "scr"), 0.5);
  // An empty entry is enough to make the keyframe map non-empty, so its removal can be seen below.
  styled.keyframes["video.opacity"] = {};
  Clip off = media_clip("s2", 4, 2, "scr");
  off.enabled = false;
  // Three clips share the track, but one is disabled and one shows the camera, so a single clip
  // may survive.
  Project p = with_media({video("v1", "Screen", RippleMode::cut, {styled, off, media_clip("c", 6, 2, "cam")}),
                          audio("a1", "Mic", RippleMode::cut, {media_clip("m", 0, 4, "cam")})});
  p.videoTracks[0].transitions.push_back(transition("t", "s", "s2"));
  const auto copy = screen_only(p);
  ASSERT_TRUE(copy.has_value());
  ASSERT_EQ(copy->videoTracks[0].clips.size(), 1u);
  const Clip& kept = copy->videoTracks[0].clips[0];
  EXPECT_EQ(kept.id, "s");
  EXPECT_EQ(kept.video, std::nullopt);
  EXPECT_TRUE(kept.keyframes.empty());
  EXPECT_TRUE(copy->videoTracks[0].transitions.empty());
  EXPECT_TRUE(copy->audioTracks[0].clips.empty());
  // The media list stays whole, so the kept clip's media can still be looked up.
  EXPECT_EQ(copy->media, p.media);
}

TEST(Coverage, ScreenRanges) {
  Project p = with_media({video("v1", "Screen", RippleMode::cut, {media_clip("s", 5, 15, "scr")})});
  // The ranges go in out of order as 15-30 s and 0-10 s. Cut against the recording at 5-20 s they
  // come back sorted, as 5-10 s and 15-20 s.
  EXPECT_EQ(screen_ranges(p, {span(15, 15), span(0, 10)}), (std::vector<TimeRange>{span(5, 5), span(15, 5)}));
  // Touching clips make one span; a range that only touches it gives nothing.
  p = with_media({video("v1", "Screen", RippleMode::cut,
                        {media_clip("a", 0, 2, "scr"), media_clip("b", 2, 2, "scr"), media_clip("m", 4, 9, "mute")})});
  EXPECT_EQ(screen_clip_spans(p, screen_picture_ids(p)), (std::vector<TimeRange>{span(0, 2), span(2, 2)}));
  EXPECT_EQ(screen_ranges(p, {span(0, 10)}), (std::vector<TimeRange>{span(0, 4)}));
  // The range 4-7 s meets the recordings only at 4 s, and the clip that fills it has no video.
  EXPECT_EQ(screen_ranges(p, {span(4, 3)}), std::vector<TimeRange>{});
}

TEST(Coverage, OnScreenBoxes) {
  const Project p = with_media({});
  const MediaItem screen = item("scr", MediaRole::screen);
  const auto box = [&](const Clip& clip, const MediaItem* media = nullptr) {
    return on_screen(clip, media, sec(1), p);
  };
  EXPECT_EQ(box(media_clip("s", 0, 4, "scr"), &screen), (QualityCheckBox{0, 0, 1, 1}));
  // Half size around 0.75 reaches 0.25 to each side, so the box runs from 0.5 to 1 both ways.
  EXPECT_EQ(box(placed(media_clip("s", 0, 4, "scr"), 0.5, 0.75, 0.75), &screen), (QualityCheckBox{0.5, 0.5, 1, 1}));
  // A quarter is cropped off the left and half off the bottom, and the remaining edges stay where
  // they were.
  EXPECT_EQ(box(placed(clip_of("solid", 0, 4), 1, 0.5, 0.5, Crop{0.25, 0, 0, 0.5})),
            (QualityCheckBox{0.25, 0, 1, 0.5}));
  // A square picture on the wide canvas fits its height.
  MediaItem square = screen;
  square.width = 1000;
  square.height = 1000;
  const auto fitted = box(media_clip("s", 0, 4, "scr"), &square);
  ASSERT_TRUE(fitted.has_value());
  // The height decides the fit: min(2160 / 1000, 3840 / 1000) is 2.16, which makes the picture
  // 2160 pixels wide, 1080 on each side of the centre.
  EXPECT_DOUBLE_EQ(fitted->left, 0.5 - 1080.0 / 3840);
  EXPECT_DOUBLE_EQ(fitted->right, 0.5 + 1080.0 / 3840);

  Clip invisible = media_clip("s", 0, 4, "scr");
  invisible.video = VideoProperties{};
  invisible.video->opacity = 0;
  MediaItem no_video = screen;
  no_video.hasVideo = false;
  MediaItem image = no_video;
  image.kind = MediaKind::image;
  EXPECT_EQ(box(invisible, &screen), std::nullopt);
  EXPECT_EQ(box(text_clip("t", 0, 4)), std::nullopt);
  EXPECT_EQ(box(media_clip("s", 0, 4, "scr")), std::nullopt);  // no media item
  EXPECT_EQ(box(media_clip("s", 0, 4, "scr"), &no_video), std::nullopt);
  EXPECT_TRUE(box(media_clip("s", 0, 4, "scr"), &image).has_value());
  EXPECT_EQ(box(placed(clip_of("solid", 0, 4), std::numeric_limits<double>::quiet_NaN())), std::nullopt);
  // Centred at 2, the picture spans 1.5 to 2.5, so clipping to the canvas leaves no width.
  EXPECT_EQ(box(placed(clip_of("solid", 0, 4), 1, 2, 0.5)), std::nullopt);  // off the canvas
  Project no_canvas = p;
  // A canvas without width must give no box, not a division by zero.
  no_canvas.settings.width = 0;
  EXPECT_EQ(on_screen(media_clip("s", 0, 4, "scr"), &screen, sec(1), no_canvas), std::nullopt);
}

TEST(Coverage, ScreenShowsUnlessCoveredByHalf) {
  // Puts the given clip on the track above a full-canvas recording and asks at 1 s.
  const auto shows = [](Clip above) {
    const Project p = with_media({video("v1", "Screen", RippleMode::cut, {media_clip("s", 0, 10, "scr")}),
                                  video("v2", "Camera", RippleMode::cut, {std::move(above)})});
    return screen_shows(sec(1), p, media_index(p));
  };
  const Clip camera = media_clip("c", 0, 10, "cam");
  EXPECT_FALSE(shows(placed(camera, 1, 0.5, 0.5, Crop{0, 0, 0.4, 0})));  // 60 % of the canvas
  EXPECT_TRUE(shows(placed(camera, 0.5)));                               // 25 %
  Clip cut_out = camera;
  cut_out.video = VideoProperties{};
  // The camera still fills the canvas, so only the cutout exception can let the screen show. This
  // relies on a default Cutout being enabled.
  cut_out.video->cutout = Cutout{};
  EXPECT_TRUE(shows(cut_out));
  Clip off = camera;
  off.enabled = false;
  EXPECT_TRUE(shows(off));

  const Project camera_only = with_media({video("v1", "Camera", RippleMode::cut, {camera})});
  EXPECT_FALSE(screen_shows(sec(1), camera_only, media_index(camera_only)));
  // With an empty media index no clip's role can be found, so the answer is false without a look
  // at the tracks.
  EXPECT_FALSE(screen_shows(sec(1), camera_only, {}));
}

TEST(Coverage, EdgeAndCameraTiles) {
  const auto count = [](const TileMask& mask) { return std::count(mask.begin(), mask.end(), true); };
  // Two full rows of 32, and two end tiles in each of the 16 rows between them.
  EXPECT_EQ(count(edge_tiles(32, 18)), 32 + 32 + 2 * 16);
  // Two columns would be all border, so nothing is marked, yet the mask keeps its full size of 20.
  EXPECT_EQ(count(edge_tiles(2, 10)), 0);
  EXPECT_EQ(edge_tiles(2, 10).size(), 20u);
  // Only columns 1 and 2 of the middle row are off the border.
  EXPECT_EQ(edge_tiles(4, 3), (TileMask{true, true, true, true, true, false, false, true, true, true, true, true}));

  // A camera over the right half, and a solid over the top right quarter drawn above it.
  const Clip camera = placed(media_clip("c", 0, 10, "cam"), 1, 0.75, 0.5, Crop{0.25, 0, 0.25, 0});
  Project p = with_media({video("v1", "Camera", RippleMode::cut, {camera})});
  EXPECT_EQ(camera_tiles(sec(1), p, media_index(p), 4, 2),
            (TileMask{false, false, true, true, false, false, true, true}));
  p.videoTracks.push_back(video("v2", "Cover", RippleMode::cut,
                                {placed(clip_of("solid", 0, 10), 1, 0.75, 0.25, Crop{0.25, 0.25, 0.25, 0.25})}));
  // The solid spans 0.5 to 1 across and 0 to 0.5 down, so it holds the centres of the two upper
  // camera tiles at (0.625, 0.25) and (0.875, 0.25), and only the lower two stay marked.
  EXPECT_EQ(camera_tiles(sec(1), p, media_index(p), 4, 2),
            (TileMask{false, false, false, false, false, false, true, true}));
  // Both clips end at 10 s, so at 20 s the mask has its full size but no flag set.
  EXPECT_EQ(camera_tiles(sec(20), p, media_index(p), 4, 2), TileMask(8, false));
  EXPECT_EQ(camera_tiles(sec(1), p, media_index(p), 0, 2), TileMask{});
  EXPECT_EQ(camera_masks({}, p, media_index(p)), std::vector<TileMask>{});
}

// Frames 1/30 s apart on a 6 x 4 grid, all tiles at 100 but for `changes` (tile, luma) per frame.
std::vector<FrameStats> run_of(std::size_t count,
                               const std::vector<std::vector<std::pair<std::size_t, int>>>& changes = {}) {
  std::vector<FrameStats> frames;
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::uint8_t> luma(24, 100);
    // A change applies to its own frame only and the next one starts again from 100, so a lasting
    // change has to be listed for each frame.
    if (i < changes.size())
      for (const auto& [tile, value] : changes[i]) luma[tile] = static_cast<std::uint8_t>(value);
    frames.push_back(
        FrameStats::create(Time{static_cast<std::int64_t>(i) * 23'520'000}, std::move(luma), 6, {}, 0.4, 0.4, 0, 0));
  }
  return frames;
}

// The inner tiles of the 6 x 4 grid: rows 1 and 2, columns 1 to 4.
constexpr std::size_t kInner[] = {7, 8, 9, 10, 13, 14, 15, 16};

// from + n must not exceed 8, the number of inner tiles.
std::vector<std::pair<std::size_t, int>> inner(std::size_t n, int value, std::size_t from = 0) {
  std::vector<std::pair<std::size_t, int>> out;
  for (std::size_t k = from; k < from + n; ++k) out.push_back({kInner[k], value});
  return out;
}

TEST(Coverage, StillRuns) {
  const Project p = with_media({});
  const MediaIndex none = media_index(p);
  using Runs = std::vector<IndexRange>;
  EXPECT_EQ(still_runs({}, p, none), Runs{});
  EXPECT_EQ(still_runs(run_of(12), p, none), (Runs{{0, 12}}));

  // Five inner tiles change by more than 6 from frame 10 on.
  std::vector<std::vector<std::pair<std::size_t, int>>> cut(12);
  // Both remaining frames get the new value. Left out of frame 11, the tiles would jump back and
  // cause a second cut.
  for (std::size_t i = 10; i < 12; ++i) cut[i] = inner(5, 120);
  EXPECT_EQ(still_runs(run_of(12, cut), p, none), (Runs{{0, 10}, {10, 12}}));
  // Four tiles are not enough, and the border never counts.
  for (std::size_t i = 10; i < 12; ++i) cut[i] = inner(4, 120);
  // Four tiles at 20 make frame 10 a moving frame, but breaking and drift both need five.
  EXPECT_EQ(still_runs(run_of(12, cut), p, none), (Runs{{0, 12}}));
  // These are tiles of the top row and the two ends of the second row, six in all and changed by
  // 100 each.
  for (std::size_t i = 10; i < 12; ++i) cut[i] = {{0, 200}, {1, 200}, {2, 200}, {3, 200}, {6, 200}, {11, 200}};
  EXPECT_EQ(still_runs(run_of(12, cut), p, none), (Runs{{0, 12}}));

  // A picture that moves a little for four frames in a row: each of those frames stands alone.
  std::vector<std::vector<std::pair<std::size_t, int>>> moving(10);
  // One tile steps through 103, 106, 109 and 112. Each step of 3 is above 2, so frames 3 to 6 are
  // moving, while one tile alone is too few for a direct break.
  for (std::size_t i = 3; i < 7; ++i) moving[i] = inner(1, 100 + 3 * static_cast<int>(i - 2));
  // Holding 112 makes frame 7 equal to frame 6, which ends the movement and lets the last stretch
  // start at 6.
  for (std::size_t i = 7; i < 10; ++i) moving[i] = inner(1, 112);
  EXPECT_EQ(still_runs(run_of(10, moving), p, none), (Runs{{0, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 10}}));

  // A slow drift of 2 a frame on five tiles: a new stretch once they differ by more than 6 from its first frame.
  std::vector<std::vector<std::pair<std::size_t, int>>> drift(7);
  // A step of exactly 2 does not count as moving, so only the comparison with the stretch's first
  // frame can cut here.
  for (std::size_t i = 0; i < 7; ++i) drift[i] = inner(5, 100 + 2 * static_cast<int>(i));
  // Frame 3 differs from frame 0 by 6, which is still allowed, and frame 4 by 8. Counted from
  // frame 4, the last frame is only 4 away.
  EXPECT_EQ(still_runs(run_of(7, drift), p, none), (Runs{{0, 4}, {4, 7}}));

  // Changes where a camera picture shows in both frames are not looked at.
  const Project with_camera = with_media({video(
      "v1", "Camera", RippleMode::cut, {placed(media_clip("c", 0, 10, "cam"), 1, 0.75, 0.5, Crop{0.25, 0, 0.25, 0})})});
  std::vector<std::vector<std::pair<std::size_t, int>>> talking(12);
  // The camera covers columns 3 to 5, which include these four tiles. Tile 9 flips by 20 each
  // frame and tile 16 climbs by 10, yet the run stays whole.
  for (std::size_t i = 0; i < 12; ++i)
    talking[i] = {{9, 100 + 20 * static_cast<int>(i % 2)}, {10, 90}, {15, 80}, {16, 100 + 10 * static_cast<int>(i)}};
  EXPECT_EQ(still_runs(run_of(12, talking), with_camera, media_index(with_camera)), (Runs{{0, 12}}));

  // A frame on another grid breaks the stillness.
  std::vector<FrameStats> frames = run_of(4);
  // Half the tiles are cut away, so frame 2 no longer matches the grid of the first frame.
  frames[2].luma.resize(12);
  // Frame 3 looks just like frame 1 but still starts a new stretch, because the frame right before
  // it cannot be compared with it.
  EXPECT_EQ(still_runs(frames, p, none), (Runs{{0, 2}, {2, 3}, {3, 4}}));
}

}  // namespace
}  // namespace corvelin::quality_check
