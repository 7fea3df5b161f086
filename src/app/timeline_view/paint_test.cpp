/*
 * Paints the whole timeline into a recorder and checks the calls left behind: quads picked out by
 * fill colour, texts, paths and clips. A test takes a snapshot from the fixture, changes the
 * fields it is about, paints, and compares window coordinates. Unless a test sets another zoom,
 * one second is 10 px and the canvas is 1000 by 300 px. The ruler takes the top 26 px, the marker
 * band the next 28, and the first lane starts at 54. Shapes are found by colour, so a changed
 * colour shows up here as a missing shape.
 */
#include "app/timeline_view/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/drawing/recorder.h"
#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/testing/paint_fixture.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;
using drawing::TextCall;
using testing::block;
using testing::inputs;
using testing::kCanvas;
using testing::lane;
using testing::quads_in;

// The result points into a static vector that the next call replaces, so it must be used up before
// text_at is called again. Null means no text starts at that point.
const TextCall* text_at(const Recorder& r, double x, double y) {
  static std::vector<TextCall> texts;
  texts = r.all<TextCall>();
  const auto found = std::find_if(texts.begin(), texts.end(), [&](const TextCall& t) {
    return std::abs(t.at.x - x) < 1e-9 && std::abs(t.at.y - y) < 1e-9;
  });
  return found == texts.end() ? nullptr : &*found;
}

// At 240 px per second a half-second tick falls every 120 px. Whole seconds get the 6 px tick and
// a time 3 px to its right, so 0:01 is looked for at x 243; the half second at 120 has a 3 px tick
// and must have no text at 123.
TEST(TimelinePaint, MajorTicksAreLabelledInTheMonospacedFaceAndMinorOnesAreNot) {
  PaintInputs in = inputs({}, 240);  // half-second ticks
  Recorder r;
  paint(r, kCanvas, in);
  const auto ticks = quads_in(r, kTick);
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_EQ(ticks[0].rect, (Rect{0, 0, 1, 6}));
  EXPECT_EQ(ticks[1].rect, (Rect{120, 0, 1, 3}));
  EXPECT_EQ(ticks[2].rect, (Rect{240, 0, 1, 6}));
  const TextCall* one = text_at(r, 243, 6);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one->label.text, "0:01");
  EXPECT_TRUE(one->label.mono);
  EXPECT_EQ(one->label.size, 9.5f);
  EXPECT_EQ(one->line_height, 12);
  EXPECT_EQ(one->label.colour, kSecondaryText);
  EXPECT_EQ(text_at(r, 123, 6), nullptr);
}

// The ghost starts at 10 s, which is x 100, and is drawn 1 px narrower than its time span. Its
// lane spans y 54 to 94, and a 4 px inset above and below leaves the 32 px height at y 58.
TEST(TimelinePaint, TheGhostShowsItsLengthFromFortyPixelsOn) {
  const auto ghost_texts = [](double end) {
    PaintInputs in = inputs({lane("t1", TrackKind::zoom, timeline::LaneRole::screen, {})});
    in.ghost = CreateGhost{0, 10, end};
    Recorder r;
    paint(r, kCanvas, in);
    const auto ghosts = quads_in(r, drawing::with_alpha(lane_colour(timeline::LaneRole::screen), 0.4f));
    // An ASSERT needs a function returning void, and this lambda returns the texts, so the count
    // is only expected and the emptiness check guards the indexing.
    EXPECT_EQ(ghosts.size(), 1u);
    if (!ghosts.empty()) {
      EXPECT_EQ(ghosts[0].rect.x, 100);
      EXPECT_EQ(ghosts[0].rect.y, 58);
      EXPECT_NEAR(ghosts[0].rect.w, (end - 10) * 10 - 1, 1e-9);
      EXPECT_EQ(ghosts[0].rect.h, 32);
      EXPECT_EQ(ghosts[0].radius, 5);
      EXPECT_EQ(ghosts[0].border, 1);
      EXPECT_EQ(ghosts[0].border_colour, hex(0xFFFFFF, 0.85f));
    }
    std::vector<TextCall> out;
    for (const TextCall& t : r.all<TextCall>()) {
      // The length label starts 6 px inside the ghost's left edge, which tells it apart from the
      // ruler's times.
      if (t.at.x == 106) out.push_back(t);
    }
    return out;
  };
  EXPECT_TRUE(ghost_texts(13.9).empty());  // 39 px
  // Drawn 39.4 px wide after the 1 px is taken off, the ghost still has its label: the limit
  // applies to the span, not to the drawn width. The 4.04 s are shown to one decimal.
  const auto texts = ghost_texts(14.04);   // 40.4 px
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(*texts[0].label.text, "4.0 s");
  EXPECT_TRUE(texts[0].label.mono);
  EXPECT_EQ(texts[0].at.y, 54 + 4 + (32 - 11) / 2.0);
  EXPECT_EQ(texts[0].line_height, 11);
}

