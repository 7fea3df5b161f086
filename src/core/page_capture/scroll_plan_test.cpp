/*
 * Pins down the arithmetic of a scrolling page capture: which slice of a page a still covers,
 * where a scroll starts and stops, how long it moves and holds, and how far the markers have got
 * at a given time. The inputs are plain numbers, so no page is needed. scroll_positions takes the
 * same ScrollTiming that scroll_timing returns, but the tests build their inputs by hand and check
 * each function alone.
 */
#include "core/page_capture/scroll_plan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvelin::page_capture {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double k30fps = 1.0 / 30;

TEST(ScrollPlan, StillWindows) {
  const Rect quote{0, 2990, 100, 20};
  // The quote's centre is 2990 + 10 = 3000, and a 4000-high window centred there starts at 1000.
  // The next page is only 3000 high, so the window shrinks to the whole page and the last flag is
  // false.
  EXPECT_EQ(capture_window(quote, true, 6000, 900), (CaptureWindow{1000, 4000, true}));
  EXPECT_EQ(capture_window(quote, true, 3000, 900), (CaptureWindow{0, 3000, false}));
  // Centring on 5905 would start at 3905 and run past the page, so the start is pulled back to
  // 6000 - 4000 = 2000.
  EXPECT_EQ(capture_window(Rect{0, 5900, 10, 10}, true, 6000, 900), (CaptureWindow{2000, 4000, true}));
  // With the flag off the window is one 900-high viewport: 3000 - 450 = 2550.
  EXPECT_EQ(capture_window(quote, false, 6000, 900), (CaptureWindow{2550, 900, false}));
  EXPECT_EQ(capture_window(std::nullopt, false, 6000, 900.4), (CaptureWindow{0, 900, false}));
  EXPECT_EQ(capture_window(quote, false, 0, 900), (CaptureWindow{0, 900, false}));
}

TEST(ScrollPlan, EndPosition) {
  // The target puts the quote's centre in the middle of the viewport: 2020 - 500 = 1520. The bool
  // tells whether that spot was reachable; the next case wants 9420 but the page can scroll no
  // further than 10000 - 1000 = 9000.
  EXPECT_EQ(quote_scroll_target(Rect{0, 2000, 100, 40}, 1000, 10000), (std::pair{true, 1520.0}));
  EXPECT_EQ(quote_scroll_target(Rect{0, 9900, 100, 40}, 1000, 10000), (std::pair{false, 9000.0}));
  EXPECT_EQ(quote_scroll_target(Rect{0, 9500, 100, 2}, 1000, 10000), (std::pair{true, 9000.0}));  // 1 pixel off
  // A page shorter than the viewport cannot scroll at all, so the target is 0 and not the negative
  // 600 - 1000.
  EXPECT_EQ(quote_scroll_target(Rect{0, 100, 100, 40}, 1000, 600), (std::pair{false, 0.0}));
}

