/*
 * Pins down the panel's rules with small worked cases, mostly at their edges: sizes of zero,
 * values that aren't numbers, empty names and empty lists. The functions share no state, so the
 * tests can run in any order. Only the folder test touches the disk, under the test framework's
 * temporary folder.
 */
#include "app/inspector/colour/view_rules.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin::app::inspector::colour {
namespace {

// The fractions wanted here, such as (260 - 100) / 80 = 2.0, are exact in binary, so plain
// equality is enough.
TEST(ColourViewRules, APressLandsOnTheSquareUnclampedAndNothingIsNotANumber) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double ox, oy, w, h, x, y;
    std::optional<std::pair<double, double>> want;
  };
  const Case cases[] = {
      {100, 50, 80, 80, 140, 90, std::pair{0.5, 0.5}},   // the centre
      {100, 50, 80, 80, 260, 10, std::pair{2.0, -0.5}},  // outside the disc: not clamped
      {100, 50, 0, 0, 101, 52, std::pair{1.0, 2.0}},     // an unpainted size counts as 1 px
      {100, 50, 80, 80, nan, 90, std::nullopt},
      {100, 50, 80, 80, 140, std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(square_fraction(c.ox, c.oy, c.w, c.h, c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

// Starts with an id already ticked, so both directions are seen, and the last toggle shows that
// the set may end up empty.
TEST(ColourViewRules, ToggledTwiceTheCopyListIsAsItWas) {
  std::set<std::string> ticked{"a"};
  toggle(ticked, "b");
  EXPECT_EQ(ticked, (std::set<std::string>{"a", "b"}));
  toggle(ticked, "b");
  EXPECT_EQ(ticked, (std::set<std::string>{"a"}));
  toggle(ticked, "a");
  EXPECT_TRUE(ticked.empty());
}

TEST(ColourViewRules, TheTilesFolderIsOnePlainComponentUnderTheCache) {
  EXPECT_EQ(tiles_folder("/c", "Demo-12-3"), std::filesystem::path("/c/colour-tiles/Demo-12-3"));
  // Each replaced byte gives one "_": two dots and a slash make the first three, then the space,
  // the slash and the byte 0xff, which is negative where char is signed.
  EXPECT_EQ(tiles_folder("/c", "../x y/\xff"), std::filesystem::path("/c/colour-tiles/___x_y__"));
  EXPECT_EQ(tiles_folder("/c", ""), std::filesystem::path("/c/colour-tiles/project"));
}

TEST(ColourViewRules, AClosingOpeningsTilesGoWithTheirFolderAndNoFolderIsNothing) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "colour-tiles-forget" / "Demo-1-1";
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "tile.png") << "png"; }
  // The braces above close the stream first, because some platforms refuse to remove a file that
  // is still open.
  forget_tiles(folder);
  EXPECT_FALSE(std::filesystem::exists(folder));
  forget_tiles(std::nullopt);
  forget_tiles(folder);  // already gone
  // Only the opening's own folder goes; the parent, where other openings keep theirs, stays.
  EXPECT_TRUE(std::filesystem::exists(folder.parent_path()));
}

TEST(ColourViewRules, PercentilesRoundTheirIndexHalvesAwayFromZero) {
  EXPECT_EQ(percentile({}, 0.5), std::nullopt);
  // One time has only index 0, whatever the percentile.
  EXPECT_EQ(percentile({7.f}, 0.5), 7.f);
  EXPECT_EQ(percentile({7.f}, 0.95), 7.f);
  EXPECT_EQ(percentile({3.f, 1.f}, 0.5), 3.f);  // index round(0.5) = 1 of the sorted times
  EXPECT_EQ(percentile({3.f, 1.f}, 0.95), 3.f);
  // Given out of order on purpose: index round(0.5 × 4) = 2 must be taken after sorting, which
  // gives 3 and not the 4 that stands there now.
  EXPECT_EQ(percentile({5.f, 1.f, 4.f, 2.f, 3.f}, 0.5), 3.f);
}

TEST(ColourViewRules, TheScopesSummaryWaitsForAReadAndWritesOneDecimal) {
  // Frames passed over don't make a line by themselves.
  EXPECT_EQ(scopes_summary(4, {}, {}), std::nullopt);
  // 2.25 lies exactly between two decimals and is written with the even one, 2.2.
  EXPECT_EQ(scopes_summary(0, {2.25f}, {0.5f}),
            "1 scopes drawn, 0 frames passed over, reading p50 2.2 / p95 2.2 ms, the maths p50 0.5 / p95 0.5 ms");
  // With two times, both percentiles land on index 1, the larger. The maths times come in the
  // other order and give the same figures, as each list is sorted by itself.
  EXPECT_EQ(scopes_summary(3, {1.f, 3.f}, {3.f, 1.f}),
            "2 scopes drawn, 3 frames passed over, reading p50 3.0 / p95 3.0 ms, the maths p50 3.0 / p95 3.0 ms");
}

}  // namespace
}  // namespace corvelin::app::inspector::colour
