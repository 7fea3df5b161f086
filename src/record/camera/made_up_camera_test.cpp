/*
 * Checks the painter byte by byte, then the feed running on its own thread. The painting test
 * calls paint_made_up_picture directly on a padded buffer. The rate test swaps in a clock that
 * moves when slept on and taps the feed through SharedCameraFeed; KeptPictures hands the pictures
 * to the test thread under its mutex. The stop test uses the host clock, since it measures real
 * waiting.
 */
#include "record/camera/made_up_camera.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "record/camera/testing/nv12_buffer.h"
#include "record/take/take_clock.h"

namespace corvelin::record::camera {
namespace {

// Picture n painted into rows padded by 16 bytes of 7.
Nv12Buffer painted(std::uint32_t width, std::uint32_t height, std::uint64_t n) {
  Nv12Buffer buffer(width, height, 16, 7);
  paint_made_up_picture(n, buffer.target());
  return buffer;
}

// Multiplies before dividing, so the integer division drops only the last fraction: row 40 of 720
// gives 60 + 3200 / 720 = 64.
int gradient(std::size_t row, std::size_t height) { return static_cast<int>(60 + row * 80 / height); }

TEST(MadeUpCamera, PaintsTheFrameNumberTheBarAndTheTint) {
  // 1280 x 720: cells of 40 pixels, a bar 80 wide.
  const Nv12Buffer five = painted(1280, 720, 5);
  for (const std::size_t row : {0, 39}) {
    EXPECT_EQ(five.y(0, row), 220);  // bit 0
    EXPECT_EQ(five.y(39, row), 220);
    EXPECT_EQ(five.y(40, row), gradient(row, 720));  // bit 1 is off
    EXPECT_EQ(five.y(80, row), 220);                 // bit 2
    EXPECT_EQ(five.y(120, row), gradient(row, 720));
  }
  EXPECT_EQ(five.y(0, 40), 64) << "the rows between the bits and the bar show the gradient";
  // The bar starts below two cells, at row 80, so row 79 is still plain gradient at x = 40, inside
  // the bar's columns.
  EXPECT_EQ(five.y(40, 79), 68);
  EXPECT_EQ(five.y(39, 80), 68);
  EXPECT_EQ(five.y(40, 80), 220) << "picture 5's bar starts at x = 40";
  EXPECT_EQ(five.y(119, 719), 220);
  EXPECT_EQ(five.y(120, 719), 139);
  EXPECT_EQ(five.luma[1280], 7) << "the padding after a row is left alone";
  for (std::size_t x = 0; x < five.stride; x += 2) {
    EXPECT_EQ(five.chroma[x], 110);
    EXPECT_EQ(five.chroma[five.chroma.size() - five.stride + x + 1], 150);
  }

  const Nv12Buffer wrapped = painted(1280, 720, 160);
  EXPECT_EQ(wrapped.y(0, 100), 220) << "picture 160 starts the bar at x = 0 again";
  EXPECT_EQ(wrapped.y(80, 100), gradient(100, 720));
  EXPECT_EQ(wrapped.y(100, 10), gradient(10, 720)) << "160 has no bit 2";
  EXPECT_EQ(wrapped.y(200, 0), 220) << "bit 5 of 160";
  EXPECT_EQ(wrapped.y(280, 39), 220) << "bit 7 of 160";

  // 48 wide: cells of 2, so bits 0 to 23 fit; the bar is 3 wide.
  const Nv12Buffer narrow = painted(48, 8, (1u << 23) | (1u << 24) | 6);
  // Bit 23 fills x = 46 and 47, the last cell; bit 24 would start at x = 48, past the row, and is
  // dropped.
  EXPECT_EQ(narrow.y(46, 1), 220);
  EXPECT_EQ(narrow.y(47, 0), 220);
  EXPECT_EQ(narrow.y(0, 0), 60);
  EXPECT_EQ(narrow.y(2, 0), 220);
  EXPECT_EQ(narrow.y(44, 0), 60);
  EXPECT_EQ(narrow.y(10, 4), 100);
  // This number is a multiple of 6, so its bar also starts at x = 0, but only from row 4 on, below
  // two cells of 2.
  EXPECT_EQ(narrow.y(0, 2), 80) << "row 2 is no bit row";
  const Nv12Buffer bar = painted(48, 8, 6);
  EXPECT_EQ(bar.y(0, 4), 220) << "6 x 8 = 48 wraps to 0";
  EXPECT_EQ(bar.y(2, 4), 220);
  EXPECT_EQ(bar.y(3, 4), 100);
}

// A clock that never waits: sleeping moves it on.
class SteppingClock final : public PaintClock {
 public:
  explicit SteppingClock(double start) : now_(start) {}
  double now() override { return now_.load(); }
  void sleep(double seconds) override { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_;
};

// Keeps the first pictures a feed delivers.
class KeptPictures final : public CameraTap {
 public:
  explicit KeptPictures(std::size_t wanted) : wanted_(wanted) {}
  void frame(const Picture& picture, Time time) override {
    const std::lock_guard lock(mutex_);
    // Pictures past the wanted count are dropped, so once `wait` returns true the vectors no
    // longer change and the test reads them without the lock.
    if (times.size() >= wanted_) return;
    times.push_back(time);
    pictures.push_back(picture);
    if (times.size() == wanted_) all_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return all_.wait_for(lock, std::chrono::seconds(20), [&] { return times.size() >= wanted_; });
  }