struct Marker {
  const char* name;
  double at;
  MarkerKind kind = MarkerKind::marker;
};

// The clip rectangles of the names, and the names, in drawing order.
std::pair<std::vector<Rect>, std::vector<std::string>> marker_names(const std::vector<Marker>& marks, double from = 0) {
  PaintInputs in = inputs({});
  // The snapshot holds its lanes as pointer to const, so the markers go into a copy that then
  // takes the place of the original.
  auto lanes = std::make_shared<timeline::Lanes>(*in.lanes);
  for (const Marker& m : marks) {
    lanes->markers.push_back({std::make_shared<const std::string>(m.name), m.at, m.kind});
  }
  in.lanes = lanes;
  in.viewport.from = from;
  Recorder r;
  paint(r, kCanvas, in);
  std::vector<Rect> clips;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < r.calls().size(); ++i) {
    const auto* clip = std::get_if<drawing::ClipCall>(&r.calls()[i]);
    // Name clips are recognised by the marker band's y and height. One as wide as the canvas is
    // not a name's and is passed over.
    if (!clip || clip->rect.y != 26 || clip->rect.h != 28 || clip->rect.w == kCanvas.w) continue;
    clips.push_back(clip->rect);
    // A name is the call straight after its clip. A clip followed by something else adds a
    // rectangle but no name, so the two lists can differ in length. Reading one call ahead relies
    // on a pop being recorded after the clip.
    if (const auto* text = std::get_if<TextCall>(&r.calls()[i + 1])) names.push_back(*text->label.text);
  }
  return {clips, names};
}

// The marks are listed out of order on purpose. The one at 10 s is at x 100, its name starts 2 px
// later at 102 and must stop at 128, 2 px before the mark at 130, which leaves 26 px.
TEST(TimelinePaint, MarkerNamesEndTwoPixelsBeforeTheNextMarkInTimeOrder) {
  const auto [clips, names] = marker_names({{"second", 13}, {"first", 10}});
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0], (Rect{102, 26, 26, 28}));
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(clips[1].x, 132);
  EXPECT_GT(clips[1].w, 1e300);  // the last name runs on
}

// Both marks are at x 200, so the first name would run from 202 to 198. That negative width must
// come out as 0, and the order of listing decides which mark counts as the earlier.
TEST(TimelinePaint, MarkersAtOneTimeKeepTheirOrderAndTheFirstGetsNoRoom) {
  const auto [clips, names] = marker_names({{"listed first", 20}, {"listed second", 20}});
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(names, (std::vector<std::string>{"listed first", "listed second"}));
  EXPECT_EQ(clips[0].w, 0);
  EXPECT_GT(clips[1].w, 0);
}

