/*
 * Checks how stream pointer reports become lane items, without a real stream: reports are built by
 * hand and time comes from a manual clock. The first two tests call `cursor_items` directly, for
 * positions and for pictures. The last sends reports through a relay and a source, before, during
 * and after a take, and reads the closed queue.
 */
#include "record/pointer/stream_cursor.h"

#include <gtest/gtest.h>

#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::pointer {
namespace {

// A visible report without a picture; the default stream of 200 × 100 keeps the fractions easy to
// check.
screen::StreamCursor at(std::int32_t x, std::int32_t y, std::uint32_t width = 200, std::uint32_t height = 100) {
  screen::StreamCursor cursor;
  cursor.visible = true;
  cursor.x = x;
  cursor.y = y;
  cursor.stream_width = width;
  cursor.stream_height = height;
  return cursor;
}

// Sixteen equal pixels in BGRA order, so red is the third byte of each.
screen::StreamCursorBitmap square(std::uint8_t red, std::uint8_t alpha) {
  screen::StreamCursorBitmap bitmap{4, 4, {}};
  for (int i = 0; i < 16; ++i) bitmap.pixels.insert(bitmap.pixels.end(), {0, 0, red, alpha});
  return bitmap;
}

TEST(StreamCursor, PositionsAreFractionsOfTheStreamFromItsTopLeft) {
  struct Case {
    screen::StreamCursor cursor;
    std::optional<std::array<double, 2>> place;
    bool outside;
  };
  screen::StreamCursor hidden = at(10, 10);
  hidden.visible = false;
  // In the first case 50 / 200 and 25 / 100 both give 0.25. The far corner (200, 100) still counts
  // as inside; (250, -10) does not.
  const Case cases[] = {
      {at(50, 25), {{0.25, 0.25}}, false}, {at(0, 0), {{0, 0}}, false},
      {at(200, 100), {{1, 1}}, false},     {at(250, -10), {{1, 0}}, true},  // beyond the stream: clamped and marked
      {hidden, std::nullopt, false},       {at(5, 5, 0, 0), std::nullopt, false},  // no picture size known yet
  };
  for (const Case& c : cases) {
    // Each case starts with no earlier picture.
    std::vector<std::uint8_t> last;
    const auto items = cursor_items(c.cursor, Time{7}, last);
    if (!c.place) {
      EXPECT_TRUE(items.empty()) << c.cursor.x << "," << c.cursor.y;
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    const auto& position = std::get<cursor_item::Position>(items[0]);
    EXPECT_EQ(position.time, Time{7});
    EXPECT_DOUBLE_EQ(position.x, (*c.place)[0]) << c.cursor.x << "," << c.cursor.y;
    EXPECT_DOUBLE_EQ(position.y, (*c.place)[1]) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(position.off_display, c.outside);
    EXPECT_EQ(position.kind, format::RecordingCursorEventKind::move);
  }
}

TEST(StreamCursor, APictureGoesInOnlyWhenItLooksNew) {
  std::vector<std::uint8_t> last;
  screen::StreamCursor first = at(10, 10);
  first.bitmap = square(255, 255);
  first.hot_x = 1;
  first.hot_y = 2;
  auto items = cursor_items(first, Time{1}, last);
  // The position comes first, then the picture.
  ASSERT_EQ(items.size(), 2u);
  const auto& picture = std::get<cursor_item::Picture>(items[1]);
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.height, 4);
  EXPECT_EQ(picture.hot_x, 1);
  EXPECT_EQ(picture.hot_y, 2);
  ASSERT_TRUE(picture.bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(picture.bytes->begin(), picture.bytes->begin() + 4),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
  // `last` now holds the first PNG, so the position alone is left.
  EXPECT_EQ(cursor_items(first, Time{2}, last).size(), 1u) << "the same picture again";
  screen::StreamCursor other = first;
  // The same colour at half opacity encodes to different bytes.
  other.bitmap = square(255, 128);
  EXPECT_EQ(cursor_items(other, Time{3}, last).size(), 2u);
}

TEST(StreamCursor, ATakeThatListensLaterGetsThePictureSentBefore) {
  auto relay = std::make_shared<CursorRelay>();
  auto clock = std::make_shared<ManualTakeClock>(Time{100});
  screen::StreamCursor with_picture = at(20, 10);
  with_picture.bitmap = square(200, 255);
  relay->tell(with_picture);  // nobody listens yet

  auto queue = std::make_shared<CursorQueue>();
  StreamCursorSource source(relay, clock);
  ASSERT_TRUE(source.start(queue));
  // The refused start leaves the first listener in place.
  EXPECT_FALSE(source.start(queue));
  // Brings no picture itself; the relay adds the one sent before the take.
  relay->tell(at(100, 50));
  relay->tell(at(110, 50));
  source.stop();
  relay->tell(at(120, 50));  // after the take: not in its lane
  const auto items = queue->close_and_take_all();
  // Two positions and one picture: the second report finds the picture already given. Its x is 110
  // / 200 = 0.55.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_DOUBLE_EQ(std::get<cursor_item::Position>(items[0]).x, 0.5);
  EXPECT_TRUE(std::holds_alternative<cursor_item::Picture>(items[1]));
  EXPECT_DOUBLE_EQ(std::get<cursor_item::Position>(items[2]).x, 0.55);
}

}  // namespace
}  // namespace corvelin::record::pointer
