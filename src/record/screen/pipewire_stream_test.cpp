/*
 * Runs the stream reader against a real daemon started for each test: a producer sends pictures of
 * one colour with a marked strip, and a log keeps what the consumer told. The events come on
 * PipeWire's thread, so the log is guarded by a mutex and the tests wait on it with a time limit.
 * Linking and resizing take an unknown number of pictures, so the tests send again until the
 * wanted one arrives and don't count them. The last two tests place the portal feed on top and
 * look at what reaches a take's mailbox and pointer lane.
 */
#include "record/screen/pipewire_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "record/pointer/stream_cursor.h"
#include "record/screen/portal_feed.h"
#include "record/screen/screen_source.h"
#include "record/screen/stream_pixels.h"
#include "record/screen/testing/private_pipewire.h"
#include "record/screen/testing/stream_producer.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

// A summary made inside the event, because the pixels are no longer valid after it.
struct Seen {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mark = 0;    // the first pixel, 0xRRGGBB
  std::uint32_t colour = 0;  // the last pixel
  bool even = true;          // every pixel is the mark (left half of the first row) or the colour
};

std::uint32_t rgb_at(const std::uint8_t* pixel) {
  // Bytes cc 66 33 in memory, which is B, G, R, become 0x3366cc. The fourth byte is ignored, so
  // layouts with and without alpha compare equal.
  return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

// What a stream told, kept for the test to wait on.
struct Log {
  // Guards the three members below, which are written on PipeWire's thread and read on the test's.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Seen> pictures;
  std::vector<StreamCursor> cursors;
  std::optional<std::string> ended;

  // The callbacks hold `this`, so the log must stay at its address and outlive the stream it is
  // given to.
  StreamEvents events() {
    StreamEvents events;
    events.picture = [this](const StreamPicture& picture) {
      Seen seen{picture.width, picture.height, rgb_at(picture.pixels), 0, true};
      const std::uint8_t* last =
          picture.pixels + (picture.height - 1) * picture.bytes_per_row + (picture.width - 1) * 4;
      seen.colour = rgb_at(last);
      for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x) {
          // In a picture 64 wide, pixels 0 to 31 of row 0 carry the mark and the rest the colour.
          // Wrong strides, old buffers and swapped channels within a picture break this pattern.
          const std::uint32_t want = y == 0 && x < picture.width / 2 ? seen.mark : seen.colour;
          if (rgb_at(picture.pixels + y * picture.bytes_per_row + x * 4) != want) seen.even = false;
        }
      // Locked only after the scan, so a waiting test isn't held up by it.
      const std::lock_guard lock(mutex);
      pictures.push_back(seen);
      changed.notify_all();
    };
    events.cursor = [this](const StreamCursor& cursor) {
      const std::lock_guard lock(mutex);
      cursors.push_back(cursor);
      changed.notify_all();
    };
    events.ended = [this](const std::string& reason) {
      const std::lock_guard lock(mutex);
      ended = reason;
      changed.notify_all();
    };
    return events;
  }

  bool wait(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex);
    // The condition runs with the mutex held: it may read the lists directly, but must not lock
    // again. False means that the limit passed first.
    return changed.wait_for(lock, limit, condition);
  }
};

class PipeWireStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PrivatePipeWire::start(home_);
    if (!started) {
      // A missing daemon is a failure on CI, where a silent skip would hide that nothing was
      // tested, and a skip elsewhere.
      if (std::getenv("CI") != nullptr) FAIL() << started.error();
      GTEST_SKIP() << started.error();
    }
    pipewire_ = std::move(*started);
  }

  std::unique_ptr<StreamProducer> produce(StreamPixels layout, std::uint32_t width, std::uint32_t height) {
    auto producer = StreamProducer::start(layout, width, height);
    // ASSERT macros return nothing and can't be used in a function with a result, so the failure
    // is recorded here and null tells the caller to stop.
    EXPECT_TRUE(producer) << (producer ? "" : producer.error());
    if (!producer) return nullptr;
    return std::move(*producer);
  }

  // A producer of the layout and size, and a consumer of its node that the daemon linked to it.
  struct Linked {
    // Members are destroyed in reverse order: the stream stops its thread first, then the log it
    // writes to goes, then the producer.
    std::unique_ptr<StreamProducer> producer;
    // On the heap because the callbacks keep its address, which must not change when the whole
    // struct is moved out of `link`.
    std::unique_ptr<Log> log = std::make_unique<Log>();
    std::unique_ptr<PipeWireStream> stream;
  };
  std::optional<Linked> link(StreamPixels layout, std::uint32_t width, std::uint32_t height) {
    Linked linked;
    linked.producer = produce(layout, width, height);
    if (!linked.producer) return std::nullopt;
    const auto node = linked.producer->node();
    EXPECT_TRUE(node);
    if (!node) return std::nullopt;
    auto stream = PipeWireStream::open(-1, *node, linked.log->events());
    EXPECT_TRUE(stream) << (stream ? "" : stream.error());
    if (!stream) return std::nullopt;
    linked.stream = std::move(*stream);
    EXPECT_TRUE(linked.producer->streaming(10)) << "the daemon never linked the consumer to the producer";
    return linked;
  }

  // Sends until a picture of the colour (and width, when given) arrives: the first buffers may go out before the
  // link is made, and a new size takes a few pictures to reach both ends.
  static bool send_until(StreamProducer& producer, Log& log, std::uint32_t colour, std::uint32_t mark,
                         std::optional<ProducedCursor> cursor = std::nullopt,
                         std::optional<std::uint32_t> width = std::nullopt) {
    // With a wait of up to 100 ms after each send, this gives up after about ten seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
      producer.send(colour, mark, cursor);
      // Looks at the newest picture alone. A caller that sends in two phases must use a new colour
      // for the second, or a picture left from the first would satisfy it at once.
      if (log.wait(
              [&] {
                return !log.pictures.empty() && log.pictures.back().colour == colour &&
                       (!width || log.pictures.back().width == *width);
              },
              100ms))
        return true;
    }
    return false;
  }

  // Declared before the daemon, so it is destroyed after the daemon that was started with it.
  ScratchHome home_{"pipewire"};
  std::unique_ptr<PrivatePipeWire> pipewire_;
};

TEST_F(PipeWireStreamTest, EveryLayoutArrivesAsTheSameBgraPicture) {
  for (const StreamPixels layout : {StreamPixels::bgrx, StreamPixels::rgbx, StreamPixels::xrgb, StreamPixels::rgba}) {
    SCOPED_TRACE(static_cast<int>(layout));
    auto linked = link(layout, 64, 48);
    ASSERT_TRUE(linked);
    Log& log = *linked->log;
    // The three channels differ in both colours, so a swapped pair in any layout would give
    // another number.
    ASSERT_TRUE(send_until(*linked->producer, log, 0x3366cc, 0xff8000));
    const std::lock_guard lock(log.mutex);
    const Seen& seen = log.pictures.back();
    EXPECT_EQ(seen.width, 64u);
    EXPECT_EQ(seen.height, 48u);
    EXPECT_EQ(seen.mark, 0xff8000u);
    EXPECT_TRUE(seen.even);
  }
}

TEST_F(PipeWireStreamTest, FollowsTheStreamToANewSizeWithoutABrokenPicture) {
  auto linked = link(StreamPixels::bgrx, 64, 48);
  ASSERT_TRUE(linked);
  Log& log = *linked->log;
  ASSERT_TRUE(send_until(*linked->producer, log, 0x102030, 0xffffff));
  linked->producer->resize(96, 32);
  // Waits for the new width too, since the colour says nothing about the size at which the buffer
  // was read.
  ASSERT_TRUE(send_until(*linked->producer, log, 0x405060, 0x000000, std::nullopt, 96u));
  const std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.pictures.back().height, 32u);
  for (const Seen& seen : log.pictures) {
    // Every picture is whole, at one size or the other: none is an old buffer read at the new size.
    EXPECT_TRUE(seen.even) << seen.width << "x" << seen.height;
    EXPECT_TRUE((seen.width == 64 && seen.height == 48) || (seen.width == 96 && seen.height == 32))
        << seen.width << "x" << seen.height;
  }
}

TEST_F(PipeWireStreamTest, AWindowsPartOfABiggerPictureIsAllThatArrives) {
  auto linked = link(StreamPixels::rgbx, 64, 48);
  ASSERT_TRUE(linked);
  Log& log = *linked->log;
  // The right half: its first row has none of the mark the left half of the first row carries.
  linked->producer->crop(32, 0, 32, 48);
  // An uncropped picture has the same last pixel, so only the width of 32 shows that the part was
  // applied.
  ASSERT_TRUE(send_until(*linked->producer, log, 0x224466, 0xffffff, std::nullopt, 32u));
  const std::lock_guard lock(log.mutex);
  const Seen& seen = log.pictures.back();
  EXPECT_EQ(seen.height, 48u);
  // The part starts at column 32, just right of the white mark over columns 0 to 31, so its first
  // pixel has the plain colour.
  EXPECT_EQ(seen.mark, 0x224466u) << "the part was read from the picture's left edge";
  EXPECT_TRUE(seen.even);
}

