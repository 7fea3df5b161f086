#include "media/export/frame_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/model/testing/test_timeline.h"
#include "media/composition/built_composition.h"
#include "media/composition/testing/composition_test_support.h"

namespace corvelin::render::frame_scanner {
namespace {

using test_timeline::sec;

// Sets the fourth byte to the value too and packs the rows without padding, so the matching row
// length is 4 × width.
std::vector<std::uint8_t> filled(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  return std::vector<std::uint8_t>(std::size_t{4} * width * height, value);
}

TEST(FrameScanner, GreyFrameTilesAndBands) {
  const FrameTiles grey = tiles(filled(64, 10, 128), 64, 10, 256, true);
  ASSERT_EQ(grey.tiles.size(), 5u * 32);  // round(10 × 32 / 64) rows
  for (const FrameStatsTile& tile : grey.tiles)
    EXPECT_EQ(tile, (FrameStatsTile{128 / 255.0, 128 / 255.0, 128 / 255.0, 0}));
  // Four bands of ten pixel rows make 40 entries.
  EXPECT_EQ(grey.bands, std::vector<std::uint8_t>(40, 128));
  EXPECT_TRUE(tiles(filled(64, 10, 128), 64, 10, 256, false).bands.empty());

  struct Rows {
    std::uint32_t width, height;
    std::size_t tiles;
  };
  // 100 × 1 works out at 0.32 rows, which rounds to 0 and is raised to 1; 32 × 1000 gives 1000
  // rows, a tile for every pixel.
  for (const Rows& c : {Rows{1920, 1080, 18 * 32}, Rows{100, 1, 32}, Rows{32, 1000, 1000 * 32}}) {
    EXPECT_EQ(tiles(filled(c.width, c.height, 0), c.width, c.height, std::size_t{4} * c.width, false).tiles.size(),
              c.tiles);
  }
  EXPECT_TRUE(tiles({}, 64, 10, 256, true).tiles.empty());
  // A zero width has to be caught even when the buffer holds pixels, because the tile arithmetic
  // divides by it.
  EXPECT_TRUE(tiles(filled(64, 10, 1), 0, 10, 256, true).tiles.empty());
}

TEST(FrameScanner, TilesMeasureDetailAndBandsFollowColumns) {
  // 64 × 2: one row of tiles, each two columns wide; black and white columns alternate, the right half is red.
  std::vector<std::uint8_t> pixels(4 * 64 * 2, 0);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      std::uint8_t* p = &pixels[4 * (y * 64 + x)];
      if (x >= 32) {
        p[0] = 255;
      } else if (x % 2 == 1) {
        p[0] = p[1] = p[2] = 255;
      }
      p[3] = 7;  // alpha is ignored
    }
  const FrameTiles reduced = tiles(pixels, 64, 2, 256, true);
  ASSERT_EQ(reduced.tiles.size(), 32u);
  // Tile 0 covers columns 0 and 1, one black and one white, so its mean is half.
  EXPECT_DOUBLE_EQ(reduced.tiles[0].red, 0.5);
  EXPECT_DOUBLE_EQ(reduced.tiles[0].spread, 0.5);  // luma 0 and 255: a deviation of 127.5
  EXPECT_EQ(reduced.tiles[31], (FrameStatsTile{1, 0, 0, 0}));
  // Bands: a quarter of mixed columns (mean luma 127.5 rounds down), then red (luma 255 × 54 >> 8 = 53) twice.
  EXPECT_EQ(reduced.bands, (std::vector<std::uint8_t>{127, 127, 127, 127, 53, 53, 53, 53}));