// With the view starting at 10 s, the mark at 9 s is at x -10 but its name has room up to 98, just
// before the mark at 100. The mark at 5 s is at -50 and its room ends left of the panel too.
TEST(TimelinePaint, MarkersLeftOfThePanelDrawOnlyWhileTheirSuccessorIsInView) {
  // From 10 s: a mark at 9 s (10 px left) before one at 20 s draws; one at 5 s before 9 s does not.
  const auto [clips, names] = marker_names({{"gone", 5}, {"peeking", 9}, {"in view", 20}}, 10);
  EXPECT_EQ(names, (std::vector<std::string>{"peeking", "in view"}));
  // An unnamed to-do shows a lone ballot box; another unnamed mark shows no name.
  const auto unnamed = marker_names({{"", 30, MarkerKind::todo}, {"", 40, MarkerKind::chapter}});
  EXPECT_EQ(unnamed.second, (std::vector<std::string>{"\u2610"}));
  const auto todo = marker_names({{"call back", 30, MarkerKind::todo}});
  EXPECT_EQ(todo.second, (std::vector<std::string>{"\u2610 call back"}));
}

// NaN compares false with every number, so such a mark has no place in time order. It must vanish
// without taking its neighbour's name along.
TEST(TimelinePaint, MarkersAtTimesThatAreNotNumbersAreLeftOut) {
  const auto [clips, names] = marker_names({{"nan", std::numeric_limits<double>::quiet_NaN()}, {"ok", 20}});
  EXPECT_EQ(names, (std::vector<std::string>{"ok"}));
}

// The span covers x 100 to 102; widened to 6 px about its middle at 101 it starts at 98. The empty
// focus range at x 600 becomes 8 px wide from 596. The region is 100 px wide already and keeps its
// edges.
TEST(TimelinePaint, NarrowReviewMarksAreWidenedAboutTheirMiddle) {
  PaintInputs in = inputs({});
  auto marks = std::make_shared<timeline::review::Marks>();
  // One edit, even a blank one, puts the marks under review; with none, the spans, regions and
  // stops below would not be drawn.
  marks->edits.push_back({});
  timeline::review::Span span;
  span.start = 10;
  span.end = 10.2;  // 2 px
  marks->spans.push_back(span);
  marks->regions.emplace_back(30, 40);
  marks->stops.push_back({{}, 50});
  in.marks = marks;
  in.focus_range = std::pair{60.0, 60.0};
  Recorder r;
  paint(r, kCanvas, in);
  const auto spans = quads_in(r, hex(0xA78BFA, 0.55f));
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(spans[0].rect.x, 98, 1e-9);
  EXPECT_NEAR(spans[0].rect.w, 6, 1e-9);
  EXPECT_EQ(spans[0].rect.h, 3);
  const auto regions = quads_in(r, hex(0xA78BFA, 0.1f));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].rect, (Rect{300, 0, 100, 26}));
  const auto focus = quads_in(r, hex(0xA78BFA, 0.18f));
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].rect, (Rect{596, 0, 8, 26}));
  const auto bar = quads_in(r, hex(0xE5DCFF));
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].rect, (Rect{596, 21, 8, 4}));
  const auto stops = r.all<drawing::PathCall>();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].points, (std::vector<drawing::Pt>{{496, 0}, {504, 0}, {500, 5}}));

  // Without edits under review, regions, spans and stops are not drawn; the focused change still is.
  auto quiet = std::make_shared<timeline::review::Marks>(*marks);
  quiet->edits.clear();
  in.marks = quiet;
  Recorder q;
  paint(q, kCanvas, in);
  EXPECT_TRUE(quads_in(q, hex(0xA78BFA, 0.55f)).empty());
  EXPECT_TRUE(quads_in(q, hex(0xA78BFA, 0.1f)).empty());
  EXPECT_TRUE(q.all<drawing::PathCall>().empty());
  EXPECT_EQ(quads_in(q, hex(0xA78BFA, 0.18f)).size(), 1u);
}