TEST_F(PipeWireStreamTest, ReadsThePointerBesideThePictures) {
  auto linked = link(StreamPixels::bgrx, 64, 48);
  ASSERT_TRUE(linked);
  Log& log = *linked->log;
  // The pointer stands at (5, 6) with its hot spot at (2, 3) and a bitmap of side 8. Mark and
  // colour are equal, because only the pointer matters here.
  ASSERT_TRUE(send_until(*linked->producer, log, 0x202020, 0x202020, ProducedCursor{5, 6, 2, 3, 8, 0x80ff0000}));
  // A side of 0 sends the new position without a bitmap.
  ASSERT_TRUE(send_until(*linked->producer, log, 0x303030, 0x303030, ProducedCursor{40, 30, 2, 3, 0, 0}));
  const std::lock_guard lock(log.mutex);
  ASSERT_FALSE(log.cursors.empty());
  // The first phase may have been sent several times, so the bitmap is searched for and not
  // expected at a fixed place.
  const auto with_picture =
      std::find_if(log.cursors.begin(), log.cursors.end(), [](const StreamCursor& c) { return c.bitmap.has_value(); });
  ASSERT_NE(with_picture, log.cursors.end());
  EXPECT_EQ(with_picture->x, 5);
  EXPECT_EQ(with_picture->y, 6);
  EXPECT_EQ(with_picture->hot_x, 2);
  EXPECT_EQ(with_picture->hot_y, 3);
  ASSERT_EQ(with_picture->bitmap->width, 8u);
  ASSERT_EQ(with_picture->bitmap->pixels.size(), 8u * 8 * 4);
  // RGBA red at half alpha, as BGRA.
  EXPECT_EQ(with_picture->bitmap->pixels[0], 0);
  // 0x80ff0000 is alpha 80 and red ff, stored as 00 00 ff 80; left in RGBA order, the ff would be
  // at byte 0.
  EXPECT_EQ(with_picture->bitmap->pixels[2], 0xff);
  EXPECT_EQ(with_picture->bitmap->pixels[3], 0x80);
  const StreamCursor& last = log.cursors.back();
  EXPECT_TRUE(last.visible);
  EXPECT_EQ(last.x, 40);
  EXPECT_EQ(last.y, 30);
  EXPECT_FALSE(last.bitmap) << "a position without a new picture keeps the pointer's picture";
}

TEST_F(PipeWireStreamTest, EndsWhenTheProducerOrTheDaemonGoes) {
  // The daemon's turn comes last, because the fixture starts only one and nothing could be linked
  // after it is killed.
  for (const bool daemon : {false, true}) {
    SCOPED_TRACE(daemon ? "the daemon killed" : "the producer gone");
    auto linked = link(StreamPixels::bgrx, 32, 32);
    ASSERT_TRUE(linked);
    Log& log = *linked->log;
    ASSERT_TRUE(send_until(*linked->producer, log, 0x010203, 0x010203));
    if (daemon) {
      pipewire_->kill();
    } else {
      linked->producer.reset();
    }
    // Either way counts as long as an ending is told; the sentence itself isn't compared.
    EXPECT_TRUE(log.wait([&] { return log.ended.has_value(); })) << "the stream went and nothing was told";
  }
}

