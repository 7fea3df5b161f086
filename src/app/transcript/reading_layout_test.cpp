#include "app/transcript/reading_layout.h"

#include <gtest/gtest.h>

namespace corvelin::app::transcript {
namespace {

// Words at one second each, split into takes of the given sizes.
Words takes_of(std::initializer_list<std::size_t> sizes) {
  Words w;
  for (const std::size_t size : sizes) {
    Take take;
    take.first = w.words.size();
    for (std::size_t i = 0; i < size; ++i) {
      Word word;
      word.start = Time{static_cast<std::int64_t>(w.words.size()) * Time::per_second};
      word.end = word.start + Time{Time::per_second / 2};
      word.take = static_cast<std::uint32_t>(w.takes.size());
      w.starts.push_back(word.start.seconds());
      w.words.push_back(word);
    }
    take.last = w.words.size() - 1;
    w.takes.push_back(take);
  }
  return w;
}

TEST(ReadingLayout, WrapsTakesIntoLines) {
  const Words w = takes_of({4, 2});
  // The second heading sits 30 below the first take's last line. Width 100 wraps at 88: 12 + 30 + 3.6 + 30 = 75.6, and
  // a third 30 would end at 105.6.
  ReadingLayout layout;
  layout.update(w, {30, 30, 30, 30, 20, 20}, 1, 100);
  EXPECT_EQ(layout.headings, (std::vector<ReadingHeading>{{4, 0}, {84, 1}}));
  EXPECT_EQ(layout.lines, (std::vector<ReadingLine>{{34, 0, 1}, {54, 2, 3}, {114, 4, 5}}));
  EXPECT_FLOAT_EQ(layout.xs[1], 45.6f);
  EXPECT_FLOAT_EQ(layout.xs[2], 12);
  EXPECT_DOUBLE_EQ(layout.height, 144);

  // A width below 64 still wraps at 52; a word wider than the limit sits alone on its line.
  layout.update(w, {100, 10, 10, 10, 10, 10}, 2, 20);
  EXPECT_EQ(layout.lines[0], (ReadingLine{34, 0, 0}));
  EXPECT_EQ(layout.lines[1], (ReadingLine{54, 1, 3}));

  // Nothing changes for the same generation and width.
  layout.update(w, {}, 2, 20);
  EXPECT_EQ(layout.lines[1], (ReadingLine{54, 1, 3}));

  ReadingLayout empty;
  empty.update(Words{}, {}, 1, 300);
  EXPECT_TRUE(empty.valid && empty.lines.empty());
  EXPECT_DOUBLE_EQ(empty.height, 4);
  EXPECT_EQ(empty.word_at(20, 10), std::nullopt);
}

TEST(ReadingLayout, WordAtAPoint) {
  ReadingLayout layout;
  layout.update(takes_of({4, 2}), {30, 30, 30, 30, 20, 20}, 1, 100);
  const struct {
    double x, y;
    std::optional<std::size_t> word;
  } cases[] = {
      {0, 40, 0},               // left of the first word
      {50, 40, 1},              // on the second word
      {99, 40, 1},              // right of the line's last word
      {20, 2, std::nullopt},    // above the first line
      {20, 10, std::nullopt},   // on the first heading
      {20, 100, std::nullopt},  // the second take's heading
      {40, 500, 5},             // below the last line
  };
  for (const auto& c : cases) EXPECT_EQ(layout.word_at(c.x, c.y), c.word) << c.x << "," << c.y;
}

TEST(ReadingScroll, FollowsUnlessHeldAfterAManualScroll) {
  using namespace std::chrono_literals;
  const ReadingScroll::Clock::time_point t0{};
  ReadingScroll scroll;
  scroll.follow(t0, 150, 2000, 400);  // inside the middle of the view
  EXPECT_EQ(scroll.target, std::nullopt);
  scroll.follow(t0, 300, 2000, 400);  // its bottom passes 0.7 of the view
  EXPECT_DOUBLE_EQ(scroll.target.value(), 300 - 0.33 * 400);
  scroll.follow(t0, 1950, 2000, 400);  // never past the end
  EXPECT_DOUBLE_EQ(scroll.target.value(), 1600);
  scroll.follow(t0, 10, 2000, 400);  // in the top fifth, and never above 0
  EXPECT_DOUBLE_EQ(scroll.target.value(), 0);

  scroll.scroll_by(t0, 5000, 2000, 400);
  EXPECT_DOUBLE_EQ(scroll.offset, 1600);
  EXPECT_EQ(scroll.target, std::nullopt);
  scroll.follow(t0 + 3s, 10, 2000, 400);
  EXPECT_EQ(scroll.target, std::nullopt);
  scroll.follow(t0 + 4s, 10, 2000, 400);
  EXPECT_DOUBLE_EQ(scroll.target.value(), 0);
  EXPECT_EQ(scroll.hold, std::nullopt);
}

TEST(LaneWords, VisibleWordsOfAWindow) {
  const Words w = takes_of({6});  // words start at 0, 1, ... 5 s
  LaneWords lane;
  EXPECT_TRUE(lane.visible(w, 0, 10).empty());
  lane.words = {1, 3, 5};
  const struct {
    double from, to;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {-5, -1, {}},         // before every word
      {3.5, 4.5, {3}},      // inside a long word: the word before the window
      {2, 5.5, {1, 3, 5}},  // the word before, then those starting inside
      {0, 1, {}},           // ends where the first listed word starts
      {9, 12, {5}},
  };
  for (const auto& c : cases) EXPECT_EQ(lane.visible(w, c.from, c.to), c.expected) << c.from << "-" << c.to;
}

}  // namespace
}  // namespace corvelin::app::transcript
