// The export pieces: the rows cut from text, and one board of the pieces and indicators at scales 1 and 2,
// in the application's own fonts, compared with the goldens under src/app/export/goldens (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include "app/export_view/export_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/export_view/export_indicators.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/render_image.h"

namespace corvelin::app::exporting {
namespace {

// A line feed ends one piece and begins another, so "Credits\n" makes two pieces and the empty
// text makes one empty piece rather than none.
TEST(ExportWidgets, TextIsCutIntoOneRowALine) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"Intro: fine\nMain: 2 fonts missing\nOutro: fine", {"Intro: fine", "Main: 2 fonts missing", "Outro: fine"}},
      {"00:00 Intro\n\n01:30 Main", {"00:00 Intro", "", "01:30 Main"}},
      {"Credits\n", {"Credits", ""}},
      {"", {""}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(split_lines(text), lines) << text;
  EXPECT_EQ(check_detail_rows("a\nb\nc").size(), 3u);
  // The text is cut into "a", "", "b" and "", so both the blank line and the empty piece after the
  // final feed keep a row, which makes 4.
  EXPECT_EQ(description_rows("a\n\nb\n").size(), 4u);
  EXPECT_TRUE(note_rows({}).empty());
  EXPECT_EQ(warning_rows({"x", "y"}).size(), 2u);
}

class ExportBoard : public drawing::testing::GoldenCanvas {};

// The fixed width gives rows and bars a definite space to fill, whatever else the board holds.
ui::Div column(float width) { return ui::div().flex().flex_col().gap(10).w(width); }
ui::Div row() { return ui::div().flex().flex_row().items_center().gap(10); }

// A grey 160 × 90 thumbnail under the overlay.
ui::Div thumb(const ThumbOverlay& overlay) {
  return ui::div()
      .relative()
      .w(160)
      .h(90)
      .rounded(6)
      .overflow_hidden()
      .bg(ui::rgb(0x5A6A7A))
      .child(thumb_overlay(overlay));
}

// Builds a new tree on each call, because the parts are moved into their parents and can't be used
// twice. One constant Elapsed feeds the animated pieces, so the goldens don't depend on when the
// test runs.
ui::AnyElement board() {
  const Elapsed elapsed{2, 0};
  ui::Div settings = column(300);
  settings.child(sheet_row("Codec", ui::AnyElement(ui::text("H.264")), false))
      .child(sheet_row("Size", ui::AnyElement(ui::text("1080p")), true));
  ui::Div detail = column(300);
  // The loop keeps the returned vector alive until it ends, so its elements can be taken by
  // reference and moved out.
  for (ui::AnyElement& line : check_detail_rows("Intro: fine\nMain: Anton isn't installed\nOutro: fine"))
    detail.child(std::move(line));
  ui::Div bars = column(200);
  // The first and last fractions lie outside 0 to 1 on purpose: the golden records what the bar
  // draws for them.
  for (const double fraction : {-0.5, 0.4, 1.7}) bars.child(progress_bar(fraction, 4));
  bars.child(indeterminate_bar(elapsed, true)).child(skeleton_shape(elapsed, true));
  ui::Div rings = row();
  for (const double fraction : {0.0, 0.25, 1.0}) rings.child(ring(fraction, 20));
  rings.child(spinner(elapsed, 20, true));
  // The glyph appears as a landscape that is on and a portrait that is off, which covers both
  // shapes and both colours in two pieces.
  ui::Div pieces = row();
  pieces.child(stat("Length", "12:04"))
      .child(over("Before it renders"))
      .child(group("Sound"))
      .child(btn_sm(ui::ElementId("small"), "Rename…"))
      .child(button_box(ui::ElementId("box"), "Export").bg(ui::rgb(0xF0562A)))
      .child(shape_glyph(false, true))
      .child(shape_glyph(true, false))
      .child(big_mark("icons/warning.svg", ui::rgb(0xF0D48A)))
      .child(link(ui::ElementId("reveal"), "Show in File Manager"))
      .child(hint("Keeps going if you close this"));
  // Family, size and text colour are set at the root for pieces that leave them to their parent,
  // such as the value in stat, which takes the inherited colour.
  return ui::AnyElement(
      ui::div()
          .size_full()
          .bg(ui::rgb(0x111111))
          .font_family(std::string(fonts::kInterfaceFamily))
          .text_size(13)
          .text_colour(ui::rgb(0xEDEDED))
          .padding(16)
          .flex()
          .flex_col()
          .gap(16)
          .child(row().items_start().gap(24).child(std::move(settings)).child(std::move(detail)).child(std::move(bars)))
          .child(std::move(rings))
          .child(row()
                     .child(thumb({ThumbOverlay::exporting, 0.4, elapsed, std::nullopt, true}))
                     .child(thumb({ThumbOverlay::finished, 1, elapsed, 0.3, false}))
                     .child(thumb({ThumbOverlay::failed, 0.37, elapsed, std::nullopt, false})))
          .child(std::move(pieces)));
}

TEST_F(ExportBoard, ThePiecesAndIndicatorsAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    // The callback makes its own board for each scale. The size stays 920 by 400 in both rounds
    // and only the scale differs.
    const ui::Bitmap picture = ui::render_to_image([] { return board(); }, {920, 400}, scale);
    // The cast turns 2.0 into "export_widgets_x2". It drops fractions, so a scale of 1.5 would
    // share its golden with scale 1.
    expect_golden(picture, "export", "export_widgets_x" + std::to_string(static_cast<int>(scale)));
  }
}

}  // namespace
}  // namespace corvelin::app::exporting
