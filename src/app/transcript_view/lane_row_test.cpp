/*
 * Checks the band in two halves. The LaneRow tests build a pane with pane_of and a viewport with
 * view, call make and read the positions and the cache it left in the pane. The LaneRowPaint tests
 * write a row by hand, paint it at origin 0, 0 and 1000 px wide into a Recorder, and find the
 * recorded quads by their colours, so a colour changed in the painter must be changed here too.
 */
#include "app/transcript_view/lane_row.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/drawing/recorder.h"
#include "app/timeline/geometry.h"
#include "app/transcript/pane.h"
#include "app/transcript/status.h"

namespace corvelin::app::transcript_view {
namespace {

using drawing::hex;
using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;

std::shared_ptr<const std::string> text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// A word as a test writes it, times in seconds; a non-null heard makes it a corrected word.
struct Spoken {
  const char* text;
  double start;
  double end;
  const char* heard = nullptr;
};

// A pane over the words, each `width` px wide at 12 px.
transcript::TranscriptPane pane_of(const std::vector<Spoken>& spoken, float width = 24) {
  auto words = std::make_shared<transcript::Words>();
  for (std::size_t i = 0; i < spoken.size(); ++i) {
    transcript::Word w;
    w.text = text(spoken[i].text);
    w.start = Time::from_seconds(spoken[i].start);
    w.end = Time::from_seconds(spoken[i].end);
    if (spoken[i].heard) w.heard = text(spoken[i].heard);
    w.index = static_cast<std::uint32_t>(i);
    words->words.push_back(w);
    // make takes start times from this list and not from the words, so the two must stay in step.
    words->starts.push_back(w.start.seconds());
  }
  transcript::TranscriptPane pane;
  pane.words = words;
  pane.widths = std::make_shared<const std::vector<float>>(spoken.size(), width);
  pane.generation = 1;
  return pane;
}

// The zoom is in pixels a second: 1000 px at zoom 100 show 10 s.
timeline::Viewport view(double zoom, double from = 0) {
  timeline::Viewport v;
  v.width = 1000;
  v.height = 300;
  v.duration = 100;
  v.zoom = zoom;
  v.from = from;
  return v;
}

std::vector<std::string> texts_of(const LaneRow& row) {
  std::vector<std::string> out;
  for (const LaneWord& w : row.words) out.push_back(*w.text);
  return out;
}

// Covers the placing rule and when its cache is kept or rebuilt: by scroll, by zoom and by
// generation.
TEST(LaneRow, WordsThatWouldOverlapTheLastPlacedOneAreLeftOutByZoomAlone) {
  transcript::TranscriptPane pane = pane_of({{"first", 1.0, 1.1}, {"second", 1.2, 1.3}, {"third", 3.0, 3.1}});
  // At 100 px a second the second word starts 20 px after the first, which is 20 px wide at band size.
  EXPECT_EQ(texts_of(LaneRow::make(pane, view(100), std::nullopt, nullptr)),
            (std::vector<std::string>{"first", "third"}));
  // A copy, since the next make works on the same list.
  const std::vector<std::uint32_t> placed = pane.lane.words;
  // Scrolling keeps the choice and the cache.
  (void)LaneRow::make(pane, view(100, 1.15), std::nullopt, nullptr);
  EXPECT_EQ(pane.lane.words, placed);
  // 28 px apart: both show.
  EXPECT_EQ(texts_of(LaneRow::make(pane, view(140), std::nullopt, nullptr)),
            (std::vector<std::string>{"first", "second", "third"}));
  // A new transcript generation places them again.
  pane.widths = std::make_shared<const std::vector<float>>(3, 48.0f);
  // Zoom stays at 140, so only the new generation makes the cache read the wider widths. At 48 px
  // the first word takes 40, and the second, 28 px on, falls inside it.
  ++pane.generation;
  EXPECT_EQ(texts_of(LaneRow::make(pane, view(140), std::nullopt, nullptr)),
            (std::vector<std::string>{"first", "third"}));
}

// The view starts at 1 s with 100 px a second, so a time t lands at (t - 1) * 100.
TEST(LaneRow, MakesPositionsFromTheViewAndMarksTheCurrentAndCorrectedWords) {
  transcript::TranscriptPane pane = pane_of({{"one", 2, 2.5}, {"two", 3, 3.5, "too"}, {"three", 4, 4.5}});
  pane.current = 2;
  pane.selection = std::pair<std::size_t, std::size_t>{0, 1};
  pane.hover = transcript::Hover{1, transcript::HoverState::band};
  // Works on a copy of the pane's words so that spans can be added, then hands the copy to the
  // pane.
  auto words = std::make_shared<transcript::Words>(*pane.words);
  words->untranscribed.push_back(TimeRange{Time::from_seconds(0), Time::from_seconds(1.5)});
  words->untranscribed.push_back(TimeRange{Time::from_seconds(50), Time::from_seconds(1)});  // out of view
  pane.words = words;
  transcript::Note note;
  note.value = transcript::Note::NoModel{};
  const LaneRow row = LaneRow::make(pane, view(100, 1), note, nullptr);
  ASSERT_EQ(row.words.size(), 3u);
  EXPECT_EQ(row.words[0].x, 100);
  EXPECT_FALSE(row.words[0].fixed);
  ASSERT_TRUE(row.words[1].fixed);
  // 24 px at 12 px type is 20 px at the band's 10.
  EXPECT_EQ(*row.words[1].fixed, 20);
  EXPECT_TRUE(row.words[2].current);
  // Runs from the start of word 0 at 2 s to the end, not the start, of word 1 at 3.5 s.
  EXPECT_EQ(row.selection, (std::pair{100.0, 250.0}));
  ASSERT_EQ(row.untranscribed.size(), 1u);
  // The span begins a second before the view, and make leaves the negative x for the painter to
  // cut.
  EXPECT_EQ(row.untranscribed[0], (std::pair{-100.0, 50.0}));
  ASSERT_TRUE(row.heard);
  EXPECT_EQ(row.heard->first, 200);
  EXPECT_EQ(row.heard->second, "Heard \u201ctoo\u201d");
  EXPECT_EQ(row.note, note.text());
  // A hover of the reading view, or of a word without a heard text, gives no label.
  pane.hover = transcript::Hover{1, transcript::HoverState::reading};
  EXPECT_FALSE(LaneRow::make(pane, view(100, 1), std::nullopt, nullptr).heard);
  pane.hover = transcript::Hover{0, transcript::HoverState::band};
  EXPECT_FALSE(LaneRow::make(pane, view(100, 1), std::nullopt, nullptr).heard);
}

// The depth check catches a clip pushed without its pop, in each test that paints through here.
Recorder paint(const LaneRow& row) {
  Recorder r;
  paint_lane_row(r, row, 0, 0, 1000);
  EXPECT_EQ(r.clip_depth(), 0);
  return r;
}

// A given fixed length marks the word as corrected; the word is never the current one unless the
// test sets it.
LaneWord word(std::string s, double x, std::optional<double> fixed = std::nullopt) {
  return LaneWord{fixed, text(std::move(s)), x, false};
}

// The spans cover the three cases: cut at the left edge, cut at the right edge, and wholly
// outside.
TEST(LaneRowPaint, ShadesSelectionsAtLeastTwoPixelsWideAndClipsUntranscribedSpans) {
  LaneRow row;
  row.selection = std::pair{300.0, 301.0};
  row.untranscribed = {{-50, 30}, {990, 1200}, {-20, -5}};
  const Recorder r = paint(row);
  const auto shade = r.all<Quad>();
  std::vector<Rect> spans;
  for (const Quad& q : shade) {
    if (q.fill.colour == hex(0xFFFFFF, 0.035f)) spans.push_back(q.rect);
    if (q.fill.colour == hex(0xE34611, 0.34f)) {
      EXPECT_EQ(q.rect, (Rect{300, 56, 2, 25}));
    }
  }
  // -50 to 30 becomes 0 to 30, 990 to 1200 becomes 990 to 1000, and -20 to -5 leaves nothing to
  // draw.
  EXPECT_EQ(spans, (std::vector<Rect>{{0, 62, 30, 6}, {990, 62, 10, 6}}));
}

TEST(LaneRowPaint, WordsWithDottedUnderlinesAndTheNoteOnItsBacking) {
  LaneRow row;
  row.words = {word("plain", 10), word("fixed", 100, 20.0), word("tiny", 400, 0.0)};
  row.words[0].current = true;
  row.note = "Transcribing";
  const Recorder r = paint(row);
  const auto texts = r.all<drawing::TextCall>();
  // Three words and then the note, which is drawn last.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].label.colour, hex(0xF0562A));
  EXPECT_EQ(texts[1].label.colour, hex(0xA1A1A1));
  EXPECT_EQ(texts[1].at, (drawing::Pt{100, 59}));
  EXPECT_EQ(texts[1].label.size, 10);
  std::vector<double> dots;
  for (const Quad& q : r.all<Quad>()) {
    if (q.fill.colour == hex(0xFFFFFF, 0.5f)) dots.push_back(q.rect.x);
  }
  // Dots step by 3 from 100 and stop before 120, giving seven. The word of length 0 is raised to 2
  // px and so gets one dot at 400.
  EXPECT_EQ(dots, (std::vector<double>{100, 103, 106, 109, 112, 115, 118, 400}));
  const double lw = drawing::recorded_width("Transcribing", 10);
  EXPECT_EQ(texts[3].at, (drawing::Pt{1000 - lw - 10, 59}));
  bool backed = false;
  // The backing starts 8 px left of the note and its right edge meets the band's at 1000.
  for (const Quad& q : r.all<Quad>()) backed |= q.rect == Rect{1000 - lw - 18, 55, lw + 18, 27};
  EXPECT_TRUE(backed);

  // Without words there is nothing to cover, so the note sits at the left.
  LaneRow bare;
  bare.note = "No speech found";
  EXPECT_EQ(paint(bare).all<drawing::TextCall>()[0].at, (drawing::Pt{10, 59}));
}

TEST(LaneRowPaint, TheHeardLabelStaysInsideTheBand) {
  const std::string heard = "Heard \u201cthere\u201d";
  const double lw = drawing::recorded_width(heard, 10);
  // A label too far right, one left of the band, and one that fits and stays at its word.
  for (const auto& [x, expected] : {std::pair{990.0, 1000 - lw - 16}, std::pair{-30.0, 0.0}, std::pair{200.0, 200.0}}) {
    LaneRow row;
    row.heard = std::pair{x, heard};
    const Recorder r = paint(row);
    Rect box;
    for (const Quad& q : r.all<Quad>()) {
      if (q.fill.colour == hex(0x262626)) box = q.rect;
    }
    EXPECT_NEAR(box.x, expected, 1e-9) << x;
    EXPECT_EQ(box.y, 86);
    EXPECT_NEAR(box.w, lw + 12, 1e-9);
    // The box must leave 4 px free at the right, with a little room for rounding.
    EXPECT_LE(box.right(), 1000 - 4 + 1e-9);
  }
}

TEST(LaneRowPaint, RecordsPaintTimesUpToTheCap) {
  LaneRow row;
  row.timings = std::make_shared<std::vector<float>>();
  (void)paint(row);
  EXPECT_EQ(row.timings->size(), 1u);
  // Fills the list straight to the cap, so the next paint must leave it as it is.
  row.timings->resize(kMostTimings);
  (void)paint(row);
  EXPECT_EQ(row.timings->size(), kMostTimings);
}

}  // namespace
}  // namespace corvelin::app::transcript_view
