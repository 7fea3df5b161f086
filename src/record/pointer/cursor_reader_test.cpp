/*
 * Runs the X11 pointer reader against a virtual X server and checks what it puts in the cursor
 * queue, together with two helpers: the display interval and the PNG artwork. The tests move,
 * press or reshape the pointer through the fixture's own X client, sleep in real time so that the
 * reader can sample, and then drain the queue. The waits are therefore part of each test's
 * meaning, and the counts leave room for timing. The last tests cover a display that can't be
 * found and a server that goes away.
 */
#include "record/pointer/cursor_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "record/pointer/cursor_artwork.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::pointer {
namespace {

using namespace std::chrono_literals;
using format::RecordingCursorButton;
using format::RecordingCursorEventKind;
using screen::XClient;

// A flick is 1/705,600,000 of a second, so 60 a second gives 705,600,000 / 60 = 11,760,000. Zero,
// missing and negative rates fall back to that same interval.
TEST(CursorReaderRules, DisplayIntervals) {
  EXPECT_EQ(display_interval(60.0).flicks, 11'760'000);
  EXPECT_EQ(display_interval(120.0).flicks, 5'880'000);
  EXPECT_EQ(display_interval(0.0).flicks, 11'760'000);
  EXPECT_EQ(display_interval(std::nullopt).flicks, 11'760'000);
  EXPECT_EQ(display_interval(-5.0).flicks, 11'760'000);
}

TEST(CursorArtworkRules, PremultipliedPixelsBecomeAPngWithItsHotSpotClamped) {
  // Alpha 0x80 with a premultiplied red of 0x80 is full red at half opacity. The hot spot of 9
  // lies outside a picture 2 wide and is brought down to 2, the width itself rather than the last
  // column.
  screen::CursorImage cursor{0, 0, 2, 1, 9, 0, 7, {0x80800000, 0x00000000}};
  const auto art = artwork_of(cursor);
  ASSERT_TRUE(art);
  EXPECT_EQ(art->width, 2);
  EXPECT_EQ(art->height, 1);
  EXPECT_EQ(art->hot_x, 2) << "clamped into the picture";
  EXPECT_EQ(art->serial, 7u);
  ASSERT_GT(art->png.size(), 8u);
  // A PNG starts with the byte 0x89, so the letters begin at index 1.
  EXPECT_EQ(art->png[1], 'P');
  // One pixel is left for a picture of 2 × 1.
  cursor.argb.pop_back();
  EXPECT_FALSE(artwork_of(cursor)) << "fewer pixels than the size says";
}

// A 3840 × 1080 screen split into two monitors; the reader records the right one.
class CursorReading : public screen::XvfbTest {
 public:
  CursorReading() : XvfbTest(3840, 1080) {}

 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    // A skip or a fatal failure in the base returns from its function alone; without this check
    // the set-up would go on to connect to a server that may not be running.
    if (IsSkipped() || HasFatalFailure()) return;
    client = XClient::connect(display());
    client->add_monitor("LEFT", 0, 0, 1920, 1080);
    right = client->add_monitor("RIGHT", 1920, 0, 1920, 1080);
    options.display = right;
    options.display_name = display();
  }

  std::vector<CursorItem> items_after(std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    // The largest time sets no upper bound, so whatever is queued comes out and the next call sees
    // newer items alone.
    return queue->take_until(Time{std::numeric_limits<std::int64_t>::max()});
  }

  std::unique_ptr<XClient> client;
  std::uint32_t right = 0;
  CursorReaderOptions options;
  std::shared_ptr<CursorQueue> queue = std::make_shared<CursorQueue>();
  std::shared_ptr<HostClock> clock = std::make_shared<HostClock>();
};

TEST_F(CursorReading, PositionsAreFractionsOfTheRecordedDisplay) {
  // Inside the right monitor this is (960, 270), and 960 / 1920 = 0.5, 270 / 1080 = 0.25.
  client->move_pointer(2880, 270);
  CursorReader reader(options, clock);
  ASSERT_TRUE(reader.start(queue));
  EXPECT_EQ(queue->delay(), Time{11'760'000}) << "a virtual server's mode has no timings: 60 a second";
  EXPECT_EQ(reader.start(queue).error(), "The pointer's reader is already running.");
  // 100 ms at that rate is about 12 samples; asking for 5 tolerates a slow machine.
  const auto inside = items_after(100ms);
  ASSERT_GE(inside.size(), 5u) << "about 120 samples a second";
  // The last item is read because pictures share the queue and may come among the earlier ones;
  // std::get throws if the item is not a position.
  const auto& sample = std::get<cursor_item::Position>(inside.back());
  EXPECT_DOUBLE_EQ(sample.x, 0.5);
  EXPECT_DOUBLE_EQ(sample.y, 0.25);
  EXPECT_FALSE(sample.off_display);
  EXPECT_EQ(sample.kind, RecordingCursorEventKind::move);

  client->move_pointer(100, 540);  // on the left monitor
  const auto left = items_after(100ms);
  const auto& outside = std::get<cursor_item::Position>(left.back());
  // The pointer is 1820 pixels left of the recorded monitor, so x is held at 0, while y still
  // follows: 540 / 1080.
  EXPECT_EQ(outside.x, 0);
  EXPECT_DOUBLE_EQ(outside.y, 0.5);
  EXPECT_TRUE(outside.off_display);
  reader.stop();
  // A second stop must be harmless. The drain after it discards samples queued before the stop, so
  // that the last check sees later ones alone.
  reader.stop();
  (void)items_after(0ms);
  EXPECT_TRUE(items_after(50ms).empty()) << "nothing after stop";
}

