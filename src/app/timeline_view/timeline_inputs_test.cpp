/*
 * Drives a timeline session with presses and drags, turns its state into paint inputs and checks
 * either those inputs or what paint() draws from them. Times are passed in as explicit instants,
 * so the flash is tested without waiting. A stored picture at the end covers the whole path from
 * session to pixels.
 */
#include "app/timeline_view/timeline_inputs.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/drawing/recorder.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/timeline/testing/timeline_session.h"
#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/paint.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline_view {
namespace {

using namespace test_timeline;
using drawing::hex;
using timeline::session::Session;

// Screen takes s1 and s2, a B-roll clip, the Mic under the first take, and a zoom region.
Project talk() {
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut,
            {named(media_clip("s1", 0, 2), "Intro"), named(media_clip("s2", 2, 1.5), "Demo")}),
      video("v2", "B-roll", RippleMode::follow, {media_clip("b1", 1, 1)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("m1", 0, 2)}),
      zoom_track("z1", RippleMode::off, {zoom_clip("zr", 0.5, 1)}),
  });
  return p;
}

std::vector<drawing::Quad> selection_outlines(const drawing::Recorder& r) {
  std::vector<drawing::Quad> out;
  for (const drawing::Quad& q : r.all<drawing::Quad>()) {
    // All three conditions are needed to single out a selection: no fill, a 2 px border and opaque
    // white.
    if (q.fill.kind == drawing::Fill::Kind::none && q.border == 2 && q.border_colour == hex(0xFFFFFF)) out.push_back(q);
  }
  return out;
}

TEST(TimelineInputs, DrawTheTimelinesSelectionBladeAndGhost) {
  Session s(talk());
  // The second take runs from 2 to 3.5 s, so 2.5 s is inside it. Press and release at the same
  // point make a click, which selects.
  const timeline::Point on_s2 = s.at("Screen", 2.5);
  (void)s.press(on_s2);
  (void)s.release(on_s2);
  ASSERT_EQ(s.t.selection, (std::set<std::string>{"s2"}));
  drawing::Recorder r;
  paint(r, {0, 0, 400, 600}, timeline_inputs(s.t, timeline::Instant{}));
  const auto outlines = selection_outlines(r);
  ASSERT_EQ(outlines.size(), 1u);
  const auto box = s.t.clip_box("s2");
  ASSERT_TRUE(box);
  EXPECT_NEAR(outlines[0].rect.x, box->x, 1e-9);
  EXPECT_NEAR(outlines[0].rect.w, box->width - 1, 1e-9);  // the gap after every block
  EXPECT_NEAR(outlines[0].rect.y, box->y + 4, 1e-9);

  // The blade follows the pointer over a block with the Blade tool.
  s.t.tool = timeline::Tool::Blade;
  // The B-roll clip spans 1 to 2 s, so the pointer is in its middle, where there is something to
  // cut.
  s.t.pointer = s.at("B-roll", 1.5);
  const PaintInputs blade = timeline_inputs(s.t, timeline::Instant{});
  ASSERT_TRUE(blade.blade);
  EXPECT_NEAR(*blade.blade, 1.5, 0.05);
  s.t.tool = timeline::Tool::Select;

  // A region drawn on the zoom lane shows as its ghost.
  const timeline::Point from = s.at("Zoom", 2.0);
  (void)s.press(from);
  (void)s.drag({from.x + 80, from.y});
  // Taken before any release, while the region is still being drawn. The drag starts at 2 s, clear
  // of the existing region, which ends at 1.5 s.
  const PaintInputs drawing_region = timeline_inputs(s.t, timeline::Instant{});
  ASSERT_TRUE(drawing_region.ghost);
  EXPECT_NEAR(drawing_region.ghost->start, 2.0, 0.05);
}

TEST(TimelineInputs, TheFlashIsFullThenFadesOutByOnePointFourSeconds) {
  struct Case {
    double seconds;
    float strength;
  };
  // The full part ends at 0.4 × 1.4 = 0.56 s, so 0.55 s is still full and 0.98 s is halfway down
  // the fade. The end itself already counts as over, and a time before the start gives nothing.
  for (const Case c : {Case{0, 1}, Case{0.55, 1}, Case{0.98, 0.5f}, Case{1.4, 0}, Case{-1, 0}}) {
    EXPECT_NEAR(flash_strength(c.seconds), c.strength, 1e-6) << c.seconds;
  }
  Session s(talk());
  s.t.flash_clip("b1", timeline::Instant{});
  EXPECT_EQ(timeline_inputs(s.t, timeline::Instant{} + std::chrono::milliseconds(100)).flash_clip, "b1");
  // After 2 s the strength is 0, and the clip is then left unset rather than set with no strength.
  EXPECT_FALSE(timeline_inputs(s.t, timeline::Instant{} + std::chrono::seconds(2)).flash_clip);
}

class EditorTimelineGolden : public drawing::testing::GoldenCanvas {};

TEST_F(EditorTimelineGolden, ATimelineAsTheEditingRoomDrawsIt) {
  Session s(talk());
  s.t.playhead = 1.25;
  // Clicking the first take puts a selection into the picture.
  const timeline::Point on_s1 = s.at("Screen", 1.0);
  (void)s.press(on_s1);
  (void)s.release(on_s1);
  const PaintInputs in = timeline_inputs(s.t, timeline::Instant{});
  const ui::Bitmap bitmap = picture(400, 340, [&](drawing::Drawing& d, drawing::Rect bounds) { paint(d, bounds, in); });
  expect_golden(bitmap, "timeline_view", "editor_timeline");
}

}  // namespace
}  // namespace corvelin::app::timeline_view