  std::vector<Time> times;
  std::vector<Picture> pictures;

 private:
  std::size_t wanted_;
  std::mutex mutex_;
  std::condition_variable all_;
};

TEST(MadeUpCamera, PicturesComeAtTheRateOnItsClock) {
  struct Case {
    std::int64_t num, den;
    double step;  // seconds between pictures
  };
  // The last two cases pin the odd rates: 0/1 is raised to one picture a second, and a denominator
  // of 0 counts as 1, so 5/0 gives a step of 0.2 seconds.
  for (const Case c : {Case{30, 1, 1.0 / 30}, Case{30000, 1001, 1001.0 / 30000}, Case{0, 1, 1.0}, Case{5, 0, 0.2}}) {
    auto feed = std::make_shared<MadeUpCameraFeed>(64, 48, c.num, c.den, std::make_shared<SteppingClock>(100.0));
    auto shared = SharedCameraFeed::create(feed);
    auto kept = std::make_shared<KeptPictures>(4);
    // The tap goes in before the feed runs, since the test expects picture 0 itself, at second
    // 100.
    shared->set_tap(kept);
    ASSERT_TRUE(shared->preview(nullptr));
    ASSERT_TRUE(kept->wait());
    shared->stop_preview();
    for (std::size_t n = 0; n < 4; ++n) {
      EXPECT_EQ(kept->times[n], take_time_of_seconds(100.0 + static_cast<double>(n) * c.step)) << c.num << "/" << c.den;
      const AVFrame& frame = kept->pictures[n]->frame();
      EXPECT_EQ(frame.format, AV_PIX_FMT_NV12);
      EXPECT_EQ(frame.width, 64);
      // Cells of 2 pixels: picture n lights the cells of its bits.
      EXPECT_EQ(frame.data[0][2] == 220, (n & 2) != 0);
      EXPECT_EQ(frame.data[0][0] == 220, (n & 1) != 0);
    }
  }
}

TEST(MadeUpCamera, StopsPromptlyAndStartsAgain) {
  MadeUpCameraFeed feed(32, 16, 1, 1);  // one picture a second, on the host clock
  auto shared = std::make_shared<CameraHub>();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(feed.start(CameraDeliver::to_hub(shared)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto before = std::chrono::steady_clock::now();
    // The next picture is due a second after the first, so a stop that waited out the sleep would
    // take about 970 ms and miss the limit.
    feed.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  }
  feed.stop();  // not running: nothing to do
}

}  // namespace
}  // namespace corvelin::record::camera
