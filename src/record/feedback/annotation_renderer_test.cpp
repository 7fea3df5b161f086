/*
 * Checks how strokes become drawing operations and pixels, and how the overlay picks a display.
 * Most cases follow one path: `stroke_of` and `snapshot_of` make the input, `update` hands it to a
 * renderer, `ops` turns it into operations for a view size and a time, and in the drawing tests
 * `draw_ink` paints them. `update` has to come before `ops`, since it stores the strokes and the
 * first sightings that fading counts from. Time is a plain number passed in, so nothing here waits
 * on a clock.
 */
#include "record/feedback/annotation_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvelin::record::feedback {
namespace {

// Pressure stays zero unless a test sets it, and the stroke then keeps its plain base width: a
// `width` of 0.01 at a scale of 100 gives 1.
AnnotationStroke stroke_of(const std::string& id, std::vector<Point> points, double width = 0.01) {
  AnnotationStroke s;
  s.id = id;
  s.color_hex = "#0000FF";
  s.normalized_width = width;
  for (const Point& p : points) s.points.push_back({p.x, p.y, 0, 0});
  return s;
}

// The leading 1 is the same in each snapshot, so tests that update twice also show that changed
// strokes take effect without a new number.
AnnotationSnapshot snapshot_of(std::vector<AnnotationStroke> strokes, double aspect = 16.0 / 9.0) {
  return AnnotationSnapshot{1, aspect, std::move(strokes)};
}

// `std::get` throws when the operation is a dot, which fails the test instead of reading the wrong
// type.
const StrokePath& path_op(const InkOp& op) { return std::get<StrokePath>(op); }

TEST(AnnotationRenderer, FitsTheSourceIntoTheView) {
  struct Case {
    double aspect, width, height;
    RectD rect;
    double scale;
  };
  // The rectangle is centred on the axis with room to spare: aspect 1 in 1920x1080 is 1080 wide,
  // leaving (1920 - 1080) / 2 = 420 on the left. Aspect 4 in 400x400 is 100 high, so y is 150 and
  // the smaller side, 100, is the scale. A zero or NaN aspect, or an empty view, gives an empty
  // rectangle with scale 1.
  const Case cases[] = {
      {16.0 / 9.0, 1920, 1080, {0, 0, 1920, 1080}, 1080},
      {1, 1920, 1080, {420, 0, 1080, 1080}, 1080},
      {4, 400, 400, {0, 150, 400, 100}, 100},
      {0, 1920, 1080, {0, 0, 0, 0}, 1},
      {1, 0, 1080, {0, 0, 0, 0}, 1},
      {std::nan(""), 100, 100, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    const Fit fit = fit_source(c.aspect, c.width, c.height);
    EXPECT_EQ(fit.rect, c.rect) << c.aspect << " in " << c.width << "x" << c.height;
    EXPECT_EQ(fit.scale, c.scale);
  }
}

TEST(AnnotationRenderer, SegmentShapes) {
  const RectD view{0, 0, 100, 100};
  const BuiltStroke two = build_stroke(stroke_of("a", {{0, 0}, {1, 1}}), view, 100);
  ASSERT_EQ(two.segments.size(), 1u);
  EXPECT_EQ(*two.segments[0].path, (std::vector<PathElement>{MoveTo{0, 0}, LineTo{100, 100}}));
  // 1 / 0.35 is about 2.86, which rounds to 3 steps, hence 1.05. The widths expected in these
  // tests fit a step of 12 % of the base width, but not below 0.35.
  EXPECT_DOUBLE_EQ(two.segments[0].width, 1.05) << "a base width of 1 in steps of 0.35";

  const BuiltStroke three = build_stroke(stroke_of("b", {{0, 0}, {0.2, 0}, {0.4, 0.2}}, 0.1), view, 100);
  ASSERT_EQ(three.segments.size(), 1u) << "equal widths share one path";
  // The points land on (0,0), (20,0) and (40,20). The curve uses the middle point as its control
  // and ends halfway to the last one, at (30,10); a straight line covers the remaining half.
  EXPECT_EQ(*three.segments[0].path,
            (std::vector<PathElement>{MoveTo{0, 0}, QuadTo{20, 0, 30, 10}, MoveTo{30, 10}, LineTo{40, 20}}));
  EXPECT_DOUBLE_EQ(three.segments[0].width, 9.6) << "10 quantised to steps of 1.2";
}

TEST(AnnotationRenderer, PressureWidthsAndGradientStepsSortSegments) {
  AnnotationStroke s = stroke_of("p", {{0, 0}, {0.5, 0}, {1, 0}}, 0.1);
  s.points[1].pressure = 1;     // 1.35 w
  s.points[2].pressure = 0.01;  // about 0.45 w
  s.gradient_to_color_hex = "FFFFFF";
  const BuiltStroke built = build_stroke(s, {0, 0, 100, 100}, 100);
  ASSERT_EQ(built.segments.size(), 2u);
  // Gradient positions 0.25 and 0.75 round to 6/23 and 17/23 and order the segments.
  EXPECT_DOUBLE_EQ(*built.segments[0].gradient_position, 6.0 / 23);
  EXPECT_DOUBLE_EQ(*built.segments[1].gradient_position, 17.0 / 23);
  // The base width is 10, so 1.35 times it is 13.5, or 11 steps of 1.2. The light end is about
  // 4.5, which rounds to 4 steps. Unequal widths can't share a path, hence two segments.
  EXPECT_DOUBLE_EQ(built.segments[0].width, 13.2);
  EXPECT_DOUBLE_EQ(built.segments[1].width, 4.8);
}

TEST(AnnotationRenderer, DotsColoursAndHighlighter) {
  AnnotationRenderer renderer;
  AnnotationStroke dot = stroke_of("dot", {{0.5, 0.5}}, 0.02);
  dot.gradient_to_color_hex = "00FF00";
  AnnotationStroke marker = stroke_of("hl", {{0, 0}, {1, 1}});
  marker.tool = AnnotationToolKind::highlighter;
  marker.color_hex = "nonsense";
  AnnotationStroke bad_end = stroke_of("g", {{0, 0}, {1, 1}});
  bad_end.gradient_to_color_hex = "xyz";
  renderer.update(snapshot_of({dot, marker, bad_end, stroke_of("empty", {})}), 0);
  const auto ops = renderer.ops(1920, 1080, 0);
  ASSERT_EQ(ops.size(), 3u) << "a stroke without points draws nothing";
  const auto& fill = std::get<FillDot>(ops[0]);
  // The width is 0.02 of the 1080 scale, 21.6, and the dot is a square of that side centred on
  // (960, 540).
  EXPECT_EQ(fill.rect, (RectD{960 - 10.8, 540 - 10.8, 21.6, 21.6}));
  EXPECT_EQ(fill.colour, (InkColour{0, 0, 1, 1})) << "a dot keeps its start colour";
  // A colour that can't be parsed falls back to a fixed red, and the highlighter still sets its
  // own alpha of 0.32.
  EXPECT_EQ(path_op(ops[1]).colour, (InkColour{1, 59.0 / 255, 48.0 / 255, 0.32}));
  EXPECT_EQ(path_op(ops[2]).colour, (InkColour{0, 0, 1, 1}));
}

TEST(AnnotationRenderer, ExpiringStrokesFade) {
  struct Case {
    double life, age;
    std::optional<double> opacity;
  };
  // A life of 5 fades over min(2.5, 0.7) = 0.7 s, from 4.3, so 4.65 is the midpoint, where a
  // smoothstep gives 0.5. A life of 1 fades over its last 0.5 s. An age below zero counts as fully
  // visible.
  const Case cases[] = {
      {5, 0, 1.0},   {5, 4.3, 1.0},  {5, 4.65, 0.5},       {5, 5, std::nullopt},  {5, 7, std::nullopt},
      {1, 0.5, 1.0}, {1, 0.75, 0.5}, {0, 0, std::nullopt}, {-1, 0, std::nullopt}, {5, -3, 1.0},
  };
  for (const Case& c : cases) {
    const auto opacity = expiry_opacity(c.life, c.age);
    ASSERT_EQ(opacity.has_value(), c.opacity.has_value()) << c.life << " at " << c.age;
    if (opacity) {
      EXPECT_NEAR(*opacity, *c.opacity, 1e-9) << c.life << " at " << c.age;
    }
  }

  AnnotationRenderer renderer;
  AnnotationStroke fading = stroke_of("f", {{0, 0}, {1, 1}});
  fading.expires_after = 5;
  renderer.update(snapshot_of({fading}), 10);
  // First seen at 10, the stroke starts to fade at 14.3 and is gone at 15.
  EXPECT_FALSE(renderer.any_fading(14));
  EXPECT_TRUE(renderer.any_fading(14.5));
  EXPECT_NEAR(path_op(renderer.ops(100, 100, 14.65)[0]).colour.alpha, 0.5, 1e-9);
  // Sent again under the same id, it keeps its first sighting.
  renderer.update(snapshot_of({fading}), 14);
  // Counted from the second update the age would be 1 and the stroke would still be drawn.
  EXPECT_TRUE(renderer.ops(100, 100, 15).empty());
  // Dropped and brought back, it is seen afresh.
  renderer.update(snapshot_of({}), 15);
  renderer.update(snapshot_of({fading}), 20);
  EXPECT_EQ(renderer.first_seen("f"), 20.0);
  EXPECT_EQ(renderer.ops(100, 100, 21).size(), 1u);
}

TEST(AnnotationRenderer, CacheFollowsItsKey) {
  AnnotationRenderer renderer;
  AnnotationStroke s = stroke_of("a", {{0, 0}, {1, 1}});
  renderer.update(snapshot_of({s}), 0);
  // Holding this pointer keeps the first path alive, so a rebuilt one can't reuse its address and
  // the inequality below is meaningful.
  const auto first = path_op(renderer.ops(100, 100, 0)[0]).path;
  EXPECT_EQ(path_op(renderer.ops(100, 100, 0)[0]).path, first) << "unchanged: the same built path";
  EXPECT_NE(path_op(renderer.ops(200, 100, 0)[0]).path, first) << "a new fit rebuilds";
  s.points.push_back({0.5, 0.5, 0, 0});
  renderer.update(snapshot_of({s}), 0);
  EXPECT_EQ(path_op(renderer.ops(200, 100, 0)[0]).path->size(), 4u) << "a new point count rebuilds";
  renderer.update(snapshot_of({}), 0);
  EXPECT_EQ(renderer.cached(), 0u);
}

TEST(AnnotationRenderer, ZeroAspectDrawsAtTheCorner) {
  AnnotationRenderer renderer;
  renderer.update(snapshot_of({stroke_of("a", {{0.5, 0.5}, {1, 1}}, 3)}, 0), 0);
  const auto ops = renderer.ops(1920, 1080, 0);
  ASSERT_EQ(ops.size(), 1u);
  // The fitted rectangle is empty, so each point collapses onto the origin, while the scale of 1
  // still gives the stroke a width.
  EXPECT_EQ(*path_op(ops[0]).path, (std::vector<PathElement>{MoveTo{0, 0}, LineTo{0, 0}}));
  EXPECT_DOUBLE_EQ(path_op(ops[0]).width, 2.88) << "a base width of 3, in steps of 0.36";
}

TEST(InkDrawing, StrokesCoverTheirLineAndLeaveTheRestClear) {
  AnnotationRenderer renderer;
  AnnotationStroke red = stroke_of("r", {{0.1, 0.5}, {0.9, 0.5}}, 0.1);
  red.color_hex = "FF0000";
  AnnotationStroke marker = stroke_of("h", {{0.5, 0.1}, {0.5, 0.9}}, 0.1);
  marker.tool = AnnotationToolKind::highlighter;
  marker.color_hex = "00FF00";
  renderer.update(snapshot_of({red, marker}, 1), 0);
  const auto ops = renderer.ops(100, 100, 0);
  std::vector<std::uint8_t> pixels(100 * 100 * 4, 0);
  draw_ink(ops, pixels.data(), 100, 100, 400, 1);
  // Four bytes a pixel in the order blue, green, red, alpha, so index 2 is red and 3 is alpha.
  const auto at = [&](int x, int y) { return &pixels[(y * 100 + x) * 4]; };
  EXPECT_GT(at(30, 50)[2], 250);
  EXPECT_GT(at(30, 50)[3], 250);
  EXPECT_EQ(at(30, 50)[1], 0);
  // The line starts at x = 10 and is about 10 wide, so only a cap can cover x = 7.
  EXPECT_GT(at(7, 50)[3], 250) << "round caps reach past the ends";
  EXPECT_EQ(at(30, 30)[3], 0);
  EXPECT_EQ(at(50, 20)[3], 82) << "highlighter alone: 32 % alpha, premultiplied";
  EXPECT_EQ(at(50, 20)[1], 82);
  const std::uint8_t* crossing = at(50, 50);
  EXPECT_EQ(crossing[3], 255);
  EXPECT_EQ(crossing[1], 82);
  // Source over keeps 68 % of what lies beneath: 255 * 0.68 = 173.4. The green adds 0.32 * 255 =
  // 81.6, stored as 82.
  EXPECT_EQ(crossing[2], 173) << "red under 32 % green";
}

TEST(InkDrawing, OutsideNumbersNeverCrash) {
  AnnotationRenderer renderer;
  // Scaling 1e308 by the view overflows to infinity, and infinities of opposite sign add up to
  // NaN. The test asks only that building and drawing return; the pixels aren't checked.
  AnnotationStroke wild = stroke_of("w", {{1e308, -1e308}, {-1e308, 1e308}, {0.5, 0.5}}, 1e300);
  wild.points[1].pressure = 1e308;
  renderer.update(snapshot_of({wild, stroke_of("d", {{1e300, 1e300}}, 1e300)}), 0);
  const auto ops = renderer.ops(64, 64, 0);
  std::vector<std::uint8_t> pixels(64 * 64 * 4, 0);
  draw_ink(ops, pixels.data(), 64, 64, 64 * 4, 1);
  SUCCEED();
}

// Records the displays asked for and the snapshots received. Clearing `answer` plays a panel that
// couldn't show.
class CountingPanel final : public OverlayPanel {
 public:
  std::optional<Shown> answer = Shown{7, 42};
  std::vector<std::optional<std::uint32_t>> asked;
  std::vector<AnnotationSnapshot> updates;
  std::optional<Shown> show(std::optional<std::uint32_t> display) override {
    asked.push_back(display);
    return answer;
  }
  void hide() override {}
  void update(const AnnotationSnapshot& snapshot) override { updates.push_back(snapshot); }
};

TEST(AnnotationOverlay, StartChoosesTheDisplayAndHandsOverTheStrokes) {
  auto owned = std::make_unique<CountingPanel>();
  // Taken before the move; it stays valid because the overlay then owns the same object.
  CountingPanel& panel = *owned;
  AnnotationOverlay overlay(std::move(owned));
  overlay.paused = true;
  overlay.store.strokes = {stroke_of("a", {{0, 0}})};
  overlay.start(std::nullopt);
  EXPECT_FALSE(overlay.paused);
  EXPECT_TRUE(overlay.shown);
  EXPECT_EQ(overlay.shown_screen, 7u);
  EXPECT_EQ(overlay.window_number, 42u);
  ASSERT_EQ(panel.updates.size(), 1u);
  EXPECT_EQ(panel.updates[0].strokes.size(), 1u);
  overlay.start(std::nullopt);
  overlay.preferred_screen = 3;
  overlay.start(std::nullopt);
  overlay.start(9);
  // In order: nothing known, the last screen shown (7), the preferred one, the explicit request.
  // The panel answers 7 each time, whatever was asked.
  EXPECT_EQ(panel.asked, (std::vector<std::optional<std::uint32_t>>{std::nullopt, 7u, 3u, 9u}));
  panel.answer.reset();
  // Set by hand so that a failed start that wrongly marked the overlay as shown would be noticed.
  overlay.shown = false;
  overlay.start(1);
  EXPECT_FALSE(overlay.shown) << "a panel that couldn't show changes nothing";
  EXPECT_EQ(overlay.shown_screen, 7u);
}

}  // namespace
}  // namespace corvelin::record::feedback