// The feed over the stream: a take's pace from a stream that sends only when its screen changes.
TEST_F(PipeWireStreamTest, FeedKeepsTheTakesPaceOverAStillScreenAndEndsWithTheStream) {
  auto producer = produce(StreamPixels::rgbx, 64, 48);
  ASSERT_TRUE(producer);
  const auto node = producer->node();
  ASSERT_TRUE(node);
  ScreenSourceOptions options;
  options.rate = 30;
  auto feed = PortalScreenFeed::create(StreamSubject{{}, *node, 64, 48, nullptr}, options);
  EXPECT_EQ(feed->size(), std::make_pair(64u, 48u));
  auto shared = std::make_shared<ScreenSourceShared>(1000);
  ASSERT_TRUE(feed->start(ScreenDeliver::to_source(shared)));
  ASSERT_TRUE(producer->streaming(10));
  // One picture, then a still screen for a second.
  const auto picture_in = [&] {
    // Takes the lock itself, so it must not be called while the mailbox is already locked.
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.captured.size();
  };
  for (int attempt = 0; attempt < 100 && picture_in() == 0; ++attempt) {
    producer->send(0x336699, 0x336699);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(picture_in(), 0u);
  // More than one picture may have been sent before the first was noticed, so the counts from here
  // serve as the baseline and not zero.
  std::size_t pictures_before = 0, stills_before = 0;
  {
    const std::lock_guard lock(shared->mailbox_mutex);
    pictures_before = shared->mailbox.captured.size();
    stills_before = shared->mailbox.stills.size();
    const Captured& first = shared->mailbox.captured.back();
    EXPECT_EQ(first.width, 64u);
    EXPECT_EQ(rgb_at(first.pixels.data()), 0x336699u);
  }
  std::this_thread::sleep_for(1s);
  {
    const std::lock_guard lock(shared->mailbox_mutex);
    EXPECT_EQ(shared->mailbox.captured.size(), pictures_before) << "no picture came, so none may go on";
    // Only the stills of the quiet second count. At 30 a second about 30 are due, and the bounds
    // of 26 and 31 leave room for timers that run late.
    const std::size_t stills = shared->mailbox.stills.size() - stills_before;
    EXPECT_GE(stills, 26u) << "a still second at 30 a second";
    EXPECT_LE(stills, 31u);
    // In order, about a thirtieth of a second apart.
    for (std::size_t i = stills_before + 1; i < shared->mailbox.stills.size(); ++i)
      EXPECT_GT(shared->mailbox.stills[i].flicks, shared->mailbox.stills[i - 1].flicks);
  }
  producer.reset();
  // Polls for up to 100 × 50 ms, five seconds, because the ending comes from another thread.
  for (int i = 0; i < 100 && !shared->ended.load(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(shared->ended.load()) << "the stream went and the take wasn't told";
  feed->stop();
}

// The pointer the stream sends beside its pictures reaches the take's pointer lane as fractions of the picture.
TEST_F(PipeWireStreamTest, FeedsThePointerIntoTheTakesLane) {
  auto producer = produce(StreamPixels::bgrx, 64, 48);
  ASSERT_TRUE(producer);
  const auto node = producer->node();
  ASSERT_TRUE(node);
  auto feed = PortalScreenFeed::create(StreamSubject{{}, *node, 64, 48, nullptr}, ScreenSourceOptions{});
  auto relay = std::make_shared<pointer::CursorRelay>();
  // Set before the feed starts, so that the first pointer to arrive already has a receiver.
  feed->set_cursor_receiver([relay](const StreamCursor& cursor) { relay->tell(cursor); });
  auto queue = std::make_shared<CursorQueue>();
  pointer::StreamCursorSource lane(relay, std::make_shared<ManualTakeClock>());
  ASSERT_TRUE(lane.start(queue));
  auto shared = std::make_shared<ScreenSourceShared>(100);
  ASSERT_TRUE(feed->start(ScreenDeliver::to_source(shared)));
  ASSERT_TRUE(producer->streaming(10));
  // As fractions of 64 × 48 these are (0.25, 0.25), (0.75, 0.75) and (0.98, 0), the last in the
  // rightmost column.
  const std::pair<int, int> sent[] = {{16, 12}, {48, 36}, {63, 0}};
  for (const auto& [x, y] : sent) {
    for (int i = 0; i < 5; ++i) {
      // Each position is sent five times over 200 ms, and only the first time with a bitmap, of
      // side 8; the others move the pointer alone.
      producer->send(0x101010, 0x101010, ProducedCursor{x, y, 0, 0, i == 0 ? 8u : 0u, 0xff00ff00});
      std::this_thread::sleep_for(40ms);
    }
  }
  // The lane and the feed are stopped before the queue is emptied, so what is checked below is
  // complete.
  lane.stop();
  feed->stop();
  std::vector<std::pair<double, double>> positions;
  bool pictured = false;
  for (const CursorItem& item : queue->close_and_take_all()) {
    // The lane holds fractions, so 0.25 × 64 gives back pixel 16. Items of other kinds are passed
    // over here.
    if (const auto* position = std::get_if<cursor_item::Position>(&item))
      positions.emplace_back(position->x * 64, position->y * 48);
    pictured = pictured || std::holds_alternative<cursor_item::Picture>(item);
  }
  EXPECT_TRUE(pictured) << "the pointer's picture never reached the lane";
  for (const auto& [x, y] : sent) {
    // Asks only that some position came close, within 2 pixels on each axis, so repeats and points
    // in between do no harm.
    const bool found = std::any_of(positions.begin(), positions.end(), [&](const std::pair<double, double>& p) {
      return std::abs(p.first - x) <= 2 && std::abs(p.second - y) <= 2;
    });
    EXPECT_TRUE(found) << "no position near " << x << "," << y;
  }
}

}  // namespace
}  // namespace corvelin::record::screen