TEST(ScrollPlan, Starts) {
  const std::vector<Heading> headings = {
      {" Intro ", 300}, {"Pricing \u201CPlans\u201D and more", 5000}, {"Below", 9500}};
  const auto start = [&](ScrollFrom from, double quote_top, double end) {
    return choose_start(from, headings, quote_top, end, 1000);
  };
  // From the top, the run is cut to six viewports before the end, 10000 - 6 * 1000 = 4000, and the
  // third field reports the cut.
  EXPECT_EQ(start(ScrollFrom::parse("top"), 9400, 10000).value(), (ScrollStart{std::nullopt, 4000, true, false}));
  // Picks the last heading above the quote, skipping "Below" at 9500, and starts 80 pixels above
  // it: 5000 - 80 = 4920.
  EXPECT_EQ(start(ScrollFrom::parse("heading"), 9400, 10000).value(),
            (ScrollStart{"Pricing \u201CPlans\u201D and more", 4920, false, false}));
  EXPECT_EQ(start(ScrollFrom::parse("heading"), 5000.4, 6000).value().heading, "Pricing \u201CPlans\u201D and more");
  // The quote lies above the first heading at 300, so the scroll falls back to the page top and
  // sets the last field.
  EXPECT_EQ(start(ScrollFrom::parse("heading"), 200, 6000).value(), (ScrollStart{std::nullopt, 0, false, true}));
  // Intro would give 300 - 80 = 220, but a start may not lie past the end, so it is held at 100.
  // The name comes back without its surrounding spaces.
  EXPECT_EQ(start(ScrollFrom::parse("heading"), 400, 100).value(), (ScrollStart{"Intro", 100, false, false}));
  // Matching ignores case, runs of spaces and the difference between straight and curly quotes,
  // and accepts part of a heading.
  EXPECT_EQ(start(ScrollFrom::parse("pricing \"plans\"  AND"), 9400, 10000).value().y, 4920);
  EXPECT_EQ(start(ScrollFrom::parse("FAQ"), 9400, 10000).error(),
            "There's no heading \u201CFAQ\u201D on the page; its headings are \u201CIntro\u201D, \u201CPricing "
            "\u201CPlans\u201D and more\u201D, \u201CBelow\u201D.");
  EXPECT_EQ(choose_start(ScrollFrom::parse("x"), {}, 0, 0, 1000).error(),
            "There's no heading \u201Cx\u201D on the page (it has no headings).");
  // A name that folds to nothing matches no heading.
  EXPECT_TRUE(choose_start(ScrollFrom{ScrollFrom::Named{" "}}, headings, 0, 0, 1000)
                  .error()
                  .starts_with("There's no heading \u201C\u201D on the page; its headings are"));

  std::vector<Heading> many;
  for (int i = 0; i < 20; ++i) many.push_back(Heading{fmt::format("H{}", i), i * 100.0});
  const std::string listed = choose_start(ScrollFrom::parse("zzz"), many, 0, 0, 1000).error();
  // The message lists at most twelve headings, H0 to H11, and closes with a full stop right after
  // the twelfth.
  EXPECT_NE(listed.find("\u201CH11\u201D."), std::string::npos);
  EXPECT_EQ(listed.find("H12"), std::string::npos);
}

TEST(ScrollPlan, TimingDefaultsAndPaces) {
  const std::vector<double> one = {1.0};
  const ScrollTiming t = scroll_timing({}, one, 5000, k30fps).value();
  // At 30 frames a second, 4 s of travel is 120 frames and 2 s of hold is 60. Marking begins 9
  // frames (0.3 s) after the scroll stops and lasts 27 frames (0.9 s).
  EXPECT_EQ(t.hold_frames, 60);
  EXPECT_EQ(t.travel_frames, 120);
  EXPECT_EQ(t.frames, 180);
  EXPECT_EQ(t.mark_start, 129);
  EXPECT_EQ(t.mark_end, 156);
  EXPECT_DOUBLE_EQ(t.travel, 4.0);
  EXPECT_DOUBLE_EQ(t.hold, 2.0);

  struct Case {
    ScrollPace pace;
    double distance;
    double travel;
    double hold;
  } cases[] = {
      {{.speed = 500}, 2000, 4, 2},
      {{.speed = 500}, 100, 0.5, 2},
      {{.speed = 500}, -100, 0.5, 2},
      {{.travel = 45}, 0, 30, 2},
      {{.length = 10}, 0, 8, 2},
      {{.length = 1}, 0, 0.5, 2},
      {{.travel = 3, .length = 10}, 0, 8, 2},
      {{.travel = 3, .speed = 1}, 5000, 3, 2},
      {{.hold = 1}, 0, 4, 1.5},
      {{.hold = 30}, 0, 4, 20},
  };
  // The rows show the limits and the precedence. Travel stays within 0.5 to 30 s and hold within
  // 1.5 to 20 s; a length beats a travel, leaving 10 - 2 = 8 s, and a travel beats a speed.
  // Distance counts without its sign.
  for (const Case& c : cases) {
    const ScrollTiming timing = scroll_timing(c.pace, one, c.distance, k30fps).value();
    EXPECT_NEAR(timing.travel, c.travel, 1e-9);
    EXPECT_NEAR(timing.hold, c.hold, 1e-9);
  }
  EXPECT_EQ(scroll_timing({}, {}, 0, k30fps)->mark_end, 129 + 27);  // no markers: 0.9 s of marking
}

