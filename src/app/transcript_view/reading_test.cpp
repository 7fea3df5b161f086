/*
 * Checks the reading view against a layout written by hand, so the expected numbers do not depend
 * on the real line breaking. reading gives the shared state, a test changes the fields it is
 * about, and paint records the result at origin 0, 0 and 300 px wide. Quads are then found by
 * their colours and texts by their order, headings before words.
 */
#include "app/transcript_view/reading.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/drawing/recorder.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/words.h"

namespace corvelin::app::transcript_view {
namespace {

using drawing::hex;
using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;
using drawing::TextCall;

std::shared_ptr<const std::string> said(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// Two takes: "Intro" at 65.4 s with words 0-2 on one line, "Late" at 3599.6 s with words 3-5 on two lines.
ReadingState reading() {
  auto words = std::make_shared<transcript::Words>();
  const char* texts[] = {"so", "here", "we", "go", "agian", "now"};
  for (std::uint32_t i = 0; i < 6; ++i) {
    transcript::Word w;
    w.text = said(texts[i]);
    w.take = i < 3 ? 0 : 1;
    w.index = i;
    // Word 4 is the only corrected one, so dots and the heard label can come from no other.
    if (i == 4) w.heard = said("again");
    words->words.push_back(w);
  }
  words->takes.push_back({said("Intro"), nullptr, 0, 2, Time::from_seconds(65.4)});
  words->takes.push_back({said("Late"), nullptr, 3, 5, Time::from_seconds(3599.6)});
  auto layout = std::make_shared<transcript::ReadingLayout>();
  layout->valid = true;
  // A heading is its y and its take; a line is its y and its first and last word.
  layout->headings = {{4, 0}, {58, 1}};
  layout->lines = {{34, 0, 2}, {88, 3, 4}, {108, 5, 5}};
  layout->xs = {12, 40, 80, 12, 40, 12};
  layout->height = 132;
  ReadingState s;
  s.words = words;
  s.layout = layout;
  // Word 2 has width 0 on purpose, to stand for a word without a measure.
  s.widths = std::make_shared<const std::vector<float>>(std::vector<float>{20, 30, 0, 20, 36, 24});
  return s;
}

// The default height is more than the layout's 132 px, so no scroll bar appears unless a test asks
// for a shorter view.
Recorder paint(const ReadingState& s, double height = 400) {
  Recorder r;
  paint_reading(r, {0, 0, 300, height}, s);
  EXPECT_EQ(r.clip_depth(), 0);
  return r;
}

TEST(Reading, HeadingsCarryTheTakesNameAndRoundedStartTime) {
  const Recorder r = paint(reading());
  const auto texts = r.all<TextCall>();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(*texts[0].label.text, "Intro");
  EXPECT_EQ(texts[0].at, (drawing::Pt{12, 11}));
  EXPECT_EQ(texts[0].label.size, 11.5f);
  EXPECT_EQ(*texts[1].label.text, "1:05");
  EXPECT_TRUE(texts[1].label.mono);
  EXPECT_EQ(texts[1].at, (drawing::Pt{300 - drawing::recorded_width("1:05", 10) - 14, 12}));
  // A heading draws its name and then its time, so index 3 is the second take's time; 3599.6 s
  // rounds up to a full hour.
  EXPECT_EQ(*texts[3].label.text, "1:00:00");
}

TEST(Reading, SelectionHighlightAndUnderlines) {
  ReadingState s = reading();
  s.selection = std::pair<std::size_t, std::size_t>{1, 4};
  s.current = 2;  // no measured width
  const Recorder r = paint(s);
  std::vector<Rect> shades;
  std::vector<Rect> highlight;
  std::vector<double> dots;
  for (const Quad& q : r.all<Quad>()) {
    if (q.fill.colour == hex(0xE34611, 0.34f)) shades.push_back(q.rect);
    if (q.fill.colour == hex(0xF0562A, 0.22f)) highlight.push_back(q.rect);
    if (q.fill.colour == hex(0xFFFFFF, 0.45f)) dots.push_back(q.rect.x);
  }
  // Words 1-2 on the first line, 3-4 on the second; nothing on the third.
  ASSERT_EQ(shades.size(), 2u);
  EXPECT_NEAR(shades[0].x, 40 - 1.8, 1e-6);
  // From word 1 at 40 to the end of word 2 at 80, whose width is 0, plus 1.8 px on both sides.
  EXPECT_NEAR(shades[0].w, 80 + 0 - 40 + 3.6, 1e-6);
  EXPECT_EQ(shades[0].y, 35);
  EXPECT_NEAR(shades[1].w, 40 + 36 - 12 + 3.6, 1e-6);
  // With no width only the 2 px margins are left, so the playing word still shows as a 4 px box.
  EXPECT_EQ(highlight, (std::vector<Rect>{{78, 35, 4, 18}}));
  // Word 4 is 36 px wide from x 40, so the dots stop before 76.
  EXPECT_EQ(dots, (std::vector<double>{40, 43, 46, 49, 52, 55, 58, 61, 64, 67, 70, 73}));
  for (const TextCall& t : r.all<TextCall>()) {
    if (*t.label.text == "we") {
      EXPECT_EQ(t.label.colour, hex(0xFFFFFF));
    }
    if (*t.label.text == "go") {
      EXPECT_EQ(t.label.colour, hex(0xD4D4D4));
    }
  }
}

TEST(Reading, OnlyWhatIsInViewIsDrawnShiftedByTheOffset) {
  ReadingState s = reading();
  s.offset = 60;  // the first heading and the first line are above the view
  // The view covers y 60 to 100: the second heading at 58 reaches into it, the line at 88 shows,
  // and the one at 108 is below.
  const auto texts = paint(s, 40).texts();
  EXPECT_EQ(texts, (std::vector<std::string>{"Late", "1:00:00", "go", "agian"}));
}

TEST(Reading, TheHeardLabelSitsAboveItsLineButNeverAboveTheView) {
  ReadingState s = reading();
  s.hover = 4;
  const auto box = [](const Recorder& r) {
    for (const Quad& q : r.all<Quad>()) {
      if (q.fill.colour == hex(0x262626)) return q.rect;
    }
    // An empty rectangle stands for no label drawn.
    return Rect{};
  };
  const double lw = drawing::recorded_width("Heard \u201cagain\u201d", 11);
  EXPECT_EQ(box(paint(s)), (Rect{40 - 6, 88 - 22, lw + 12, 20}));
  s.offset = 80;
  // 22 px above the line would be y 66, which is over the view's top at 80, so the label is held
  // at 0 in the view.
  EXPECT_EQ(box(paint(s, 100)), (Rect{40 - 6, 0, lw + 12, 20}));
  s.hover = 3;  // no heard text
  EXPECT_EQ(box(paint(s)), Rect{});
}

TEST(Reading, TheScrollBarShowsOnlyForTallerLayoutsAndIsNeverShort) {
  const auto bar = [](double height, double offset, double layout_height) {
    ReadingState s = reading();
    // The shared layout is const, so the new height goes into a copy.
    auto layout = std::make_shared<transcript::ReadingLayout>(*s.layout);
    layout->height = layout_height;
    s.layout = layout;
    s.offset = offset;
    std::vector<Rect> bars;
    for (const Quad& q : paint(s, height).all<Quad>()) {
      if (q.fill.colour == hex(0xFFFFFF, 0.16f)) bars.push_back(q.rect);
    }
    return bars;
  };
  // Equal heights leave nothing to scroll.
  EXPECT_TRUE(bar(200, 0, 200).empty());
  EXPECT_EQ(bar(100, 0, 200), (std::vector<Rect>{{295, 0, 3, 50}}));
  // Scrolled to the end, the 50 px thumb finishes at the bottom edge, 100.
  EXPECT_EQ(bar(100, 100, 200), (std::vector<Rect>{{295, 50, 3, 50}}));
  // The true share would be 1 px; the 24 px minimum also shortens the travel, so the thumb starts
  // at 76.
  EXPECT_EQ(bar(100, 9900, 10000), (std::vector<Rect>{{295, 76, 3, 24}}));
  // A view of no height draws no bar, though the layout is taller.
  EXPECT_TRUE(bar(0, 0, 200).empty());
}

}  // namespace
}  // namespace corvelin::app::transcript_view
