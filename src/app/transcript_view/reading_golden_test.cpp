// The reading view through the real painter: two takes with their headings, the selection, the playing
// word, a corrected word with what was heard over it, and the scroll bar.

#include <gtest/gtest.h>

#include <memory>

#include "app/drawing/testing/golden_canvas.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/words.h"
#include "app/transcript_view/advance_table.h"
#include "app/transcript_view/reading.h"

namespace corvelin::app::transcript_view {
namespace {

class ReadingGolden : public drawing::testing::GoldenCanvas {};

// Each painted feature sits on a different word, so that one picture shows them all.
TEST_F(ReadingGolden, TwoTakesWithSelectionHighlightAndHeardLabel) {
  const char* said[] = {"Welcome", "back", "to",  "the", "studio.",  "Today", "we",    "look", "at",  "colour",
                        "grading", "and",  "why", "it",  "matters.", "Let's", "start", "with", "the", "basics."};
  auto words = std::make_shared<transcript::Words>();
  for (std::uint32_t i = 0; i < 20; ++i) {
    transcript::Word w;
    w.text = std::make_shared<const std::string>(said[i]);
    // Words 0 to 14 belong to the first take and 15 to 19 to the second, matching the ranges given
    // to the takes below.
    w.take = i < 15 ? 0 : 1;
    w.index = i;
    w.start = Time::from_seconds(i * 0.5 + (i < 15 ? 0 : 3700));
    w.end = Time::from_seconds(i * 0.5 + 0.4 + (i < 15 ? 0 : 3700));
    words->starts.push_back(w.start.seconds());
    words->words.push_back(w);
  }
  words->words[10].heard = std::make_shared<const std::string>("grating");
  // The heading's time comes from the take, not from its first word, so 65.4 s shows although word
  // 0 starts at 0.
  words->takes.push_back({std::make_shared<const std::string>("Intro take"), nullptr, 0, 14, Time::from_seconds(65.4)});
  words->takes.push_back(
      {std::make_shared<const std::string>("Second take"), nullptr, 15, 19, Time::from_seconds(3700)});
  const Advance advance = advance_table(std::string(fonts::kInterfaceFamily));
  auto widths = std::make_shared<std::vector<float>>();
  for (const transcript::Word& w : words->words) {
    float sum = 0;
    // The words are plain ASCII, so a byte is a character. The cast keeps a char from going
    // negative before it widens to char32_t.
    for (const char c : *w.text) sum += advance(static_cast<unsigned char>(c));
    widths->push_back(sum);
  }
  auto layout = std::make_shared<transcript::ReadingLayout>();
  // Needs the finished widths; 300 is also the width of the picture below.
  layout->update(*words, *widths, 1, 300);
  ReadingState state;
  state.words = words;
  state.widths = widths;
  state.layout = layout;
  state.selection = std::pair<std::size_t, std::size_t>{5, 8};
  state.current = 12;
  // Word 10 is the one given a heard text above; on another word no label would be drawn.
  state.hover = 10;
  const ui::Bitmap bitmap = picture(300, 150, [&](drawing::Drawing& d, drawing::Rect bounds) {
    // paint_reading fills no background, so the test lays one down first.
    d.quad(drawing::box(bounds, drawing::hex(0x0A0A0A)));
    paint_reading(d, bounds, state);
  });
  expect_golden(bitmap, "transcript_view", "reading");
}

TEST_F(ReadingGolden, TheMeasureIsTheFontsAdvanceAndIsRemembered) {
  const Advance advance = advance_table(std::string(fonts::kInterfaceFamily));
  const float m = advance(U'm');
  // A wide letter against a narrow one shows that real advances are measured and not one fixed
  // size.
  EXPECT_GT(m, advance(U'i'));
  EXPECT_GT(m, 4);
  EXPECT_LT(m, 16);
  // Exact equality holds because the second call returns the stored value.
  EXPECT_EQ(advance(U'm'), m);
  // Goes through the two-byte UTF-8 branch, as C3 A9.
  EXPECT_GE(advance(U'\u00e9'), 0);
}

}  // namespace
}  // namespace corvelin::app::transcript_view
