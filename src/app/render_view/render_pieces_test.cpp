/*
 * Checks the plain functions against exact strings, ids, colours and row spans, and the drawing
 * ones against golden pictures. The row helper makes the rows that the dump and queue tests feed
 * in, and tables of cases hold most of the expected results. render_board puts the drawing pieces,
 * with the graphics renderer's progress_line, on one board, which the fixture's test renders at
 * two scales.
 */
#include "app/render_view/render_pieces.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/render_view/graphics_renderer_view.h"
#include "app/shell/fonts.h"
#include "ui/style/colour.h"
#include "ui/window/render_image.h"

namespace corvelin::app::render_view {
namespace {

using timeline::RenderAction;

// Everything but the key and state keeps its default, so a test spells out just the fields it is
// about.
RenderRow row(std::string key, RowState state) {
  RenderRow r;
  r.key = std::move(key);
  r.state = state;
  return r;
}

TEST(RenderDump, EachRowTellsItsStateDetailLayersAndNarrowMark) {
  struct Case {
    RenderRow row;
    const char* line;
  };
  RenderRow waiting = row("a", RowState::queued);
  // The spaces are there to be taken out: the reason must come out as one word in the line.
  waiting.waiting = "for the renderer";
  RenderRow rendering = row("b", RowState::rendering);
  // A third decimal shows the rounding to two places, 0.426 to 0.43.
  rendering.progress = 0.426;
  rendering.layers = {1, 0.25, 0};
  rendering.narrow = true;
  RenderRow asking = row("c", RowState::failed);
  asking.needs_renderer = true;
  asking.actions = {RenderAction::Download, RenderAction::NotNow};
  // Copied with needs_renderer still set, so the missing Download action alone turns "asking" into
  // "put-off".
  RenderRow put_off = asking;
  put_off.actions.clear();
  RenderRow failed = row("d", RowState::failed);
  failed.actions = {RenderAction::Retry, RenderAction::Download};  // no add-on wanted: no mark
  const Case cases[] = {
      {waiting, "a queued fortherenderer"},
      {row("a", RowState::queued), "a queued "},
      {rendering, "b rendering 0.43 layers 1.00,0.25,0.00 narrow"},
      {asking, "c failed needs-renderer:asking"},
      {put_off, "c failed needs-renderer:put-off"},
      {failed, "d failed"},
      {row("e", RowState::ready), "e ready"},
      {row("f", RowState::rendered), "f rendered"},
      {row("g", RowState::stopped), "g stopped"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows each wrong case.
  for (const Case& c : cases) EXPECT_EQ(describe_row(c.row), c.line);
}

TEST(RenderDump, TheLineNamesTheButtonQueueAndCard) {
  const std::map<std::string, timeline::RenderState, std::less<>> none;
  RenderUi ui;
  EXPECT_EQ(describe(ui, none), "renders none");
  // Set while there are no rows, to show that neither gets into the line.
  ui.queue_open = true;
  ui.card = "x";
  EXPECT_EQ(describe(ui, none), "renders none") << "no rows, nothing else to tell";
  // Rows and states are filled separately because describe takes the row words from one and the
  // button's text from the other.
  ui.rows = {row("x", RowState::failed), row("y", RowState::ready)};
  timeline::RenderState failed;
  failed.phase = timeline::RenderPhase::Failed;
  // The default state of y adds nothing to the button's text, which counts the one failure of x.
  const std::map<std::string, timeline::RenderState, std::less<>> states{{"x", failed}, {"y", {}}};
  EXPECT_EQ(describe(ui, states), "renders x failed y ready | button \"1 couldn't render\" | queue open | card x");
  ui.queue_open = false;
  ui.card.reset();
  // The rows are still there but the map is empty, so the button's text is empty although x reads
  // as failed.
  EXPECT_EQ(describe(ui, none), "renders x failed y ready | button \"\" | queue closed | card none");
}

TEST(RenderQueueRows, ReadyRowsAreNeverListedAndTheRestKeepTheirOrder) {
  RenderUi ui;
  ui.rows = {row("a", RowState::ready), row("b", RowState::failed), row("c", RowState::ready),
             row("d", RowState::queued), row("e", RowState::rendered)};
  std::vector<std::string> keys;
  // Keys are compared, not pointers, which shows both the choice and the order.
  for (const RenderRow* r : queue_rows(ui)) keys.push_back(r->key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "d", "e"}));
}

// Rows 40 tall: which are built for a span of the list, with and without rows beyond it.
TEST(RenderQueueRows, OnlyTheRowsNearTheSpanInViewAreBuilt) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::size_t count;
    float height, top, bottom;
    std::size_t beyond;
    RowSpan rows;
  };
  // Worked through for 40 px rows: 410 to 770 is 10.25 to 19.25 rows, so rows 10 up to 20, and 2
  // beyond makes 8 to 22. From -50 to 100 the start is held at 0 and the end is 2.5 rounded up to
  // 3, plus 1 beyond. From 7800 to 8160 the end would be 204 and is held to 200.
  const Case cases[] = {
      {200, 40, 0, 360, 0, {0, 9}},      // the first screenful
      {200, 40, 400, 760, 0, {10, 19}},  // edges on row boundaries take no row beyond them
      {200, 40, 410, 770, 0, {10, 20}},  // a row cut at either edge is built
      {200, 40, 410, 770, 2, {8, 22}},
      {200, 40, 7800, 8160, 2, {193, 200}},  // scrolled to the end: nothing past the last row
      {200, 40, 9000, 9360, 2, {198, 200}},  // past the end, as a stale offset may be
      {200, 40, -50, 100, 1, {0, 4}},        // above the first row
      {3, 40, 0, 360, 2, {0, 3}},            // few rows: all of them
      {0, 40, 0, 360, 2, {0, 0}},
      {200, 40, 400, kInf, 0, {10, 200}},
      {200, kNaN, 400, 760, 0, {0, 200}},  // nothing to reckon with: every row
      {200, 0, 400, 760, 0, {0, 200}},
      {200, 40, kNaN, 760, 0, {0, 200}},
      {200, 40, 760, 400, 0, {0, 200}},
  };
  for (const Case& c : cases) {
    const RowSpan got = rows_in_view(c.count, c.height, c.top, c.bottom, c.beyond);
    // The message writes out the inputs and the span, so a failure can be traced to its case by
    // its numbers.
    EXPECT_EQ(got, c.rows) << c.count << " rows " << c.top << ".." << c.bottom << " beyond " << c.beyond << ": "
                           << got.first << ".." << got.last;
  }
}

