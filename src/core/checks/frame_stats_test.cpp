/*
 * Tests how tiles become frame statistics and how ranges and frame lists are cut into runs. The
 * cases sit on the limits themselves, because the comparisons are strict there and a changed
 * operator would show.
 */
#include "core/checks/frame_stats.h"

#include <gtest/gtest.h>

#include "core/checks/frame_runs.h"

namespace corvelin {
namespace {

Time stats_sec(double s) { return Time::from_seconds(s); }

TEST(FrameStats, FromTilesThresholdsAndRounding) {
  // No tiles at all: the given 32 columns are kept and each figure is 0.
  const FrameStats none = FrameStats::from_tiles(stats_sec(1), {}, 32, {});
  EXPECT_EQ(none, FrameStats::create(stats_sec(1), {}, 32, {}, 0, 0, 0, 0));
  EXPECT_EQ(FrameStats::from_tiles(stats_sec(1), {}, std::nullopt, {}).columns, 1u);

  // Each case gives one tile, the luma byte expected for it and whether it counts as green or
  // white.
  struct Case {
    const char* name;
    FrameStatsTile tile;
    std::uint8_t luma;
    bool green, white;
  } cases[] = {
      {"flat green", {0.1, 0.7, 0.1, 0.01}, 135, true, false},
      {"green exactly 0.55", {0.1, 0.55, 0.1, 0.0}, 108, false, false},
      {"green lead exactly 0.3", {0.45, 0.75, 0.2, 0.0}, 165, false, false},
      {"green spread exactly 0.05", {0.1, 0.9, 0.1, 0.05}, 171, false, false},
      {"near white", {0.93, 0.95, 0.94, 0.02}, 241, false, true},
      {"white spread exactly 0.03", {1, 1, 1, 0.03}, 255, false, false},
      {"white at 0.92", {0.92, 1, 1, 0}, 251, false, false},
      {"luma 0.999 rounds up", {0.999, 0.999, 0.999, 1}, 255, false, false},
      {"luma 0.998", {0.998, 0.998, 0.998, 1}, 254, false, false},
      {"above 1 clamps", {2, 2, 2, 1}, 255, false, false},
      {"below 0 clamps", {-1, -1, -1, 1}, 0, false, false},
  };
  for (const Case& c : cases) {
    // The second tile is black, so a tile that counts makes a share of one half, and the columns
    // default to the tile count of 2.
    const FrameStats s = FrameStats::from_tiles(stats_sec(0), {c.tile, FrameStatsTile{}}, std::nullopt, {7});
    EXPECT_EQ(s.luma, (std::vector<std::uint8_t>{c.luma, 0})) << c.name;
    EXPECT_EQ(s.green_share, c.green ? 0.5 : 0) << c.name;
    EXPECT_EQ(s.white_share, c.white ? 0.5 : 0) << c.name;
    EXPECT_EQ(s.columns, 2u) << c.name;
    EXPECT_EQ(s.scanlines, std::vector<std::uint8_t>{7}) << c.name;
  }

  const FrameStats two = FrameStats::from_tiles(stats_sec(2), {{0.5, 0.5, 0.5, 0}, {1, 1, 1, 0}}, 32, {});
  EXPECT_DOUBLE_EQ(two.mean_luma, 0.75);
  EXPECT_DOUBLE_EQ(two.peak_luma, 1.0);
  // The given columns stand even when there are fewer tiles than one row holds.
  EXPECT_EQ(two.columns, 32u);
  EXPECT_EQ(FrameStats::create(stats_sec(0), {1, 2, 3}, 0, {}, 0.1, 0.2, 0.3, 0.4).columns, 1u);
  EXPECT_EQ(FrameStats::create(stats_sec(0), {1, 2, 3}, std::nullopt, {}, 0.1, 0.2, 0.3, 0.4).columns, 3u);
}

TEST(FrameRuns, MergeAndPieces) {
  using quality_check::merge;
  using quality_check::pieces;
  const auto r = [](double start, double duration) { return TimeRange{stats_sec(start), stats_sec(duration)}; };
  EXPECT_EQ(merge({r(2, 1), r(0, 2)}), (std::vector<TimeRange>{r(0, 3)}));
  // A range inside an earlier one must not shorten it.
  EXPECT_EQ(merge({r(1, 1), r(0, 5)}), (std::vector<TimeRange>{r(0, 5)}));
  // The zero-length range touches the one that starts at the same time and is absorbed.
  EXPECT_EQ(merge({r(4, 1), r(0, 1), r(0, 0)}), (std::vector<TimeRange>{r(0, 1), r(4, 1)}));
  EXPECT_EQ(merge({}), std::vector<TimeRange>{});

  // 3 to 25 s is cut at 10 and 20 s, on the fixed grid and not every 10 s from its own start.
  EXPECT_EQ(pieces({r(3, 22)}, quality_check::kScanPiece), (std::vector<TimeRange>{r(3, 7), r(10, 10), r(20, 5)}));
  EXPECT_EQ(pieces({r(7, 0), r(1, 2)}, Time{}), (std::vector<TimeRange>{r(1, 2), r(7, 0)}));
  EXPECT_EQ(pieces({r(7, 0), r(1, 2)}, quality_check::kScanPiece), (std::vector<TimeRange>{r(1, 2)}));
  // -15 s divided by 10 s truncates to -1, so the next boundary is 0 and the range, which ends at
  // -5 s, stays whole.
  EXPECT_EQ(pieces({r(-15, 10)}, quality_check::kScanPiece), (std::vector<TimeRange>{r(-15, 10)}));
}

TEST(FrameRuns, ContiguousRunsAndFlagRuns) {
  const Time frame{23'520'000};  // 1/30 s
  const auto frames_at = [](std::vector<std::int64_t> flicks) {
    std::vector<FrameStats> frames;
    for (const std::int64_t t : flicks) frames.push_back(FrameStats::create(Time{t}, {}, 1, {}, 0, 0, 0, 0));
    return frames;
  };
  using quality_check::contiguous_runs;
  EXPECT_EQ(contiguous_runs({}, frame), std::vector<IndexRange>{});
  EXPECT_EQ(contiguous_runs(frames_at({5}), frame), (std::vector<IndexRange>{{0, 1}}));
  EXPECT_EQ(contiguous_runs(frames_at({0, 23'520'000, 47'040'000}), frame), (std::vector<IndexRange>{{0, 3}}));
  // 1.5 frames are 35,280,000 flicks, exactly on the 1/48,000 s grid: that jump still continues the run.
  EXPECT_EQ(contiguous_runs(frames_at({0, 35'280'000, 35'280'000 + 35'294'700}), frame),
            (std::vector<IndexRange>{{0, 2}, {2, 3}}));

  using quality_check::runs_of;
  EXPECT_EQ(runs_of({true, true, false, true}), (std::vector<IndexRange>{{0, 2}, {3, 4}}));
  EXPECT_EQ(runs_of({false, false}), std::vector<IndexRange>{});
  EXPECT_EQ(runs_of({}), std::vector<IndexRange>{});
}

}  // namespace
}  // namespace corvelin
