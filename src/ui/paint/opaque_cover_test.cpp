/*
 * Checks how a cover gathers rectangles and how an area is cut up around them. The first test
 * compares the rectangles held, slot by slot, with expected lists, then clips one cover twice. The
 * second lists no expected pieces: it counts how many hold each pixel, so another way of cutting
 * would pass too.
 */
#include "ui/paint/opaque_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvelin::ui {
namespace {

std::vector<CoverRect> cover_rects(const OpaqueCover& cover) { return {cover.rects().begin(), cover.rects().end()}; }

TEST(OpaqueCover, JoinsWhatTilesAndKeepsTheLargestWhenFull) {
  const float inf = std::numeric_limits<float>::infinity();
  struct CoverAddCase {
    std::string name;
    std::vector<CoverRect> added;
    std::vector<CoverRect> expected;
  };
  // Expected lists follow slot order. When full, the fifth rectangle (area 100) takes the slot of
  // the smallest (area 1), so it comes out first. In the third-joinable case the last two merge
  // into {0, 5, 10, 9}, and only a second pass joins that to the first.
  const std::vector<CoverAddCase> cases = {
      {"side by side, one row", {{0, 0, 10, 5}, {10, 0, 30, 5}}, {{0, 0, 30, 5}}},
      {"stacked, overlapping", {{0, 0, 10, 5}, {0, 3, 10, 9}}, {{0, 0, 10, 9}}},
      {"a join that makes a third joinable", {{0, 0, 10, 5}, {0, 5, 4, 9}, {4, 5, 10, 9}}, {{0, 0, 10, 9}}},
      {"within one already held", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
      {"holding ones added before", {{2, 2, 5, 5}, {6, 6, 8, 8}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"a gap between them", {{0, 0, 10, 5}, {11, 0, 20, 5}}, {{0, 0, 10, 5}, {11, 0, 20, 5}}},
      {"empty and not finite", {{0, 0, 0, 5}, {0, 0, 5, -1}, {0, 0, inf, 5}, {NAN, 0, 5, 5}}, {}},
      {"full: the smallest goes",
       {{0, 0, 1, 1}, {2, 0, 4, 2}, {5, 0, 8, 3}, {9, 0, 13, 4}, {20, 0, 30, 10}},
       {{20, 0, 30, 10}, {2, 0, 4, 2}, {5, 0, 8, 3}, {9, 0, 13, 4}}},
      {"full: a smaller one is not taken",
       {{0, 0, 2, 2}, {3, 0, 5, 2}, {6, 0, 8, 2}, {9, 0, 11, 2}, {20, 0, 21, 1}},
       {{0, 0, 2, 2}, {3, 0, 5, 2}, {6, 0, 8, 2}, {9, 0, 11, 2}}},
  };
  for (const CoverAddCase& c : cases) {
    OpaqueCover cover;
    for (const CoverRect& r : c.added) cover.add(r);
    EXPECT_EQ(cover_rects(cover), c.expected) << c.name;
  }
  OpaqueCover cover;
  cover.add({0, 0, 10, 10});
  cover.add({20, 0, 30, 10});
  cover.clip({5, 2, 25, 40});
  EXPECT_EQ(cover_rects(cover), (std::vector<CoverRect>{{5, 2, 10, 10}, {20, 2, 25, 10}}));
  // This clip falls in the gap between the two: the first would run from x 11 to 10, the second
  // from 20 to 19, so both go.
  cover.clip({11, 0, 19, 40});
  EXPECT_TRUE(cover.empty());
}

// Every pixel of the area lies in exactly one piece unless a snapped rectangle of the cover holds it.
TEST(OpaqueCover, TheUncoveredPiecesAreExactlyTheRestOfTheArea) {
  struct PiecesCase {
    std::string name;
    PixelRect area;
    std::vector<CoverRect> cover;
    float scale;
  };
  // The crossing bars leave 4, 8, 12, then 15 pieces, one short of the capacity of 16. Past that
  // the whole area comes back as one piece and the covered pixels would fail.
  const std::vector<PiecesCase> cases = {
      {"nothing covered", {0, 0, 12, 9}, {}, 1},
      {"all covered", {2, 2, 10, 8}, {{0, 0, 20, 20}}, 1},
      {"a hole in the middle", {0, 0, 12, 9}, {{3, 2, 7, 6}}, 1},
      {"two holes and an edge", {0, 0, 12, 9}, {{0, 0, 12, 2}, {3, 4, 5, 9}, {8, 3, 20, 5}}, 1},
      {"edges snapped at a fractional scale", {0, 0, 18, 14}, {{1.3f, 0.2f, 6.34f, 4.5f}, {7.5f, 2, 9.9f, 8}}, 1.5f},
      {"outside the area", {0, 0, 6, 6}, {{10, 10, 20, 20}}, 1},
      {"a grid of crossing bars",
       {0, 0, 50, 50},
       {{2, 10, 48, 12}, {10, 2, 12, 48}, {2, 30, 48, 32}, {30, 2, 32, 48}},
       1},
  };
  for (const PiecesCase& c : cases) {
    OpaqueCover cover;
    for (const CoverRect& r : c.cover) cover.add(r);
    const Uncovered rest = uncovered(c.area, cover, c.scale);
    // Starts a pixel before the area and runs through its exclusive end, so a piece spilling over
    // an edge is caught.
    for (int y = c.area.y0 - 1; y <= c.area.y1; ++y) {
      for (int x = c.area.x0 - 1; x <= c.area.x1; ++x) {
        const bool in_area = x >= c.area.x0 && x < c.area.x1 && y >= c.area.y0 && y < c.area.y1;
        bool covered = false;
        // Reads what the cover holds, not the case's list, since adding may merge or drop
        // rectangles.
        for (const CoverRect& r : cover.rects()) {
          // At scale 1.5 an edge at 6.34 gives 9.51 and snaps to 10.
          const auto edge = [&](float v) { return static_cast<int>(std::round(v * c.scale)); };
          covered = covered || (x >= edge(r.x0) && x < edge(r.x1) && y >= edge(r.y0) && y < edge(r.y1));
        }
        int pieces = 0;
        // Adds one for each piece holding the pixel, so overlapping pieces show up as 2.
        for (const PixelRect& p : rest.rects()) pieces += x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1;
        EXPECT_EQ(pieces, in_area && !covered ? 1 : 0) << c.name << " at " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::ui