  // Padded rows are read by their row length; a row the buffer doesn't hold whole is left out.
  std::vector<std::uint8_t> padded(300 + 256, 200);
  EXPECT_EQ(tiles(padded, 64, 2, 300, false).tiles[0].red, 200 / 255.0);
  // With 400 bytes only 100 remain for the second row, so it is skipped. The number of tiles
  // follows from the width and height, so there are still 32, filled from the first row alone.
  EXPECT_EQ(tiles(std::span(padded).first(400), 64, 2, 300, false).tiles.size(), 32u);
}

TEST(FrameScanner, ScanSizesRangesAndWorkers) {
  // 1920 × 1920 / 1080 = 3413.3 rounds to an odd height, which is kept as it is.
  EXPECT_EQ(scan_size({1080, 1920}, 1920), (std::pair<double, double>{1920, 3413}));
  EXPECT_EQ(scan_size({1920, 1080}, 320), (std::pair<double, double>{320, 180}));
  // The height would be 1 here and is raised to 2, although the width stays 1.
  EXPECT_EQ(scan_size({2, 2}, 1), (std::pair<double, double>{1, 2}));

  // In turn: cut at 0, cut at 60 s, empty, past the end, ending exactly at 0, and untouched. The
  // last starts before the second yet stays behind it, which shows that nothing is sorted.
  const std::vector<TimeRange> ranges = {{sec(-2), sec(3)}, {sec(50), sec(20)}, {sec(5), sec(0)},
                                         {sec(70), sec(1)}, {sec(-5), sec(5)},  {sec(10), sec(2)}};
  EXPECT_EQ(clipped(ranges, sec(60)),
            (std::vector<TimeRange>{{sec(0), sec(1)}, {sec(50), sec(10)}, {sec(10), sec(2)}}));

  EXPECT_EQ(worker_count(0, 10), 2u);
  // 5 / 3 = 1 is raised to 2, 9 / 3 = 3 stands, and 64 / 3 = 21 is cut to 4.
  EXPECT_EQ(worker_count(5, 10), 2u);
  EXPECT_EQ(worker_count(9, 10), 3u);
  EXPECT_EQ(worker_count(64, 10), 4u);
  EXPECT_EQ(worker_count(64, 1), 1u);
}

TEST(FrameScanner, PiecesComeBackInOrderAndAnErrorStopsNewOnes) {
  std::vector<TimeRange> pieces;
  for (int i = 0; i < 6; ++i) pieces.push_back({sec(10 * i), sec(10)});
  // The first piece sleeps 60 ms and the last 10 ms, so results stored in order of completion
  // would come out wrong.
  auto slots = in_parallel(pieces, 3, [](const TimeRange& piece) -> PieceFrames {
    // Earlier pieces take longer, so they finish last.
    std::this_thread::sleep_for(std::chrono::milliseconds(60 - piece.start.flicks / Time::per_second));
    return std::vector<FrameStats>{FrameStats::from_tiles(piece.start, {}, 32, {})};
  });
  ASSERT_EQ(slots.size(), 6u);
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ((*slots[i])->front().time, pieces[i].start);

  std::vector<Time> started;
  // A single worker makes the order of the pieces certain and lets the lambda write to started
  // without a lock.
  slots = in_parallel(pieces, 1, [&](const TimeRange& piece) -> PieceFrames {
    started.push_back(piece.start);
    if (piece.start == sec(10)) return unexpected(RenderError{RenderError::Compositor{"lost"}});
    return std::vector<FrameStats>{};
  });
  EXPECT_EQ(started, (std::vector<Time>{sec(0), sec(10)}));
  // The failed piece has a filled slot that holds an error, unlike the pieces after it, whose
  // slots stay empty because they never started.
  EXPECT_TRUE(slots[0] && slots[1] && !*slots[1]);
  for (std::size_t i = 2; i < slots.size(); ++i) EXPECT_FALSE(slots[i]);
  EXPECT_TRUE(in_parallel({}, 2, [](const TimeRange&) -> PieceFrames { return std::vector<FrameStats>{}; }).empty());
}

// A 64 × 36 composition of black frames every 0.1 s, with one clip on lane 0 whose file has a sync table.
BuiltComposition black(Time frame) {
  BuiltComposition composition;
  auto scene = std::make_shared<RenderScene>();
  scene->canvas_width = 64;
  scene->canvas_height = 36;
  scene->frame_duration = frame;
  scene->duration = sec(4);
  SceneClip clip;
  clip.clip.start = sec(0);
  clip.clip.duration = sec(4);
  clip.picture_track = av::SourceTrack{};
  // Nothing can be read from this path, so the test that reads frames passes a sync table of its
  // own.
  clip.picture_track->path = "/nonexistent/clip.mov";
  scene->clips["clip"] = clip;
  composition.scene = scene;
  composition.size = {64, 36};
  composition.duration = sec(4);
  composition.lanes.resize(1);
  // The layer finds its clip by the key used in scene->clips above, and the one instruction covers
  // the whole four seconds.
  composition.instructions.push_back(
      {{StackNode{StackNode::Layer{LayerRef{0, std::nullopt, "clip", 0}}}}, sec(0), sec(4)});
  return composition;
}

TEST(FrameScanner, ReadsAPieceFromItsStartOnTheReadStartGrid) {
  const Time frame = Time::from_seconds(0.1);
  const BuiltComposition composition = black(frame);
  const SyncIntervalsOf gop = [](const av::SourceTrack&) {
    return std::optional<std::vector<TimeRange>>(std::vector<TimeRange>{{sec(0), sec(4)}});
  };
  // The clip reads from its sync sample at 0, so composing starts there; only frames from 2 s on are read back.
  auto frames = read(composition, sec(2), Time::from_seconds(0.25), true, gop);
  ASSERT_TRUE(frames) << frames.error().text();
  // Frames fall at 2.0, 2.1 and 2.2 s; the next, at 2.3 s, lies past the end at 2.25 s.
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ(frames->front().time, sec(2));
  EXPECT_EQ(frames->back().time, sec(2) + frame + frame);
  for (const FrameStats& stats : *frames) {
    EXPECT_EQ(stats.columns, 32u);
    // 36 × 32 / 64 = 18 rows of tiles; the scanlines hold one value per band and pixel row.
    EXPECT_EQ(stats.luma.size(), 18u * 32);
    EXPECT_EQ(stats.scanlines.size(), 4u * 36);
    EXPECT_EQ(stats.peak_luma, 0);
  }

  // With a frame duration of zero the read could never advance, so it is refused before a frame is
  // composed.
  EXPECT_EQ(read(black(Time{0}), sec(0), sec(1), false).error().text(),
            "Export failed: couldn't start reading the timeline");
}

TEST(FrameScanner, ScansNothingOutsideTheTimelineAndNothingOfAnEmptyOne) {
  Project project;
  project.settings.width = 1920;
  project.settings.height = 1080;
  project.media = {composition_test::video_item("med_cam", "cam.mov")};
  project.videoTracks.emplace_back().kind = TrackKind::video;
  auto decoder = std::make_shared<composition_test::FakeDecoder>();
  decoder->files.emplace("/p/cam.mov", composition_test::movie("/p/cam.mov", 1920, 1080));
  RenderContext context =
      RenderContext::create(project, project_folder::ProjectFolder::create("/p"), nullptr, false, std::nullopt);
  context.assembler.decoder = decoder;

  // The track has no clips yet, so building the composition fails and its error is passed on
  // before the ranges are looked at.
  EXPECT_EQ(scan(context, {{sec(0), sec(5)}}, 320, false).error().text(), "The timeline is empty.");

  context.assembler.project.videoTracks[0].clips = {test_timeline::media_clip("clip_a", 0, 2, "med_cam")};
  // One range starts after the clip's end at 2 s and the other ends before 0, so no pieces are
  // left: that counts as success with no frames, not as an error.
  auto outside = scan(context, {{sec(5), sec(5)}, {sec(-3), sec(2)}}, 320, false);
  ASSERT_TRUE(outside);
  EXPECT_TRUE(outside->empty());
}

}  // namespace
}  // namespace corvelin::render::frame_scanner