// At 10 px per second, 100 s is exactly the right edge at x 1000 and still draws, while 100.01 s
// is 0.1 px past it and does not. The playhead and both guides are given the same time, so they
// must agree at each limit.
TEST(TimelinePaint, ThePlayheadAndGuidesDrawFromZeroToTheRightEdgeInclusive) {
  struct Case {
    double at;
    bool drawn;
  };
  for (const Case c : {Case{100, true}, Case{100.01, false}, Case{0, true}, Case{-0.01, false}}) {
    PaintInputs in = inputs({});
    in.show_playhead = true;
    in.playhead = c.at;
    in.snap = c.at;
    in.blade = c.at;
    Recorder r;
    paint(r, kCanvas, in);
    const auto line = quads_in(r, kPlayhead);
    EXPECT_EQ(line.size(), c.drawn ? 1u : 0u) << c.at;
    EXPECT_EQ(quads_in(r, hex(0xFFFFFF, 0.7f)).size(), c.drawn ? 1u : 0u) << c.at;
    EXPECT_EQ(quads_in(r, hex(0xFFFFFF, 0.9f)).size(), c.drawn ? 1u : 0u) << c.at;
    if (!c.drawn || line.empty()) continue;
    const double x = c.at * 10;
    EXPECT_EQ(line[0].rect, (Rect{x, 0, 1, 300}));
    // The guides start under the ruler, at 26, while the playhead runs the full height.
    EXPECT_EQ(quads_in(r, hex(0xFFFFFF, 0.7f))[0].rect, (Rect{x, 26, 1, 274}));
    const auto cap = r.all<drawing::PathCall>();
    ASSERT_EQ(cap.size(), 1u);
    // The cap is 11 px wide and its tip is at x + 0.5, the middle of the 1 px line.
    EXPECT_EQ(cap[0].points, (std::vector<drawing::Pt>{{x - 5, 0}, {x + 6, 0}, {x + 0.5, 8}}));
  }
}

// Lanes are 40 px high with 4 px between them, so their tops are 54 and 98. A lane is veiled when
// its track is not in the lit set, and an empty set therefore veils both.
TEST(TimelinePaint, GraphicsModeVeilsEveryLaneOutsideTheGraphicsTracks) {
  struct Case {
    std::set<std::string> lit;
    std::vector<double> veiled;  // row tops
  };
  for (const Case& c : {Case{{"g"}, {98}}, Case{{}, {54, 98}}, Case{{"g", ""}, {}}}) {
    PaintInputs in = inputs({lane("g", TrackKind::video, timeline::LaneRole::graphics, {}),
                             lane("", TrackKind::layout, timeline::LaneRole::layout, {})});
    in.lit_lanes = c.lit;
    Recorder r;
    paint(r, kCanvas, in);
    std::vector<double> tops;
    for (const Quad& q : quads_in(r, hex(0x0A0A0A, 0.62f))) {
      EXPECT_EQ(q.rect.h, 40);
      tops.push_back(q.rect.y);
    }
    EXPECT_EQ(tops, c.veiled);
  }
}

TEST(TimelinePaint, EmptiesTheActionBoxesAndSkipsRowsOutOfView) {
  PaintInputs in = inputs({lane("a", TrackKind::video, timeline::LaneRole::broll, {block("c1", 0, 5)})});
  // A box left from an earlier paint must go even though this paint has no chip to replace it.
  in.action_boxes->push_back({"old", timeline::RenderAction::Retry, {}});
  in.rows[0].y = 400;  // below the canvas
  Recorder r;
  paint(r, {20, 30, 1000, 300}, in);
  EXPECT_TRUE(in.action_boxes->empty());
  EXPECT_TRUE(quads_in(r, lane_colour(timeline::LaneRole::broll)).empty());
  // Everything is placed from the canvas's origin.
  EXPECT_EQ(r.all<Quad>().front().rect, (Rect{20, 30, 1000, 300}));
  EXPECT_EQ(r.clip_depth(), 0);
}

