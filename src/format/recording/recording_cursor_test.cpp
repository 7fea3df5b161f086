/*
 * Pins down the exact bytes of the pointer lines, the names of the picture files and the mapping
 * of points to display fractions. Events are built through create, not by hand, so its handling of
 * bad times and of the off-display flag is tested along with the encoding. The mapping is checked
 * on one display described in several ways, including sizes that are negative, zero or NaN.
 */
#include "format/recording/recording_cursor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

constexpr double kCursorNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Kind = RecordingCursorEventKind;
using Button = RecordingCursorButton;

TEST(RecordingCursorEvent, LinesAreCompactSortedAndEndInALineFeed) {
  struct Case {
    RecordingCursorEvent event;
    const char* line;
  };
  // Together the cases cover a line with both optional keys, one with neither, and the two kinds
  // of time that become 0, negative and NaN.
  const Case cases[] = {
      {RecordingCursorEvent::create(2, Kind::down, Button::left, true, 1.25, 0.5, 0.75),
       "{\"button\":\"left\",\"kind\":\"down\",\"offDisplay\":true,\"seg\":2,\"t\":1.25,\"x\":0.5,\"y\":0.75}\n"},
      {RecordingCursorEvent::create(0, Kind::move, std::nullopt, false, 3, 0, 1),
       "{\"kind\":\"move\",\"seg\":0,\"t\":3,\"x\":0,\"y\":1}\n"},
      {RecordingCursorEvent::create(1, Kind::up, Button::other, false, -0.5, 1, 0),
       "{\"button\":\"other\",\"kind\":\"up\",\"seg\":1,\"t\":0,\"x\":1,\"y\":0}\n"},
      {RecordingCursorEvent::create(1, Kind::up, Button::right, false, kCursorNaN, 1, 0),
       "{\"button\":\"right\",\"kind\":\"up\",\"seg\":1,\"t\":0,\"x\":1,\"y\":0}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.event.encode_line(), c.line);

  const RecordingCursorEvent off = RecordingCursorEvent::create(0, Kind::move, std::nullopt, false, -1, 0, 0);
  EXPECT_EQ(off.t, 0.0);
  // Asks for no value at all, not for a stored false, because a stored false would put the key
  // into the line.
  EXPECT_FALSE(off.off_display.has_value());
}

TEST(RecordingCursorArtwork, PathsAndLines) {
  EXPECT_EQ(RecordingCursorArtworkLayout::relative_path(1), "cursor-artwork/0001.png");
  EXPECT_EQ(RecordingCursorArtworkLayout::relative_path(7), "cursor-artwork/0007.png");
  EXPECT_EQ(RecordingCursorArtworkLayout::relative_path(12345), "cursor-artwork/12345.png");

  const RecordingCursorArtworkEntry entry{.segment_index = 3,
                                          .t = 0.5,
                                          .file = RecordingCursorArtworkLayout::relative_path(7),
                                          .hot_x = 4,
                                          .hot_y = 5.5,
                                          .width = 32,
                                          .height = 32,
                                          .scale = 2};
  // The "\\/" in the literal is the written form of "/", a backslash followed by the slash.
  EXPECT_EQ(entry.encode_line(),
            "{\"file\":\"cursor-artwork\\/0007.png\",\"h\":32,\"hx\":4,\"hy\":5.5,\"scale\":2,\"seg\":3,\"t\":0.5,"
            "\"w\":32}\n");
}

TEST(RecordingCursorMath, Normalize) {
  using R = RecordingCursorMath::DisplayRect;
  using N = RecordingCursorMath::Normalized;
  struct Case {
    R display;
    double x, y;
    N expected;
  };
  // Spans x from 100 to 300 and y from 50 to 150. The point (150, 75) lies 50 of 200 from the left
  // and 75 of 100 below the top, hence 0.25 and 0.75.
  const R display{100, 50, 200, 100};
  const Case cases[] = {
      {display, 150, 75, {0.25, 0.75, false}},
      {R{300, 50, -200, 100}, 150, 75, {0.25, 0.75, false}},  // negative width spans to the left
      {R{100, 150, 200, -100}, 150, 75, {0.25, 0.75, false}},
      {display, 350, 75, {1, 0.75, true}},
      {display, 50, 200, {0, 0, true}},
      {display, 100, 150, {0, 0, false}},  // the top-left corner itself is inside
      {display, 300, 50, {1, 1, false}},
      {R{100, 50, 200, 0}, 150, 75, {0, 0, true}},
      {R{100, 50, 0, 100}, 150, 75, {0, 0, true}},
      {R{100, 50, kCursorNaN, 100}, 150, 75, {0, 0, true}},
      {R{100, 50, 200, kCursorNaN}, 150, 75, {0, 0, true}},
      {display, 150, kInf, {0.25, 0, true}},
  };
  for (const Case& c : cases) {
    const N n = RecordingCursorMath::normalize(c.display, c.x, c.y);
    // Plain equality works because the expected fractions, such as 0.25 and 0.75, are exact in
    // binary. NaN equals nothing, itself included, so the NaN results are checked apart from the
    // table.
    EXPECT_EQ(n, c.expected) << c.display.origin_x << "," << c.display.origin_y << " " << c.display.width << "x"
                             << c.display.height << " at " << c.x << "," << c.y << " gave " << n.x << "," << n.y << ","
                             << n.outside;
  }
  // One coordinate NaN: the other still decides whether the point is outside.
  const N nan_x = RecordingCursorMath::normalize(display, kCursorNaN, 0);
  EXPECT_TRUE(std::isnan(nan_x.x));
  // A point at y = 0 is 150 below the top of a display 100 high, so 1.5 is clamped to 1 and counts
  // as outside.
  EXPECT_EQ(nan_x.y, 1);
  EXPECT_TRUE(nan_x.outside);
  // At y = 75 the known coordinate is inside, and the NaN alone does not make the point outside.
  EXPECT_FALSE(RecordingCursorMath::normalize(display, kCursorNaN, 75).outside);
}

}  // namespace
}  // namespace corvelin::format
