/*
 * Checks the parts of the page sheet that need no window: a chip label's capital, a new sheet's
 * defaults, the playhead's place on the sample grid, the driver's line and the texts a finished or
 * refused capture writes. The tests build plain values, call the functions directly and compare
 * exact text or integers, so a changed space or word fails them. The driver line and finished
 * capture tests change one state step by step, so each expectation rests on the assignments above
 * it and their order matters.
 */
#include "app/page_capture/page_capture_ui.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "api/ops/graphics/page_capture_op.h"

namespace corvelin::app::create {
namespace {

TEST(PageCaptureView, CapitalisedUpperCasesTheFirstCharacterOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"blue", "Blue"},
      {"", ""},
      {"\u00dfe", "SSe"},                    // the full mapping can give two letters
      {"\u00e9cole", "\u00c9cole"},          // a two-byte first letter
      {"e\u0301t\u00e9", "E\u0301t\u00e9"},  // a combining accent after the first code point stays
      {"Kit", "Kit"},
      {"1st", "1st"},
      {std::string("\xff"
                   "abc"),
       std::string("\xff"
                   "abc")},  // not UTF-8: as it was
      {std::string("ab\xc3"), std::string("ab\xc3")},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(page_capture_view::capitalised(text), want) << text;
  // "kit" is the special case that gains a second word; "orange" just gets its capital.
  EXPECT_EQ(colour_label("kit"), "Kit colour");
  EXPECT_EQ(colour_label("orange"), "Orange");
}

TEST(PageCaptureView, ANewSheetStartsFromTheDefaults) {
  const PageSheet asking = new_page_sheet(false);
  EXPECT_TRUE(asking.asking);
  EXPECT_FALSE(new_page_sheet(true).asking);
  const capture_pages::SheetFields& f = asking.fields;
  EXPECT_EQ(f.layout, "visual-full-camera-right");
  EXPECT_EQ(f.colour, "kit");
  // A null url_input is expected here: inputs are made when the sheet is first drawn, not when it
  // is created.
  EXPECT_FALSE(f.scroll || f.full_page || f.from_heading || asking.busy || asking.error || asking.url_input);
  EXPECT_TRUE(f.url.empty() && f.quote.empty() && f.width.empty() && f.travel.empty() && f.hold.empty());
}

// A second is 705'600'000 flicks, so one 48 kHz sample is 14'700. 1/96'000 s is exactly half a
// sample and goes up to a whole one; 1/200'000 s is 0.24 of a sample and goes to 0. 1e300 is
// finite but too large, so it stops at the greatest integer, while infinity counts as undefined
// and gives 0.
TEST(PageCaptureView, PlayheadBecomesAPositionOnTheSampleGrid) {
  const std::pair<double, std::int64_t> cases[] = {
      {-3, 0},
      {std::nan(""), 0},
      {-INFINITY, 0},
      {INFINITY, 0},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {1.5, 1'058'400'000},
      {1.0 / 96'000, 14'700},  // half a sample rounds away from zero
      {1.0 / 200'000, 0},
  };
  for (const auto& [seconds, flicks] : cases) EXPECT_EQ(capture_position(seconds).flicks, flicks) << seconds;
}

TEST(PageCaptureView, TheDriverLineFollowsTheSheet) {
  PageCaptureUi ui;
  EXPECT_EQ(describe(ui, false), "page allowed false sheet closed error - last -");
  ui.sheet = new_page_sheet(false);
  // While the sheet asks for consent the line says so in place of its layout, address and kind.
  EXPECT_EQ(describe(ui, false), "page allowed false sheet consent error - last -");
  ui.sheet->asking = false;
  // The space in the address comes out as an underscore, which keeps it one word in a line split
  // by spaces.
  ui.sheet->fields.url = "https://example.com/a b";
  EXPECT_EQ(describe(ui, true),
            "page allowed true sheet open visual-full-camera-right https://example.com/a_b viewport "
            "error - last -");
  ui.sheet->fields.layout.reset();
  ui.sheet->fields.full_page = true;
  ui.sheet->error = "Width: 300 px is\noutside";
  EXPECT_EQ(describe(ui, true),
            "page allowed true sheet open broll https://example.com/a_b full error "
            "Width:_300_px_is_outside last -");
  // full_page is still set from the step above, yet the line no longer says "full": for a scroll
  // the start point is told instead.
  ui.sheet->fields.scroll = true;
  ui.sheet->fields.from_heading = true;
  ui.sheet->busy = true;
  ui.last = "captured m1 clip c1";
  EXPECT_EQ(describe(ui, true),
            "page allowed true sheet open broll https://example.com/a_b scroll-from-heading "
            "capturing error Width:_300_px_is_outside last captured:m1:clip:c1");
}

TEST(PageCaptureView, AFinishedCaptureIsToldInOneLineEach) {
  PageCaptureResult still;
  still.mediaID = "media-1";
  // The line break in the id must come out as a space, or the report would spread over two lines.
  still.clipID = "clip\n2";
  still.track = "Visual Track";
  still.highlightClipID = "hl-3";
  still.page.boxes.resize(2);
  still.page.width = 2880;
  still.page.height = 1800;
  EXPECT_EQ(captured_line(still),
            "corvelin-app: page captured media-1 as clip 2 on Visual_Track highlight hl-3 boxes 2 (2880x1800)\n");
  EXPECT_EQ(captured_summary(still), "captured media-1 clip clip 2 highlight hl-3 track Visual_Track still");
  EXPECT_EQ(captured_message(still), "Added the page with its quote highlighted.");
  still.highlightClipID.reset();
  // The timeline's message takes up the first note only; "Second." must not show.
  still.notes = {"The quote wasn't found.", "Second."};
  EXPECT_EQ(captured_message(still), "Added the page. The quote wasn't found.");
  EXPECT_NE(captured_line(still).find(" highlight - boxes"), std::string::npos);

  PageCaptureResult scroll = still;
  scroll.notes.clear();
  scroll.page.scroll = page_capture::ScrollFacts{};
  scroll.page.scroll->frames = 180;
  EXPECT_EQ(captured_summary(scroll), "captured media-1 clip clip 2 highlight - track Visual_Track scroll 180 frames");
  EXPECT_EQ(captured_message(scroll), "Added the page's scroll to the quote, marked.");
  // The inner line break becomes a space, and the one at the end is the line's own.
  EXPECT_EQ(refused_line("Nothing\nloaded."), "corvelin-app: page capture refused: Nothing loaded.\n");
}

}  // namespace
}  // namespace corvelin::app::create