// On a canvas its panel has already filled with the background, the surface and the ruler leave out their
// own fills of that colour and draw everything else as before, in the same order.
TEST(TimelinePaint, OnAFilledBackdropOnlyTheBackgroundFillsAreLeftOut) {
  PaintInputs in = inputs({lane("a", TrackKind::video, timeline::LaneRole::broll, {block("c1", 0, 5)}),
                           lane("b", TrackKind::audio, timeline::LaneRole::voice, {block("c2", 2, 4)})});
  in.show_playhead = true;
  in.playhead = 3;
  in.focus_range = std::pair{1.0, 4.0};
  Recorder plain;
  paint(plain, {20, 30, 1000, 300}, in);
  in.backdrop = true;
  Recorder filled;
  paint(filled, {20, 30, 1000, 300}, in);

  // Square corners and no border are part of the test, so a rounded or outlined shape that happens
  // to use the background colour stays in the expected list.
  const auto fills_backdrop = [](const Quad& q) {
    return q.fill.kind == drawing::Fill::Kind::solid && q.fill.colour == kBackground && q.radius == 0 && q.border == 0;
  };
  std::vector<Quad> expected = plain.all<Quad>();
  ASSERT_EQ(expected[0].rect, (Rect{20, 30, 1000, 300}));
  // The count is pinned before erasing; otherwise a third fill of that colour would be dropped
  // from the expectation unnoticed.
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(), fills_backdrop), 2);  // the surface's and the ruler's
  std::erase_if(expected, fills_backdrop);
  // Comparing the whole lists checks the drawing order as well as the shapes. For texts and paths
  // only the numbers are compared.
  EXPECT_EQ(filled.all<Quad>(), expected);
  EXPECT_EQ(filled.all<TextCall>().size(), plain.all<TextCall>().size());
  EXPECT_EQ(filled.all<drawing::PathCall>().size(), plain.all<drawing::PathCall>().size());
  EXPECT_EQ(filled.clip_depth(), 0);
}

}  // namespace
}  // namespace corvelin::app::timeline_view

namespace corvelin::app::timeline_view {
namespace {

// What gets drawn is left open here. The test asks that painting finishes and that each pushed
// clip is popped again, also where a shape is given up half way. The huge zoom makes seconds times
// pixels overflow to infinity.
TEST(TimelinePaint, BadInputDrawsWithoutLeavingClipsOrCrashing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Rect canvas;
    double zoom;
    double playhead;
  };
  for (const Case& c : {Case{"negative canvas", {0, 0, -100, -20}, 10, 5}, Case{"empty canvas", {0, 0, 0, 0}, 10, 5},
                        Case{"zoom not a number", kCanvas, nan, nan}, Case{"huge zoom", kCanvas, 1e300, 1e308}}) {
    // Blocks out of order and overlapping, a marker at no time, a ghost on a lane that is not there.
    timeline::Block backwards = block("late", 50, 10, "Late");
    timeline::Block overlap = block("early", 5, 60, "Early");
    timeline::Block empty = block("empty", 20, -3, "Empty");
    PaintInputs in = inputs({lane("v", TrackKind::video, timeline::LaneRole::broll, {backwards, overlap, empty}),
                             lane("a", TrackKind::audio, timeline::LaneRole::voice, {empty, backwards})},
                            c.zoom);
    in.viewport.zoom = c.zoom;
    in.playhead = c.playhead;
    in.show_playhead = true;
    in.snap = nan;
    in.focus_range = std::pair{nan, 3.0};
    // There are two lanes, so index 7 must not be used to look one up, and the start is no number
    // either.
    in.ghost = CreateGhost{7, nan, 4};
    in.rows.push_back(timeline::Row{std::nullopt, 99, 0, 40});
    auto lanes = std::make_shared<timeline::Lanes>(*in.lanes);
    // This marker has neither a name string nor a time. The next one has a finite time that
    // overflows once multiplied by the huge zoom.
    lanes->markers.push_back({nullptr, nan, MarkerKind::todo});
    lanes->markers.push_back({std::make_shared<const std::string>("ok"), 1e300, MarkerKind::marker});
    in.lanes = lanes;
    Recorder r;
    paint(r, c.canvas, in);
    EXPECT_EQ(r.clip_depth(), 0) << c.what;
  }
}

}  // namespace
}  // namespace corvelin::app::timeline_view
