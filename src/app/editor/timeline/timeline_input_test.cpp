// The view arithmetic of the timeline's pointer handlers: the wheel, the pinch and the zoom slider on a
// viewport, and the word under an x in the words band.

#include "app/editor/timeline/timeline_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/transcript/pane.h"

namespace corvelin::app::editor {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

timeline::Viewport view(double width, double duration, std::optional<double> zoom = std::nullopt, double from = 0) {
  timeline::Viewport v;
  v.width = width;
  v.height = 300;
  v.duration = duration;
  v.zoom = zoom;
  v.from = from;
  v.content = 100;
  v.rows_top = 84;
  return v;
}

TEST(TimelineView, FitZoomAndExtentFollowTheWidthAndDuration) {
  EXPECT_EQ(view(0, 10).fit(), 1);        // a surface of no width
  EXPECT_EQ(view(500, 0.5).span(), 1);    // never under a second
  EXPECT_EQ(view(1020, 10).fit(), 100);   // 1020 / 10.2
  EXPECT_EQ(view(10'000, 1).fit(), 240);  // the closest zoom
}

TEST(TimelineView, WheelZoomsWithControlScrollsOtherwise) {
  struct Case {
    const char* name;
    timeline::Viewport before;
    double dx, dy;
    bool command;
    std::optional<double> zoom;
    double start;
    double scroll;
  };
  const timeline::Viewport fitted = view(1020, 100);  // fit 10 px/s
  timeline::Viewport tall = fitted;
  tall.content = 400;  // 184 px more than shows
  const std::vector<Case> cases = {
      {"ctrl and up 40 zooms in 1.5", fitted, 0, -40, true, 15.0, 0, 0},
      {"ctrl and down 40 never goes past the fit", fitted, 0, 40, true, std::nullopt, 0, 0},
      {"ctrl and down from 30 gives 20", view(1020, 100, 30.0, 10), 0, 40, true, 20.0, 10, 0},
      {"sideways while fitted does nothing", fitted, -50, 0, false, std::nullopt, 0, 0},
      {"sideways when zoomed moves the start", view(1020, 100, 20.0, 10), -40, 0, false, 20.0, 12, 0},
      {"sideways stops at the end", view(1020, 100, 20.0, 50), -4000, 0, false, 20.0, 102 - 51, 0},
      {"down scrolls the rows", tall, 0, -30, false, std::nullopt, 0, 30},
      {"down stops at the rows' end", tall, 0, -1000, false, std::nullopt, 0, 184},
      {"nothing to scroll and fitted does nothing", fitted, 0, -30, false, std::nullopt, 0, 0},
      {"nothing to scroll and zoomed moves the start", view(1020, 100, 20.0, 10), 0, -40, false, 20.0, 12, 0},
  };
  for (const Case& c : cases) {
    timeline::Viewport v = c.before;
    EXPECT_TRUE(scroll_view(v, c.dx, c.dy, c.command, 0)) << c.name;
    EXPECT_EQ(v.zoom.has_value(), c.zoom.has_value()) << c.name;
    if (v.zoom && c.zoom) {
      EXPECT_NEAR(*v.zoom, *c.zoom, 1e-9) << c.name;
    }
    EXPECT_NEAR(v.start(), c.start, 1e-9) << c.name;
    EXPECT_NEAR(v.scroll, c.scroll, 1e-9) << c.name;
  }
}

TEST(TimelineView, EventsThatCannotZoomAreDropped) {
  const timeline::Viewport before = view(1020, 100, 30.0, 10);
  for (const double bad : {kNaN, kInf, -kInf}) {
    timeline::Viewport v = before;
    EXPECT_FALSE(scroll_view(v, bad, 0, false, 0));
    EXPECT_FALSE(scroll_view(v, 0, bad, true, 0));
    EXPECT_FALSE(pinch_view(v, bad, 0));
    EXPECT_EQ(v.zoom, before.zoom);
    EXPECT_EQ(v.from, before.from);
  }
  timeline::Viewport v = before;
  EXPECT_FALSE(pinch_view(v, -1, 0));  // would zoom to nothing
  EXPECT_FALSE(pinch_view(v, -2, 0));
  timeline::Viewport none = view(0, 100);
  EXPECT_FALSE(pinch_view(none, 0.5, 0));
  EXPECT_FALSE(scroll_view(none, 0, -40, true, 0));
  EXPECT_FALSE(slider_view(none, 0.5, 0));
  EXPECT_FALSE(none.zoom);
}

TEST(TimelineView, PinchZoomsAboutThePointer) {
  timeline::Viewport v = view(1020, 100);  // fit 10
  ASSERT_TRUE(pinch_view(v, 1, 510));      // the time under x = 510 is 51 s
  ASSERT_TRUE(v.zoom);
  EXPECT_NEAR(*v.zoom, 20, 1e-9);
  EXPECT_NEAR(v.t_of(510), 51, 1e-9);
}

TEST(TimelineView, SliderRunsLogarithmicallyFromTheFitTo240) {
  struct Case {
    double width, duration, t;
    std::optional<double> zoom;
  };
  // Fit 10 px/s: a quarter of the way is 10 * 24^0.25.
  const std::vector<Case> cases = {
      {1020, 100, 0, std::nullopt},
      {1020, 100, 1, 240.0},
      {1020, 100, 0.75, 10 * std::pow(24.0, 0.75)},
      {1020, 1, 0.5, std::nullopt},  // the fit is already 240
  };
  for (const Case& c : cases) {
    timeline::Viewport v = view(c.width, c.duration);
    ASSERT_TRUE(slider_view(v, c.t, 0));
    EXPECT_EQ(v.zoom.has_value(), c.zoom.has_value()) << c.t;
    if (v.zoom && c.zoom) {
      EXPECT_NEAR(*v.zoom, *c.zoom, 1e-9) << c.t;
      EXPECT_NEAR(slider_position(v), c.t, 1e-9);
    }
  }
  const ui::Bounds slider{{100, 0}, {90, 14}};
  EXPECT_EQ(slider_fraction(slider, 50), 0);
  EXPECT_EQ(slider_fraction(slider, 190), 1);
  EXPECT_EQ(slider_fraction(slider, 500), 1);
  EXPECT_NEAR(slider_fraction(slider, 167.5), 0.75, 1e-9);
  EXPECT_EQ(slider_fraction(ui::Bounds{{100, 0}, {0, 14}}, 100.5), 0.5);  // no width counts as 1
}

TEST(TimelineView, KnobPositionAtFitAt240AndOnAShortTimeline) {
  EXPECT_EQ(slider_position(view(1020, 100)), 0);
  EXPECT_EQ(slider_position(view(1020, 100, 240.0)), 1);
  EXPECT_EQ(slider_position(view(1020, 100, 1000.0)), 1);
  EXPECT_EQ(slider_position(view(1020, 1, 240.0)), 0);  // fits at 240 already
}

// A pane with three words at 1, 2 and 3 s, measured 6, 0 and 60 px wide.
transcript::TranscriptPane words_pane() {
  transcript::TranscriptPane pane;
  auto words = std::make_shared<transcript::Words>();
  for (const double at : {1.0, 2.0, 3.0}) {
    transcript::Word w;
    w.text = std::make_shared<const std::string>("word");
    w.start = Time::from_seconds(at);
    w.end = Time::from_seconds(at + 0.4);
    words->words.push_back(w);
    words->starts.push_back(at);
  }
  pane.words = words;
  pane.widths = std::make_shared<const std::vector<float>>(std::vector<float>{6, 0, 60});
  pane.lane.valid = true;
  pane.lane.words = {0, 1, 2};
  return pane;
}

TEST(TimelineView, WordUnderXByDrawnBoxesThenByTime) {
  const transcript::TranscriptPane pane = words_pane();
  const timeline::Viewport v = view(1020, 100);  // 10 px/s: the words at x 10, 20 and 30
  struct Case {
    double x;
    std::optional<std::size_t> lane;
    std::optional<std::size_t> drawn;
  };
  const std::vector<Case> cases = {
      {10, 0, 0},             // a box's left edge
      {15, 0, 0},             // and its right: 6 * 5/6 = 5 px
      {16, 0, std::nullopt},  // between boxes: by time, the word started before
      {20, 1, 1},             // the unmeasured word: no width in the lane, 4 px when drawn
      {23, 1, 1},
      {26, 1, std::nullopt},
      {80, 2, 2},            // the right edge of the 50 px word at 3 s
      {5, 0, std::nullopt},  // before every word: word 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_under(pane, v, c.x, false), c.lane) << c.x;
    EXPECT_EQ(word_under(pane, v, c.x, true), c.drawn) << c.x;
  }
  transcript::TranscriptPane empty;
  EXPECT_EQ(word_under(empty, v, 10, false), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