TEST_F(CursorReading, AHeldClickIsOnePressAndOneRelease) {
  // 480 pixels into a monitor 1920 wide, a quarter of the way.
  client->move_pointer(1920 + 480, 540);
  CursorReader reader(options, clock);
  ASSERT_TRUE(reader.start(queue));
  std::this_thread::sleep_for(50ms);
  client->press(1);
  // The button stays down over about a dozen samples; a press reported for each of them would show
  // as extra edges below.
  std::this_thread::sleep_for(100ms);
  client->release(1);
  std::this_thread::sleep_for(60ms);
  reader.stop();
  std::vector<cursor_item::Position> edges;
  for (const auto& item : queue->take_until(Time{std::numeric_limits<std::int64_t>::max()}))
    if (const auto* p = std::get_if<cursor_item::Position>(&item); p && p->kind != RecordingCursorEventKind::move)
      edges.push_back(*p);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].kind, RecordingCursorEventKind::down);
  EXPECT_EQ(edges[0].button, RecordingCursorButton::left);
  EXPECT_DOUBLE_EQ(edges[0].x, 0.25);
  EXPECT_EQ(edges[1].kind, RecordingCursorEventKind::up);
  EXPECT_EQ(edges[1].button, RecordingCursorButton::left);
  EXPECT_LT(edges[0].time, edges[1].time);
}

TEST_F(CursorReading, TheArtworkIsPushedWhenThePointerChanges) {
  CursorReader reader(options, clock);
  ASSERT_TRUE(reader.start(queue));
  // Gives the reader time to push the first picture before the change; without it the two could
  // merge into one.
  std::this_thread::sleep_for(100ms);
  // A cursor 16 pixels square with its hot spot at (3, 5), as the checks below read it back.
  client->set_root_cursor(16, 3, 5);
  std::this_thread::sleep_for(150ms);
  reader.stop();
  std::vector<cursor_item::Picture> pictures;
  for (const auto& item : queue->take_until(Time{std::numeric_limits<std::int64_t>::max()}))
    if (const auto* p = std::get_if<cursor_item::Picture>(&item)) pictures.push_back(*p);
  ASSERT_EQ(pictures.size(), 2u) << "the first look, then the change, each once";
  const auto& changed = pictures[1];
  EXPECT_EQ(changed.width, 16);
  EXPECT_EQ(changed.height, 16);
  EXPECT_EQ(changed.hot_x, 3);
  EXPECT_EQ(changed.hot_y, 5);
  EXPECT_EQ(changed.scale, 1);
  ASSERT_TRUE(changed.bytes);
  const auto& png = *changed.bytes;
  // The signature takes 8 bytes, the chunk's length and type 4 each, width and height 4 each: 24
  // in all.
  ASSERT_GT(png.size(), 24u);
  // IHDR's width and height, big-endian, right after the signature and the chunk's length and type.
  EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 16);
  EXPECT_EQ((png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23], 16);
}

TEST_F(CursorReading, AReaderNeedsItsDisplay) {
  options.display = 4242;
  CursorReader reader(options, clock);
  EXPECT_EQ(reader.start(queue).error(), "The display being recorded isn't there.");
  // Stopping after a failed start must be harmless too.
  reader.stop();
  options.display = right;
  // A server that can't be reached gives the same sentence as an unknown monitor.
  options.display_name = "/nowhere/at-all:0";
  CursorReader elsewhere(options, clock);
  EXPECT_EQ(elsewhere.start(queue).error(), "The display being recorded isn't there.");
}

TEST_F(CursorReading, ALostServerEndsTheReaderWithItsSentence) {
  CursorReader reader(options, clock);
  ASSERT_TRUE(reader.start(queue));
  std::this_thread::sleep_for(30ms);
  end_server();
  // The limit turns a reader that doesn't notice the loss into a failed check instead of a hang.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!queue->ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  // The outer optional says that the queue has ended, the inner one carries the reason.
  EXPECT_EQ(queue->ended(), std::optional<std::optional<std::string>>("The X display connection was lost."));
  reader.stop();
}

}  // namespace
}  // namespace corvelin::record::pointer