TEST(RenderQueueRows, ButtonIdsAndDetailColours) {
  // Far longer than an ordinary key, to show that the id is not cut short.
  const std::string long_key(500, 'k');
  struct Case {
    RenderAction action;
    ActionButton button;
  };
  const Case cases[] = {
      {RenderAction::Stop, {"queue-stop-clip_1", "Stop", false}},
      {RenderAction::Retry, {"queue-retry-clip_1", "Retry", true}},
      {RenderAction::Render, {"queue-render-clip_1", "Render", false}},
      {RenderAction::Download, {"queue-download-clip_1", "Download", false}},
      {RenderAction::NotNow, {"queue-not-now-clip_1", "Not now", false}},
  };
  // The key's underscore must come through unchanged, while the label's space in "Not now" becomes
  // a dash.
  for (const Case& c : cases) EXPECT_EQ(queue_button(c.action, "clip_1"), c.button);
  EXPECT_EQ(queue_button(RenderAction::NotNow, long_key).id, "queue-not-now-" + long_key);
  // Each state's colour on the queue's detail line, a code out of range included.
  EXPECT_EQ(detail_colour(RowState::ready), 0x2FD17Au);
  EXPECT_EQ(detail_colour(RowState::rendering), 0xA1A1A1u);
  EXPECT_EQ(detail_colour(RowState::failed), 0xFF8A73u);
  // RowState has a fixed underlying type, so 9 is a valid value with no enumerator; it passes the
  // switch and takes the final return.
  EXPECT_EQ(detail_colour(static_cast<RowState>(9)), 0xA1A1A1u);
}

// Adds nothing of its own to GoldenCanvas; it gives the board's test its suite name.
class RenderPiecesBoard : public drawing::testing::GoldenCanvas {};

// Bars and lines at fractions under, inside and over 0..1 and not a number, each held inside its track;
// rings from none (only the track) to past a whole turn; the swatch and the two small buttons.
ui::AnyElement render_board() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // At 160 wide, the 0.4 bar should fill 64 px.
  ui::Div bars = ui::div().flex().flex_col().gap(10).w(160);
  for (const double f : {-0.2, 0.4, 1.7, nan}) bars.child(progress_bar(f));
  // No gap here, unlike the bars, because progress_line brings its own 8 px margin below.
  ui::Div lines = ui::div().flex().flex_col().w(160);
  for (const double f : {-0.2, 0.4, 1.7, nan}) lines.child(graphics_renderer_view::progress_line(f));
  ui::Div rings = ui::div().flex().flex_row().items_center().gap(8);
  // 0.0 leaves the bare track, and 1.5 must look like one whole turn.
  for (const double f : {0.0, 0.25, 0.5, 1.5}) rings.child(ring_element(f, 14));
  // A second size shows the ring scaling with its box: the radius goes from 6 at 14 px to 13 at 28
  // px.
  rings.child(ring_element(0.6, 28));
  // The second swatch has its top byte set, which must not change the colour drawn.
  ui::Div pieces = ui::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(8)
                       .child(swatch(0x8B6FD6))
                       .child(swatch(0xFF2FD17A))
                       .child(small_button("a", "Retry", true))
                       .child(small_button("b", "Not now", false));
  // The font family and text colour are set on the root, so the pictures do not rest on defaults
  // for them.
  return ui::AnyElement(ui::div()
                            .size_full()
                            .bg(ui::rgb(0x111111))
                            .font_family(std::string(fonts::kInterfaceFamily))
                            .text_colour(ui::rgb(0xEDEDED))
                            .padding(12)
                            .flex()
                            .flex_col()
                            .gap(12)
                            .child(ui::div().flex().flex_row().gap(16).child(std::move(bars)).child(std::move(lines)))
                            .child(std::move(rings))
                            .child(std::move(pieces)));
}

TEST_F(RenderPiecesBoard, BarsRingsSwatchesAndButtonsAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    // The board is built anew inside the callback, so the two scales share no elements.
    const ui::Bitmap picture = ui::render_to_image([] { return render_board(); }, {380, 170}, scale);
    // The cast gives the names "render_pieces_x1" and "render_pieces_x2". It drops fractions, so a
    // scale of 1.5 would share the name of 1.
    expect_golden(picture, "render_view", "render_pieces_x" + std::to_string(static_cast<int>(scale)));
  }
}

}  // namespace
}  // namespace corvelin::app::render_view