TEST(ScrollPlan, TimingRefusals) {
  const std::string no_rate = "The project has no frame rate to scroll at.";
  struct Case {
    ScrollPace pace;
    double frame;
    std::string error;
  } cases[] = {
      {{.hold = 0}, 0, no_rate},
      {{}, kInf, no_rate},
      {{}, -1, no_rate},
      {{}, std::nan(""), no_rate},
      {{.hold = 0, .length = -1}, k30fps, "scroll hold must be more than 0."},
      {{.travel = -1, .length = kInf}, k30fps, "scroll length must be more than 0."},
      {{.travel = 0, .speed = -1}, k30fps, "scroll travel must be more than 0."},
      {{.speed = std::nan("")}, k30fps, "scroll speed must be more than 0."},
  };
  // Rows with two bad values fix the order of the checks: frame duration, hold, length, travel,
  // speed. Infinity and NaN are refused with the same words as zero and negatives.
  for (const Case& c : cases) EXPECT_EQ(scroll_timing(c.pace, {}, 100, c.frame).error(), c.error) << c.error;

  // A frame duration far below any real rate saturates instead of overflowing.
  const ScrollTiming tiny = scroll_timing({}, {}, 0, 1e-300).value();
  // Six seconds divided by 1e-300 is far beyond the 64-bit range, and converting such a double to
  // an integer is undefined behaviour, hence the saturation.
  EXPECT_EQ(tiny.frames, std::numeric_limits<std::int64_t>::max());
}

TEST(ScrollPlan, PositionsEaseAndHold) {
  ScrollTiming t;
  t.travel_frames = 4;
  t.frames = 6;
  // The values fit a half-cosine ease rounded to whole pixels: a quarter of the way gives (1 - cos
  // 45°) / 2 = 0.146, so 146. Frame 4 is the first at the end position, and the hold repeats it.
  EXPECT_EQ(scroll_positions(t, 0, 1000), (std::vector<double>{0, 146, 500, 854, 1000, 1000}));
  EXPECT_EQ(scroll_positions(t, 1000, 0), (std::vector<double>{1000, 854, 500, 146, 0, 0}));
}

TEST(ScrollPlan, MarkerProgress) {
  const std::vector<double> weights = {3, 1};
  const auto at = [&](double time) { return mark_progress(weights, time); };
  EXPECT_EQ(at(0), (std::vector<double>{0, 0}));
  // Weights 3 and 1 share 0.9 s, so the first marker takes 0.675 s and the second 0.225 s. The
  // second starts when the first is done and is half drawn at 0.675 + 0.1125 = 0.7875.
  EXPECT_EQ(at(0.675), (std::vector<double>{1, 0}));
  EXPECT_NEAR(at(0.7875)[1], 0.5, 1e-9);
  EXPECT_EQ(at(2), (std::vector<double>{1, 1}));
  const std::vector<double> halfway = at(0.3375);
  EXPECT_NEAR(halfway[0], 0.5, 1e-9);

  // A weight of 0 or NaN still gets 0.08 seconds.
  const std::vector<double> odd = {0, std::nan(""), 1};
  EXPECT_EQ(mark_progress(odd, 0.08), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(mark_progress(odd, 0.16), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(mark_progress(odd, std::nan("")), (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace corvelin::page_capture
