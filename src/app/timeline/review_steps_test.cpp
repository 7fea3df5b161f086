/*
 * Checks stepping through changes, scrolling a change into view, the watched ranges, the pixel
 * swap and the driver's line. Most cases sit at an edge: wrapping past either end, a revision that
 * is no longer listed, times at the view's margins, half a sample, or a buffer one byte short. The
 * scrolling and read-out tests alter one object from check to check, so their order matters.
 */
#include "app/timeline/review_steps.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timeline/geometry.h"

namespace corvelin::app::timeline {
namespace {

// Lasts one second and has no label or windows; tests that need those fill them in.
review_bar::Change change(std::int64_t revision, double start = 0) {
  review_bar::Change c;
  c.revision = revision;
  c.author = "agent:writer";
  c.start = start;
  c.end = start + 1;
  return c;
}

TEST(ReviewSteps, StepsWrapAndStartFromEitherEnd) {
  const std::vector<review_bar::Change> three = {change(4), change(7), change(9)};
  const std::vector<review_bar::Change> one = {change(5)};
  struct Case {
    const char* name;
    const std::vector<review_bar::Change>* changes;
    std::optional<std::int64_t> current;
    bool forward;
    std::optional<std::int64_t> lands;
  };
  const std::vector<review_bar::Change> none;
  // Revision 8 is not in the list, so it counts as no current change: stepping back lands on the
  // last one, 9, and not on 7. A single change steps to itself both ways.
  const Case cases[] = {
      {"forward from the last", &three, 9, true, 4},
      {"backward from the first", &three, 4, false, 9},
      {"forward in the middle", &three, 4, true, 7},
      {"forward with none current", &three, std::nullopt, true, 4},
      {"backward with none current", &three, std::nullopt, false, 9},
      {"a current no longer listed", &three, 8, false, 9},
      {"one change forward", &one, 5, true, 5},
      {"one change backward", &one, 5, false, 5},
      {"nothing to review", &none, 5, true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stepped(*c.changes, c.current, c.forward), c.lands) << c.name;
  EXPECT_EQ(change_index(three, 7), 1u);
  EXPECT_EQ(change_of(three, 8), nullptr);
}

TEST(ReviewSteps, GoingToAChangeScrollsItIntoViewWithAMargin) {
  // 100 px a second over 1,000 px: 10 s visible of a 102 s span.
  Viewport view;
  view.width = 1000;
  view.duration = 100;
  view.zoom = 100;
  struct Case {
    const char* name;
    double from;
    double at;
    double scroll;
  };
  // The margin is a tenth of the 10 s view, so 1 s. A change at 40.5 puts the edge at 39.5, and
  // one at 49.5 puts it at 49.5 - 9 = 40.5. The result is held between 0 and 102 - 10 = 92, which
  // is where 101.9 ends up instead of 92.9.
  const Case cases[] = {
      {"a change at 0 with the view scrolled right", 40, 0, 0},
      {"inside the middle 80 %", 40, 45, 40},
      {"just inside the left margin", 40, 40.5, 39.5},
      {"past the right margin", 40, 49.5, 40.5},
      {"far right, held at the end", 0, 101.9, 92},
      {"not a number: the edge stays", 40, std::numeric_limits<double>::quiet_NaN(), 40},
  };
  for (const Case& c : cases) {
    // Set afresh for each case because they share one view.
    view.from = c.from;
    EXPECT_NEAR(bring_into_view(view, c.at), c.scroll, 1e-9) << c.name;
  }
  // Fitted (no zoom of its own): everything is in view, so the edge goes home.
  view.zoom.reset();
  view.from = 5;
  EXPECT_NEAR(bring_into_view(view, 50), 0, 1e-9);
}

TEST(ReviewSteps, WatchedRangesAndTheBeforePicture) {
  review_bar::Change c = change(3);
  // The second window is empty and lies half a sample in, so both its ends round to sample 1 and
  // its length is 0.
  c.windows = {{1.0, 2.5}, {0.5 / 48'000, 0.5 / 48'000}};
  const std::vector<TimeRange> ranges = watched_of(c);
  ASSERT_EQ(ranges.size(), 2u);
  // One sample is 14,700 flicks, so 1.0 s is 48,000 samples and the 1.5 s length is 72,000.
  EXPECT_EQ(ranges[0].start.flicks, 48'000LL * 14'700);
  EXPECT_EQ(ranges[0].duration.flicks, 72'000LL * 14'700);
  EXPECT_EQ(ranges[1].start.flicks, 14'700) << "halves round away from zero";
  EXPECT_EQ(ranges[1].duration.flicks, 0);

  std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(to_bgra(pixels, 2, 1));
  // Two pixels: the first and third bytes of each trade places, while the second and fourth stay.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  // A 2 by 2 picture needs 16 bytes, so 15 is one too few.
  std::vector<std::uint8_t> short_picture(15, 0);
  EXPECT_FALSE(to_bgra(short_picture, 2, 2)) << "fewer bytes than the size needs";
  std::vector<std::uint8_t> huge;
  EXPECT_FALSE(to_bgra(huge, 100'000, 100'000)) << "no overflow in the size";
}

TEST(ReviewSteps, TheDriversLine) {
  review_bar::Change c = change(12, 65.25);
  c.label = "Tighten the intro";
  ReviewLine line;
  line.changes = 3;
  EXPECT_EQ(review_line(line), "reviewbar closed changes 3");
  line.open = true;
  // Being open is not enough: without an index and a change the line still reads closed, with the
  // count kept.
  EXPECT_EQ(review_line(line), "reviewbar closed changes 3") << "open with nothing shown draws nothing";
  line.index = 1;
  // The line only points at the change, so c has to outlive it.
  line.change = &c;
  line.undo = "Undo to here (2 steps)";
  EXPECT_EQ(review_line(line),
            "reviewbar open 2 of 3 rev 12 \"Tighten the intro\" at 65.25 before false frame none undo \"Undo to here "
            "(2 steps)\"");
  line.before = true;
  line.making = true;
  EXPECT_NE(review_line(line).find("before true frame making"), std::string::npos);
  // Has to be cleared before the size can show, because making is looked at first.
  line.making = false;
  line.frame_size = std::pair{640, 360};
  EXPECT_NE(review_line(line).find("frame 640x360"), std::string::npos);
}

}  // namespace
}  // namespace corvelin::app::timeline
